/*
 * Prepares the two-step conversion of a stretch of video into a GIF and reads ImageMagick's
 * progress lines. Job() has FFmpeg write numbered PNG images into the work folder, then has
 * ImageMagick collect them by wildcard into one GIF in the same folder. The work folder is joined
 * to file names as plain text, so it must end with "/". Everything here works on its arguments
 * alone and keeps no state between calls.
 */
#include "gifcommands.h"

#include "toolkind.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace GifCommands {

// Each unit is cut out by whole division and remainder: 3723004 ms gives "01:02:03.004". Hours are
// not wrapped, so 100 hours takes three digits.
QString TimeText(qint64 ms) {
    if (ms <= 0)
        return QStringLiteral("00:00:00.000");
    const qint64 hours = ms / 3600000;
    const qint64 minutes = ms / 60000 % 60;
    const qint64 seconds = ms / 1000 % 60;
    const qint64 millis = ms % 1000;
    return QStringLiteral("%1:%2:%3.%4")
        .arg(hours, 2, 10, QLatin1Char('0'))
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(seconds, 2, 10, QLatin1Char('0'))
        .arg(millis, 3, 10, QLatin1Char('0'));
}

// The dot must lie past the first character of the file name. "/v/clip.mp4" becomes "/v/clip.gif",
// while "/v.1/clip" and "/v/.clip" have no extension to replace and get ".gif" appended. Without
// any slash the index is -1 and the same test holds.
QString ProposedDestination(const QString &source) {
    const int slash = source.lastIndexOf(QLatin1Char('/'));
    const int dot = source.lastIndexOf(QLatin1Char('.'));
    if (dot > slash + 1)
        return source.left(dot) + QStringLiteral(".gif");
    return source + QStringLiteral(".gif");
}

// With keepAspect the height is passed as -1, which makes FFmpeg's scale filter work it out from
// the width; the height argument is then ignored. -ss and -t stand after the input, so they apply
// to the output: FFmpeg decodes from the beginning and drops what precedes the start.
TCommandArgs FramesCommand(const QString &source, const QString &width, const QString &height,
                           bool keepAspect, qint64 startMs, qint64 durationMs, const QString &fps,
                           const QString &workFolder) {
    TCommandArgs args{QStringLiteral("-y"), QStringLiteral("-i")};
    args.AddPath(source);
    args.Add({QStringLiteral("-vf"), QStringLiteral("scale=") + width + QLatin1Char(':') +
                                         (keepAspect ? QStringLiteral("-1") : height)});
    args.Add({QStringLiteral("-f"), QStringLiteral("image2"), QStringLiteral("-r"), fps,
              QStringLiteral("-ss"), TimeText(startMs), QStringLiteral("-t"),
              TimeText(durationMs)});
    // Zero padding makes name order equal frame order, which the "*.png" of AssembleCommand()
    // depends on: 00002.png sorts before 00010.png.
    return args.AddPath(workFolder + QStringLiteral("%05d.png"));
}

// The delay is written as ticks and ticks per second: 40 becomes "40x1000", that is 40 ms.
TCommandArgs AssembleCommand(const QString &memoryMb, const QString &delayMs,
                             const QString &workFolder, const QString &dest) {
    TCommandArgs args{QStringLiteral("-monitor"),
                      QStringLiteral("-limit"),
                      QStringLiteral("memory"),
                      memoryMb + QStringLiteral("MB"),
                      QStringLiteral("-delay"),
                      delayMs + QStringLiteral("x1000"),
                      QStringLiteral("+dither"),
                      QStringLiteral("-layers"),
                      QStringLiteral("optimizeplus"),
                      QStringLiteral("-colors"),
                      QStringLiteral("32")};
    return args.AddPath(workFolder + QStringLiteral("*.png")).AddPath(dest);
}

QString MadeGif(const QString &workFolder) {
    return workFolder + QStringLiteral("result.gif");
}

// The length is rounded up, so 2500 ms gives a Duration of 3 and 2000 ms gives 2. Only the second
// step carries a check file.
TToolJob Job(const TGifJobInput &in) {
    TToolJob job;
    job.SourceFileName = in.Source;
    job.Caption = QStringLiteral("Video to GIF");
    TToolStep frames;
    frames.Program = in.FFmpegPath;
    frames.Kind = int(TToolKind::FFmpeg);
    frames.Caption = QStringLiteral("Video to image sequence");
    // Whole seconds, a part under a second counting as one.
    frames.Duration = int((in.LengthMs + 999) / 1000);
    frames.Arguments = FramesCommand(in.Source, in.Width, in.Height, in.KeepAspect, in.StartMs,
                                     in.LengthMs, in.Fps, in.WorkFolder);
    TToolStep assemble;
    assemble.Program = in.ConvertPath;
    assemble.Kind = int(TToolKind::ImageMagick);
    assemble.Caption = QStringLiteral("Image sequence to gif");
    assemble.Duration = frames.Duration;
    const QString made = MadeGif(in.WorkFolder);
    assemble.Arguments = AssembleCommand(in.Memory, in.Delay, in.WorkFolder, made);
    assemble.Output = made;
    assemble.CheckFile = made;
    assemble.CheckStreams.Frames = true;
    job.Steps << frames << assemble;
    job.FilesToCheck << made;
    return job;
}

// Positions keep at least 1 ms between them: a start of 5000 against an end of 5000 becomes 4999.
qint64 ClampStart(qint64 start, qint64 end) {
    return start >= end ? end - 1 : start;
}

qint64 ClampEnd(qint64 end, qint64 start) {
    return end <= start ? start + 1 : end;
}

} // namespace GifCommands

// A line that lacks the closing counts, or has nothing before them, returns the default result
// with Valid false.
TMonitorProgress ParseImageMagickMonitor(const QString &line) {
    // The counts are read from the end: a file name may hold ": " or brackets.
    static const QRegularExpression tail(
        QStringLiteral(": (\\d+) of (\\d+), (\\d+)% complete\\s*$"));
    TMonitorProgress p;
    const QRegularExpressionMatch m = tail.match(line);
    if (!m.hasMatch())
        return p;
    const QString head = line.left(m.capturedStart()).trimmed();
    if (head.isEmpty())
        return p;
    // "Stage/Image/<folder>[<file name>]" or "stage[<file name>]": the file name
    // opens at the first "[" after the folder's last "/".
    const int lastSlash = head.lastIndexOf(QLatin1Char('/'));
    const int open = head.indexOf(QLatin1Char('['), lastSlash + 1);
    const int firstSlash = head.indexOf(QLatin1Char('/'));
    const int firstOpen = head.indexOf(QLatin1Char('['));
    // The stage ends at whichever comes first, "/" or "[": "Load/Image/work[00003.png]" gives
    // "Load" and "save images[out.gif]" gives "save images".
    int stageEnd = head.size();
    if (firstSlash >= 0)
        stageEnd = firstSlash;
    if (firstOpen >= 0 && firstOpen < stageEnd)
        stageEnd = firstOpen;
    p.Stage = head.left(stageEnd);
    // The 2 accounts for both brackets. In "Load/Image/work[00003.png]" the size is 26 and the
    // bracket is at 15, so 9 characters are taken: "00003.png".
    if (open >= 0 && head.endsWith(QLatin1Char(']')))
        p.Target = head.mid(open + 1, head.size() - open - 2);
    p.Done = m.captured(1).toLongLong();
    p.Total = m.captured(2).toLongLong();
    p.Percent = qBound(0, m.captured(3).toInt(), 100);
    p.Valid = !p.Stage.isEmpty();
    return p;
}
