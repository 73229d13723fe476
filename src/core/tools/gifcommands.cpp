#include "gifcommands.h"

#include "external/commandline.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace GifCommands {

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

QString ProposedDestination(const QString &source) {
    const int slash = source.lastIndexOf(QLatin1Char('/'));
    const int dot = source.lastIndexOf(QLatin1Char('.'));
    if (dot > slash + 1)
        return source.left(dot) + QStringLiteral(".gif");
    return source + QStringLiteral(".gif");
}

QString FramesCommand(const QString &source, const QString &width, const QString &height,
                      bool keepAspect, qint64 startMs, qint64 durationMs, const QString &fps,
                      const QString &workFolder) {
    const QString scale = keepAspect
                              ? QStringLiteral(" -vf scale=") + width + QStringLiteral(":-1")
                              : QStringLiteral(" -vf scale=") + width + QLatin1Char(':') + height;
    return QStringLiteral(" -y -i ") + Quoted(source) + scale + QStringLiteral(" -f image2 -r ") +
           fps + QStringLiteral(" -ss ") + TimeText(startMs) + QStringLiteral(" -t ") +
           TimeText(durationMs) + QStringLiteral(" ") +
           Quoted(workFolder + QStringLiteral("%05d.png"));
}

QString AssembleCommand(const QString &memoryMb, const QString &delayMs, const QString &workFolder,
                        const QString &dest) {
    return QStringLiteral(" -monitor -limit memory ") + memoryMb + QStringLiteral("MB -delay ") +
           delayMs + QStringLiteral("x1000 +dither -layers optimizeplus -colors 32 ") +
           Quoted(workFolder + QStringLiteral("*.png")) + QStringLiteral(" ") + Quoted(dest);
}

qint64 ClampStart(qint64 start, qint64 end) {
    return start >= end ? end - 1 : start;
}

qint64 ClampEnd(qint64 end, qint64 start) {
    return end <= start ? start + 1 : end;
}

} // namespace GifCommands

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
    int stageEnd = head.size();
    if (firstSlash >= 0)
        stageEnd = firstSlash;
    if (firstOpen >= 0 && firstOpen < stageEnd)
        stageEnd = firstOpen;
    p.Stage = head.left(stageEnd);
    if (open >= 0 && head.endsWith(QLatin1Char(']')))
        p.Target = head.mid(open + 1, head.size() - open - 2);
    p.Done = m.captured(1).toLongLong();
    p.Total = m.captured(2).toLongLong();
    p.Percent = qBound(0, m.captured(3).toInt(), 100);
    p.Valid = !p.Stage.isEmpty();
    return p;
}
