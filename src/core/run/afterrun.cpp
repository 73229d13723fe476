/*
 * Carries out what the user chose to happen after a run, turning a list index into an action and
 * the action into a call on the desktop, the user interface or the given callback. System exits
 * are requested from the desktop service, and no result comes back to the caller.
 */
#include "afterrun.h"

#include "app/desktop.h"
#include "app/services.h"
#include "app/userinterface.h"

#include <QFileInfo>

TAfterRunAction AfterRunActionFromIndex(int index) {
    // Checked before the cast, so a damaged stored value cannot become a shutdown by accident.
    if (index < int(TAfterRunAction::Nothing) || index > int(TAfterRunAction::Restart))
        return TAfterRunAction::Nothing;
    return static_cast<TAfterRunAction>(index);
}

bool AfterRunReports(TAfterRunAction action) {
    return action == TAfterRunAction::Nothing || action == TAfterRunAction::OpenFolder;
}

bool OpenOutputFolder(const QString &folder) {
    if (!folder.isEmpty() && QFileInfo(folder).isDir()) {
        Services::desktop().openUrl(folder);
        return true;
    }
    Services::ui().showMessage(
        QStringLiteral("Error"),
        QStringLiteral("Cannot open output folder because it does not exist!"), TMsgKind::Error);
    return false;
}

void RunAfterRunAction(TAfterRunAction action, const TAfterRunTarget &target,
                       const std::function<void()> &close) {
    switch (action) {
    case TAfterRunAction::Nothing:
        return;
    case TAfterRunAction::Close:
        // An empty callback is allowed; calling it would throw.
        if (close)
            close();
        return;
    case TAfterRunAction::OpenFolder:
        // Outputs beside their sources have no common folder, so nothing opens and no error is
        // shown.
        if (!target.UseSourceFolder)
            OpenOutputFolder(target.OutputFolder);
        return;
    // The labels decide: "Log Off" logs off and "Restart" restarts.
    case TAfterRunAction::Shutdown:
        Services::desktop().requestSystemExit(TSystemExit::Shutdown);
        return;
    case TAfterRunAction::LogOff:
        Services::desktop().requestSystemExit(TSystemExit::LogOff);
        return;
    case TAfterRunAction::Restart:
        Services::desktop().requestSystemExit(TSystemExit::Restart);
        return;
    }
}
