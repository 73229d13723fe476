/*
 * Builds the style sheet of the highlighted run buttons and installs it for the whole application
 * or on one button. RunButtonStyleSheet holds the rules; RunButtonsAppStyleSheet narrows them to
 * the listed object names, and ApplySkin stores that result between two markers in the
 * application's sheet. The markers let a repeated call replace its own part and keep the rest.
 */
#include "skin.h"

#include "app/branding.h"

#include <QAbstractButton>
#include <QApplication>

namespace Skin {

namespace {
// Both markers are style sheet comments, so Qt ignores them when it parses the sheet.
const char *const KBeginMarker = "/* run buttons: begin */";
const char *const KEndMarker = "/* run buttons: end */";
} // namespace

// These must equal the object names set on the buttons; TDownloadTab, for example, sets
// StartDownloadBtn and StopDownloadBtn. A button renamed on one side only loses its highlighting.
QStringList RunButtonNames() {
    return {QStringLiteral("StartBtn"),         QStringLiteral("StopBtn"),
            QStringLiteral("StartDownloadBtn"), QStringLiteral("StopDownloadBtn"),
            QStringLiteral("DVDBatchStartBtn"), QStringLiteral("DVDBatchStopBtn")};
}

QString RunButtonsAppStyleSheet(bool highlighted) {
    if (!highlighted)
        return QString();
    QStringList selectors;
    for (const QString &name : RunButtonNames())
        selectors << QStringLiteral("QPushButton#") + name;
    // The button rules with "QAbstractButton" as the selector, scoped to the names.
    QString sheet = RunButtonStyleSheet(true);
    QString out;
    // Splitting removes the closing brace, which is put back below. This works as long as no rule
    // contains nested braces.
    for (const QString &rule : sheet.split(QLatin1Char('}'), Qt::SkipEmptyParts)) {
        const qsizetype brace = rule.indexOf(QLatin1Char('{'));
        if (brace < 0)
            continue;
        const QString head = rule.left(brace).trimmed();
        // Cuts by length, so a rule must begin with "QAbstractButton". From
        // "QAbstractButton:hover" it keeps ":hover", and the first selector becomes
        // "QPushButton#StartBtn:hover".
        const QString pseudo = head.mid(QStringLiteral("QAbstractButton").size());
        QStringList scoped;
        for (const QString &sel : selectors)
            scoped << sel + pseudo;
        out += scoped.join(QStringLiteral(", ")) + QLatin1Char(' ') + rule.mid(brace) +
               QLatin1String("}\n");
    }
    return out;
}

void ApplySkin(const TBranding &branding) {
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!app)
        return;
    QString sheet = app->styleSheet();
    const qsizetype begin = sheet.indexOf(QLatin1String(KBeginMarker));
    const qsizetype end = sheet.indexOf(QLatin1String(KEndMarker));
    // Takes out the part of an earlier call, so that it neither piles up nor outlives a change to
    // ordinary buttons.
    if (begin >= 0 && end > begin)
        sheet.remove(begin, end - begin + qstrlen(KEndMarker));
    const QString runButtons = RunButtonsAppStyleSheet(branding.HighlightRunButtons());
    if (!runButtons.isEmpty())
        sheet += QLatin1String(KBeginMarker) + QLatin1Char('\n') + runButtons +
                 QLatin1String(KEndMarker);
    app->setStyleSheet(sheet);
}

QString RunButtonStyleSheet(bool highlighted) {
    if (!highlighted)
        return QString();
    return QStringLiteral(
        "QAbstractButton { color: white; font-weight: bold; padding: 4px 14px;"
        " border: 1px solid #1d4f91; border-radius: 4px;"
        " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #4a90e2, stop:1 #2462b8); }"
        "QAbstractButton:hover { background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
        " stop:0 #5fa0ee, stop:1 #2d6fc8); }"
        "QAbstractButton:pressed { background: #1d4f91; }"
        "QAbstractButton:disabled { color: #d0d8e4; border-color: #8ea6c6;"
        " background: #9cb4d4; }");
}

void ApplyRunButtonStyle(QAbstractButton *button, bool highlighted) {
    if (!button)
        return;
    // For an ordinary button the sheet is empty, which clears a highlight set earlier.
    button->setStyleSheet(RunButtonStyleSheet(highlighted));
    button->setProperty("runButtonHighlighted", highlighted);
}

void ApplyRunButtonStyle(QAbstractButton *button, const TBranding &branding) {
    ApplyRunButtonStyle(button, branding.HighlightRunButtons());
}

} // namespace Skin
