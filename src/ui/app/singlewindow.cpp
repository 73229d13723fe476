/*
 * Passes the command line of a second start to the window that is already open, and receives such
 * command lines there. Both sides derive the server name from the AppData folder of the title,
 * which is how they find each other. HandOverToOpenWindow is the sending side and runs its own
 * short event loop; a TSingleWindow object is the receiving side and passes what arrives to the
 * frame.
 */
#include "singlewindow.h"

#include "app/appframe.h"
#include "app/folders.h"
#include "app/startoptions.h"
#include "uishell.h"

#include <QCoreApplication>
#include <QWidget>
#include <QTimer>

#include <cstdio>

bool TSingleWindow::OpensWindow(const TStartOptions &options) {
    return !options.Help && options.Error.isEmpty() && options.ScreenshotsDir.isEmpty() &&
           !options.QuitWhenDone && options.DvdFolder.isEmpty() && options.DownloadList.isEmpty();
}

bool TSingleWindow::HandOverToOpenWindow(const QString &title, const TStartOptions &options,
                                         int *exitCode) {
    if (!OpensWindow(options))
        return false;
    TSingleInstance instance(TSingleInstance::ServerName(TFolders::ForTitle(title).AppData));
    bool answered = false;
    TSingleInstance::Outcome outcome = TSingleInstance::Outcome::NoWindow;
    QObject::connect(&instance, &TSingleInstance::handOverEnded, &instance,
                     [&](TSingleInstance::Outcome result) {
                         // Runs inside the exec() below, so the captured locals are still alive;
                         // exit() ends that loop and its value is not used.
                         answered = true;
                         outcome = result;
                         QCoreApplication::exit(0);
                     });
    instance.HandOver(TSingleInstance::AbsoluteArguments(options.ProgramArguments));
    // The program's event loop, before any window exists: it carries the hand-over.
    QCoreApplication::exec();
    if (!answered) { // ended by a termination signal meanwhile
        *exitCode = 0;
        return true;
    }
    switch (outcome) {
    case TSingleInstance::Outcome::HandedOver:
        *exitCode = 0;
        return true;
    case TSingleInstance::Outcome::NoAnswer:
        std::fprintf(stderr, "%s is already open but did not answer; nothing was handed to it.\n",
                     qPrintable(title));
        *exitCode = 1;
        return true;
    // Nobody listens under this name, so *exitCode stays untouched and the caller goes on to open
    // its own window.
    case TSingleInstance::Outcome::NoWindow:
        break;
    }
    return false;
}

TSingleWindow::TSingleWindow(const QString &title, TUiShell &shell, TAppFrame &frame)
    : QObject(shell.Window()),
      FInstance(TSingleInstance::ServerName(TFolders::ForTitle(title).AppData)) {
    connect(&FInstance, &TSingleInstance::argumentsReceived, shell.Window(),
            [&shell, &frame](const QStringList &arguments) {
                // The files are added first, then the window comes to the front.
                frame.HandleCommandLine(arguments);
                shell.RestoreFromTray();
            });
    // Files handed over before the first showing would come before the saved choices.
    shell.WhenFirstShown(this, [this, title] {
        // A failure to listen is only reported; the window works on without taking later starts.
        if (!FInstance.Listen())
            std::fprintf(stderr, "%s cannot take files from later starts (socket %s).\n",
                         qPrintable(title), qPrintable(FInstance.serverName()));
    });
    // From here on a new start no longer finds this window, which is about to close.
    connect(&frame, &TAppFrame::closeQueryRequested, this, [this] { FInstance.StopListening(); });
}
