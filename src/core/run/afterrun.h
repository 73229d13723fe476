#pragma once

#include <QString>

#include <functional>

// What a run does once it has ended: the choice of the post-encode lists (converter,
// downloader, DVD ripper) and of the Settings window. The values are the lists'
// indexes, as info.dat stores them: keep their order.
enum class TAfterRunAction {
    Nothing = 0,
    Close = 1,
    OpenFolder = 2,
    Shutdown = 3,
    LogOff = 4,
    Restart = 5
};

// A stored or chosen index; anything outside the list is Nothing.
TAfterRunAction AfterRunActionFromIndex(int index);

// Whether the run's usual end report (tray notice, window back from the tray) comes
// before the action. Close and the system exits only check the outputs quietly: the
// program or the session goes away.
bool AfterRunReports(TAfterRunAction action);

// Where the run's outputs went, for "Open Output Folder".
struct TAfterRunTarget {
    QString OutputFolder;
    bool UseSourceFolder = false; // outputs beside their sources: no one folder to open
};

// "Open Output Folder" (also the folder buttons): the desktop opens folder, or the
// user is told it does not exist. False when it does not.
bool OpenOutputFolder(const QString &folder);

// Performs the action through the application's services, so tests see what would
// be done: the output folder is opened by the desktop (or the user is told it does
// not exist), the session is asked to end, and close asks the program to close
// (the run's own signal). Nothing does nothing.
void RunAfterRunAction(TAfterRunAction action, const TAfterRunTarget &target,
                       const std::function<void()> &close);
