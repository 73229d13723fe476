#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// Renders windows to PNG files, with or without a display: a hidden window is laid
// out and painted without being put on the screen.
class TScreenshots {
public:
    // Renders one widget to path; false when the picture cannot be written.
    static bool grabWidget(QWidget *widget, const QString &path);
    // Renders every top-level window (menus and tool tips aside) into dir, one file
    // each, named after the window. Returns the written paths.
    static QStringList grabAllWindows(const QString &dir);
    // The file name used for a window: its object name, else its class name, in
    // lower case, with ".png".
    static QString fileNameFor(const QWidget *widget);
};
