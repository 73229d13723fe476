/*
 * Writes a diagnostic bundle and tells the user the outcome in a message box, returning true only
 * if Write succeeds and the zip file is then found on disk.
 */
#include "diagnosticreport.h"

#include "app/services.h"
#include "app/userinterface.h"

#include <QFileInfo>

bool MakeDiagnosticBundle(const TDiagnosticBundle &bundle) {
    const bool ok = bundle.Write();
    if (ok && QFileInfo::exists(bundle.ZipPath())) {
        // The name shown is built from Title, not taken from ZipPath, so the two have to stay in
        // step.
        Services::ui().showMessage(QStringLiteral("Info"),
                                   QLatin1Char('"') + bundle.Title + QStringLiteral("_log.zip") +
                                       QLatin1Char('"') +
                                       QStringLiteral(" is created at your desktop."),
                                   TMsgKind::Information);
        return true;
    }
    Services::ui().showMessage(QStringLiteral("Error"),
                               QStringLiteral("Cannot create error log. Please, errrr, report "
                                              "that to the author."),
                               TMsgKind::Error);
    return false;
}
