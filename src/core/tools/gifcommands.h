#pragma once

#include "external/toolstep.h"

#include <QString>

// The Video to GIF window's texts and command lines, as pure functions.
namespace GifCommands {

// Milliseconds as "hh:mm:ss.zzz" (hours at least two digits); 0 and below give
// "00:00:00.000".
QString TimeText(qint64 ms);

// The destination proposed for a source: its extension replaced by ".gif".
QString ProposedDestination(const QString &source);

// FFmpeg: the stretch as PNG images, fps per second, into workFolder (ends with "/").
TCommandArgs FramesCommand(const QString &source, const QString &width, const QString &height,
                           bool keepAspect, qint64 startMs, qint64 durationMs, const QString &fps,
                           const QString &workFolder);

// ImageMagick: the images of workFolder assembled into the GIF dest, delayMs
// milliseconds between frames (ImageMagick's delay in thousandths of a second; the
// GIF keeps hundredths).
TCommandArgs AssembleCommand(const QString &memoryMb, const QString &delayMs,
                             const QString &workFolder, const QString &dest);

// What one GIF job is made of; the numbers are checked whole numbers.
struct TGifJobInput {
    QString FFmpegPath;
    QString ConvertPath;
    QString Source;
    QString WorkFolder; // the run's private frames folder, ends with "/"
    QString Width, Height;
    bool KeepAspect = false;
    QString Memory, Delay, Fps;
    qint64 StartMs = 0;
    qint64 LengthMs = 0;
};

// The GIF made in the frames folder ("result.gif"): ImageMagick reads "%d", "[...]"
// and the like in an output name as format directions, so it never writes to the
// user's name; the run moves the result there.
QString MadeGif(const QString &workFolder);

// The two steps: FFmpeg writes the frames, ImageMagick assembles MadeGif(), which
// must hold frames.
TToolJob Job(const TGifJobInput &input);

// The two sliders: where a start or end position lands when the other slider is
// at other (the start stays before the end, the end after the start).
qint64 ClampStart(qint64 start, qint64 end);
qint64 ClampEnd(qint64 end, qint64 start);

} // namespace GifCommands

// One progress line of ImageMagick's -monitor option, such as
// "Load/Image/work[00003.png]: 50 of 120, 42% complete" or
// "save images[out.gif]: 9 of 10, 100% complete".
struct TMonitorProgress {
    bool Valid = false;
    QString Stage;  // "Load", "Classify", "Reduce", "Assign", "Mogrify", "Crop", "save images"
    QString Target; // the text between "[" and "]" ("00003.png", "out.gif"); may be empty
    qint64 Done = 0;
    qint64 Total = 0;
    int Percent = 0;
};

TMonitorProgress ParseImageMagickMonitor(const QString &line);
