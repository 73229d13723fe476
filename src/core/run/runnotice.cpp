/*
 * Builds the title of a run's closing notice from its counts and passes it on, with the run's own
 * text, as a tray notice.
 */
#include "runnotice.h"

#include "app/services.h"
#include "app/userinterface.h"

QString TRunNotice::Title(const QString &appTitle, const TRunOutcome &outcome) {
    QString counts = QString::number(outcome.Done) + QStringLiteral(" done");
    if (outcome.Failed > 0)
        counts +=
            QStringLiteral(", ") + QString::number(outcome.Failed) + QStringLiteral(" failed");
    if (outcome.Status == TRunOutcome::Stopped)
        counts += QStringLiteral(", stopped");
    return appTitle + QStringLiteral(": ") + counts;
}

void TRunNotice::Send(const QString &appTitle, const TRunOutcome &outcome, const QString &text) {
    // A run stopped by hand is shown as an error too, even when no job failed.
    const TMsgKind kind =
        outcome.Status == TRunOutcome::AllDone ? TMsgKind::Information : TMsgKind::Error;
    Services::ui().trayNotice(Title(appTitle, outcome), text, kind);
}
