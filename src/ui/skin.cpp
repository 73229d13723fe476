/*
 * Turns the branding's choice of skin into the look of one button: the branding overload asks for
 * the highlight flag and passes it on, and the other overload puts the matching style sheet on the
 * button.
 */
#include "skin.h"

#include "app/branding.h"

#include <QAbstractButton>

namespace Skin {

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
    // An empty sheet takes away a highlight set earlier, so the call works in both directions.
    button->setStyleSheet(RunButtonStyleSheet(highlighted));
    button->setProperty("runButtonHighlighted", highlighted);
}

void ApplyRunButtonStyle(QAbstractButton *button, const TBranding &branding) {
    ApplyRunButtonStyle(button, branding.HighlightRunButtons());
}

} // namespace Skin
