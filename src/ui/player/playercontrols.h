#pragma once

#include <QString>
#include <QStyle>

class QLineEdit;
class QObject;
class QToolButton;
class QWidget;
class TClickBar;
class TPlayer;
struct TPlayerContext;

// The controls the player windows (Preview, Trim) share, and their player.
namespace PlayerControls {

// A small button named Name with the tip Hint, showing the style's Icon, or Text
// when one is given.
QToolButton *Button(QWidget *Parent, const char *Name, const QString &Hint,
                    QStyle::StandardPixmap Icon, const QString &Text = QString());

// The read-only "position/length" box beside a position bar, tip Hint.
QLineEdit *PositionEdit(QWidget *Parent, const QString &Hint);

// The volume bar: 0 to 100, Width pixels wide.
TClickBar *VolumeBar(QWidget *Parent, int Width);

// The player a window drives: the context's MPlayer and link folder.
TPlayer *NewPlayer(const TPlayerContext &Context, QObject *Parent);

// Closes Window once the question its close asked has been answered. The close runs
// from the event loop (a close asked for inside the close that asked the question
// would be ignored), with Answered set meanwhile so the window does not ask again.
void CloseAfterAnswer(QWidget *Window, bool &Answered);

} // namespace PlayerControls
