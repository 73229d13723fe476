#pragma once

#include "encode/conversionoptions.h"

#include <QString>
#include <QStringList>

#include <functional>

// The Watermark window's positions and command line, and the output naming rule
// the Watermark and Dub windows share.
namespace WatermarkCommands {

// "Top left" ... "Bottom right", "Custom" (the last).
QStringList PositionItems();
constexpr int CustomPosition = 9;

// The overlay text of a position; it closes the quoted filter expression.
QString OverlayText(int position, const QString &x, const QString &y);

// The "-filter_complex" argument: the main window's scaling (when a size is chosen)
// followed by the overlay and, for a codec that needs even sizes, a cut to them, in
// double quotes.
QString FilterComplex(const ConversionOptions &options, int position, const QString &x,
                      const QString &y);

// The whole argument text.
QString Command(const QString &video, const QString &image, const ConversionOptions &options,
                int position, const QString &x, const QString &y, const QString &output);

// The output path for a name typed by the user: its extension replaced by extension,
// its folder replaced by outputFolder, and "_1", "_2", ... before the extension
// while taken(path) says the name is taken.
QString CreateFileName(const QString &fileName, const QString &extension,
                       const QString &outputFolder,
                       const std::function<bool(const QString &)> &taken);

} // namespace WatermarkCommands
