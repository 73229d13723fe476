/*
 * Builds the buttons, position box, volume bar and player that the player windows have in common,
 * and offers a deferred close for windows that ask a question first. The widgets belong to the
 * parent they are given.
 */
#include "playercontrols.h"

#include "clickbar.h"
#include "player/player.h"
#include "playercontext.h"

#include <QLineEdit>
#include <QToolButton>
#include <QWidget>

namespace PlayerControls {

QToolButton *Button(QWidget *Parent, const char *Name, const QString &Hint,
                    QStyle::StandardPixmap Icon, const QString &Text) {
    auto *b = new QToolButton(Parent);
    b->setObjectName(QString::fromLatin1(Name));
    b->setToolTip(Hint);
    if (Text.isEmpty())
        b->setIcon(Parent->style()->standardIcon(Icon));
    else
        b->setText(Text);
    return b;
}

QLineEdit *PositionEdit(QWidget *Parent, const QString &Hint) {
    auto *e = new QLineEdit(QStringLiteral("00:00:00/00:00:00"), Parent);
    e->setObjectName(QStringLiteral("PositionEdit"));
    e->setToolTip(Hint);
    e->setReadOnly(true);
    e->setFixedWidth(130);
    return e;
}

TClickBar *VolumeBar(QWidget *Parent, int Width) {
    auto *bar = new TClickBar(QStringLiteral("VolumeBar"), Parent);
    bar->setRange(0, 100);
    bar->setFixedWidth(Width);
    return bar;
}

TPlayer *NewPlayer(const TPlayerContext &Context, QObject *Parent) {
    TPlayerEnvironment env;
    env.MPlayerPath = Context.MPlayerPath;
    env.LinkFolder = Context.LinkFolder;
    return new TPlayer(env, Parent);
}

// Answered is held by reference until the event loop runs the call, so it must live as long as
// Window; if Window is destroyed first, Qt drops the call. The flag goes back to false afterwards,
// so a later close can ask again.
void CloseAfterAnswer(QWidget *Window, bool &Answered) {
    QMetaObject::invokeMethod(
        Window,
        [Window, &Answered] {
            Answered = true;
            Window->close();
            Answered = false;
        },
        Qt::QueuedConnection);
}

} // namespace PlayerControls
