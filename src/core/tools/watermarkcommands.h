#pragma once

#include "encode/conversionoptions.h"
#include "external/toolstep.h"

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

// The filter graph: the main window's scaling (when a size is chosen) followed by
// the overlay and, for a codec that needs even sizes, a cut to them.
QString FilterGraph(const ConversionOptions &options, int position, const QString &x,
                    const QString &y);
// "-filter_complex" and the graph in double quotes, as the command text shows it.
QString FilterComplex(const ConversionOptions &options, int position, const QString &x,
                      const QString &y);

// The whole argument list. False (with *error set) when the main window's extra
// FFmpeg options cannot be split into arguments.
bool Command(const QString &video, const QString &image, const ConversionOptions &options,
             int position, const QString &x, const QString &y, const QString &output,
             TCommandArgs *args, QString *error = nullptr);

// What one watermark job is made of.
struct TWatermarkJobInput {
    QString FFmpegPath;
    QString Video, Image;
    ConversionOptions Options;
    int Position = 0;
    QString X, Y;
    QString Output;
    int DurationSeconds = 0;
    bool SourceHasAudio = false; // the result must hold sound too
};

// The one FFmpeg step, whose result must hold video (and audio when the source has
// some). False (with *error set) as Command.
bool Job(const TWatermarkJobInput &input, TToolJob *job, QString *error = nullptr);

// The output path for a name typed by the user: its extension replaced by extension,
// its folder replaced by outputFolder, and "_1", "_2", ... before the extension
// while taken(path) says the name is taken.
QString CreateFileName(const QString &fileName, const QString &extension,
                       const QString &outputFolder,
                       const std::function<bool(const QString &)> &taken);

} // namespace WatermarkCommands
