#pragma once

#include "app/singleinstance.h"

#include <QObject>
#include <QString>

class TAppFrame;
class TUiShell;
struct TStartOptions;

// One main window per user: a start that would open the window hands its command line
// (files opened from the file manager, a list file, "runasap") to the window already
// open and ends; the open window adds the files and comes to the front.
//
// Runs without windows (the headless runs, screenshots) neither hand over nor listen.
class TSingleWindow : public QObject {
    Q_OBJECT
public:
    // Whether a start with these options opens the main window for the user.
    static bool OpensWindow(const TStartOptions &options);

    // Before any window is built: offers the command line to the window of this
    // title that is open. Runs the event loop until that window has answered (or
    // nothing listens). Returns true when the window took it: this start ends then
    // with *exitCode. A window that is open but does not answer makes this start end
    // too, with a message on standard error, rather than open a second window.
    static bool HandOverToOpenWindow(const QString &title, const TStartOptions &options,
                                     int *exitCode);

    // Once the main window has been shown it takes later starts' command lines, until
    // its closing sequence begins.
    TSingleWindow(const QString &title, TUiShell &shell, TAppFrame &frame);

    TSingleInstance &Instance() { return FInstance; }

private:
    TSingleInstance FInstance;
};
