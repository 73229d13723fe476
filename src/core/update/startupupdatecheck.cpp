/*
 * Looks for a newer version at startup and offers to open the download page. Start launches the
 * fetch, the checker's answer reaches Checked through the event loop, and done closes the check.
 */
#include "startupupdatecheck.h"

#include "versionfile.h"

#include "app/desktop.h"
#include "app/services.h"
#include "app/userinterface.h"

#include <QTimer>

TStartupUpdateCheck::TStartupUpdateCheck(QObject *parent) : QObject(parent) {
    connect(&FChecker, &TUpdateChecker::checked, this, [this](bool newer) {
        // Asked from the event loop, after the fetch's own handling is over.
        QTimer::singleShot(0, this, [this, newer] { Checked(newer); });
    });
}

bool TStartupUpdateCheck::Start(const TValues &values) {
    // Kept because the link is needed only later, when the user answers the question.
    FValues = values;
    if (!values.Enabled)
        return false;
    return FChecker.Start(VersionFile::Address(values.HomePageLink, values.Title));
}

void TStartupUpdateCheck::Checked(bool newer) {
    if (!newer) {
        emit done(false);
        return;
    }
    // The answer arrives in the callback, so done(true) is sent from there, for a No as well as a
    // Yes. An empty link opens nothing.
    Services::ui().ask(this, QStringLiteral("New Version"),
                       QStringLiteral("There is a new version. Would you like to download it?"),
                       TButtons::YesNo, TMsgKind::Question, [this](TAnswer answer) {
                           if (answer == TAnswer::Yes && !FValues.CheckForUpdatesLink.isEmpty())
                               Services::desktop().openUrl(FValues.CheckForUpdatesLink);
                           emit done(true);
                       });
}
