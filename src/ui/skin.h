#pragma once

#include <QString>

class QAbstractButton;
class TBranding;

// Skins select how the run buttons (Start, Stop, Download, the DVD Start and Stop)
// are drawn: highlighted with the design skin, ordinary buttons with any other.
namespace Skin {

// The style sheet of a run button; empty for an ordinary button.
QString RunButtonStyleSheet(bool highlighted);
// Applies the branding's skin to one run button.
void ApplyRunButtonStyle(QAbstractButton *button, const TBranding &branding);
void ApplyRunButtonStyle(QAbstractButton *button, bool highlighted);

} // namespace Skin
