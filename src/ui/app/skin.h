#pragma once

#include <QString>
#include <QStringList>

class QAbstractButton;
class TBranding;

// Skins select how the run buttons (Start, Stop, Download, the DVD Start and Stop)
// are drawn: highlighted with the design skin, ordinary buttons with any other.
namespace Skin {

// Object names of the run buttons.
QStringList RunButtonNames();
// Applies the branding's skin to the whole program: every run button, whenever it
// is created, gets the style of the skin. Call once, after the branding is read.
void ApplySkin(const TBranding &branding);
// The application style sheet part for the run buttons (empty for ordinary ones).
QString RunButtonsAppStyleSheet(bool highlighted);

// The style sheet of a run button; empty for an ordinary button.
QString RunButtonStyleSheet(bool highlighted);
// Applies the branding's skin to one run button.
void ApplyRunButtonStyle(QAbstractButton *button, const TBranding &branding);
void ApplyRunButtonStyle(QAbstractButton *button, bool highlighted);

} // namespace Skin
