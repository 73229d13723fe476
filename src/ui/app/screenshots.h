#pragma once

#include <QString>
#include <QStringList>

class QTabWidget;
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
    // Renders window once for each shown page of tabs, into dir, as the window's file
    // name with "_" and the page's object name ("mainform_convertertab.png"); the
    // current page is kept. Returns the written paths.
    static QStringList grabMainTabs(QTabWidget *tabs, QWidget *window, const QString &dir);
    // The lines of a text file, blank ones left out (an unreadable file: none).
    static QStringList ReadLines(const QString &path);
};
