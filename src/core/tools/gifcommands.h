#pragma once

#include <QString>

// The Video to GIF window's texts and command lines, as pure functions.
namespace GifCommands {

// Milliseconds as "hh:mm:ss.zzz" (hours at least two digits); 0 and below give
// "00:00:00.000".
QString TimeText(qint64 ms);

// The destination proposed for a source: its extension replaced by ".gif".
QString ProposedDestination(const QString &source);

// FFmpeg: the stretch as PNG images, fps per second, into workFolder (ends with "/").
QString FramesCommand(const QString &source, const QString &width, const QString &height,
                      bool keepAspect, qint64 startMs, qint64 durationMs, const QString &fps,
                      const QString &workFolder);

// ImageMagick: the images of workFolder assembled into the GIF dest, delayMs
// milliseconds between frames (ImageMagick's delay in thousandths of a second; the
// GIF keeps hundredths).
QString AssembleCommand(const QString &memoryMb, const QString &delayMs, const QString &workFolder,
                        const QString &dest);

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
