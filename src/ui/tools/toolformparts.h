#pragma once

#include <QString>

#include <functional>

class QBoxLayout;
class QGridLayout;
class QLineEdit;
class QPushButton;
class QWidget;

// The pieces the tool windows (Video to GIF, Watermark, Dub) share.
namespace ToolFormParts {

// The open-dialog filter of the video files the tools take.
QString VideoFilter();

// A labelled path row of a grid: the label in column 0, the edit named EditName
// from column 1 over EditColumns columns, and, when Button is given, a "..." button
// named ButtonName in the next column.
void AddPathRow(QWidget *Form, QGridLayout *Grid, int Row, const QString &Label,
                const QString &EditName, QLineEdit *&Edit, int EditColumns = 1,
                QPushButton **Button = nullptr, const QString &ButtonName = QString());

// The Start and Stop buttons at the right of a row appended to Layout.
void AddStartStopRow(QWidget *Form, QBoxLayout *Layout, QPushButton *&StartBtn,
                     QPushButton *&StopBtn);

// Button asks for one file to open (dialog title Title, filter Filter, starting in
// the folder Folder gives when it is set) and hands a chosen file to Picked;
// cancelling changes nothing.
void PickFileOnClick(QWidget *Form, QPushButton *Button, const QString &Title,
                     const QString &Filter, std::function<void(const QString &)> Picked,
                     std::function<QString()> Folder = {});

} // namespace ToolFormParts
