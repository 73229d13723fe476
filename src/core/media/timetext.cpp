/*
 * Converts between clock text and numbers, and picks progress values out of the console lines of
 * FFmpeg, MEncoder and MP4Box. Both FFmpeg percentage functions go through ffmpegSeconds and
 * TimeToInt, so they count whole seconds and drop the remainder of the division. Text that does
 * not fit gives a fixed value such as 0, "0", -1 or an empty string instead of an error. The frame
 * size queries at the end share one helper that asks MediaInfo.
 */
#include "timetext.h"

#include "external/mediainfo.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <climits>

bool IsStringNumeric(const QString &text) {
    if (text.isEmpty())
        return false;
    // Signs, blanks and digits of other scripts fail. The length is not limited, so a text that
    // passes can still be too large for an integer.
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

int TimeToInt(const QString &text) {
    // The length is tested before the pieces: "00:23:40" gives 1420, but "100:00:00" has nine
    // characters and gives 0.
    if (text.size() != 8)
        return 0;
    const QStringList pieces = text.split(QLatin1Char(':'), Qt::KeepEmptyParts);
    if (pieces.size() != 3)
        return 0;
    qint64 value[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        if (IsStringNumeric(pieces[i]))
            value[i] = pieces[i].toLongLong();
    }
    // Eight characters hold at most six digits in one piece: "999999::" is more
    // seconds than an int holds, and stays at the largest.
    return static_cast<int>(std::min<qint64>(value[0] * 3600 + value[1] * 60 + value[2], INT_MAX));
}

qint64 TimeTextToMs(const QString &text) {
    static const QRegularExpression form(
        QStringLiteral("^(\\d{1,6}):(\\d{2}):(\\d{2})(?:\\.(\\d{1,6}))?$"));
    const QRegularExpressionMatch m = form.match(text.trimmed());
    if (!m.hasMatch())
        return -1;
    // Minutes and seconds need two digits but are not held to 59: "00:90:00" counts as 5400
    // seconds.
    const qint64 whole = m.captured(1).toLongLong() * 3600 + m.captured(2).toLongLong() * 60 +
                         m.captured(3).toLongLong();
    // Padding on the right and cutting to three digits turns any fraction into milliseconds: ".5"
    // gives 500, ".03" gives 30, ".123456" gives 123, and none gives 0.
    const QString fraction = (m.captured(4) + QStringLiteral("000")).left(3);
    return whole * 1000 + fraction.toLongLong();
}

QString SubSecondText(qint64 ms) {
    // Both ends are held: 4 ms would round down to 0 and becomes 1, shown as ".01", and anything
    // from 1000 ms up shows ".99".
    const qint64 hundredths = std::clamp<qint64>(ms / 10, 1, 99);
    return QStringLiteral("00:00:00.%1").arg(hundredths, 2, 10, QLatin1Char('0'));
}

namespace {

QString twoDigits(int n) {
    return n <= 9 ? QStringLiteral("0") + QString::number(n) : QString::number(n);
}

// The first eight characters of the trimmed text between "time=" and "bitrate=",
// as seconds.
int ffmpegSeconds(const QString &line) {
    const qsizetype t = line.indexOf(QLatin1String("time="));
    const qsizetype b = line.indexOf(QLatin1String("bitrate="));
    // Characters from after the "t" of "time=" up to before "bitrate=", minus "ime=".
    const qsizetype from = t < 0 ? 0 : t + 1;
    // Without "bitrate=" the end is 0, the part stays empty and the result is 0 seconds.
    // "time=00:00:12.34 bitrate=" yields "00:00:12", so 12; "time=N/A" is too short for TimeToInt
    // and also gives 0.
    const qsizetype to = b < 0 ? 0 : b;
    QString part = to > from ? line.mid(from, to - from) : QString();
    part = part.mid(4).trimmed().left(8);
    return TimeToInt(part);
}

} // namespace

QString IntegerToTime(int seconds) {
    if (seconds <= 0)
        return QStringLiteral("00:00:00");
    const int hours = seconds / 3600;
    // Whole minutes less those already in the hours: 3725 seconds is 1 hour, 62 - 60 = 2 minutes
    // and 5 seconds, "01:02:05".
    const int minutes = seconds / 60 - hours * 60;
    const int secs = seconds % 60;
    return twoDigits(hours) + QLatin1Char(':') + twoDigits(minutes) + QLatin1Char(':') +
           twoDigits(secs);
}

QString GetFFmpegPosition(const QString &line, int duration) {
    if (line.isEmpty())
        return {};
    const int seconds = ffmpegSeconds(line);
    // The product is formed in 64 bits because the seconds can be as large as INT_MAX. 30 seconds
    // of 120 give "25".
    if (duration > 0)
        return QString::number(qint64(seconds) * 100 / duration);
    return {};
}

QString FFMpegPosition(const QString &line, const QString &duration) {
    QString result = QStringLiteral("0");
    if (line.isEmpty())
        return result;
    const int seconds = ffmpegSeconds(line);
    if (IsStringNumeric(duration) && duration != QLatin1String("0")) {
        // A text of digits only may still not fit 64 bits; the conversion then fails and the
        // result stays "0".
        bool ok = false;
        const qint64 d = duration.toLongLong(&ok);
        if (ok && d > 0)
            result = QString::number(qint64(seconds) * 100 / d);
    }
    return result;
}

QString GetMencoderPosition(const QString &line) {
    if (line.isEmpty())
        return QStringLiteral("0");
    const qsizetype open = line.indexOf(QLatin1Char('('));
    const qsizetype percent = line.indexOf(QLatin1Char('%'));
    if (open < 0 || percent < 0 || percent <= open)
        return QStringLiteral("0");
    // "(45%)" gives "45", and trimming lets the padded "( 5%)" give "5".
    const QString number = line.mid(open + 1, percent - open - 1).trimmed();
    if (IsStringNumeric(number) && number != QLatin1String("0"))
        return number;
    return QStringLiteral("0");
}

QString GetMp4Progress(const QString &line) {
    if (line.isEmpty() || line.left(16) != QLatin1String("ISO File Writing"))
        return QStringLiteral("0");
    const qsizetype a = line.indexOf(QLatin1String("| ("));
    const qsizetype b = line.indexOf(QLatin1String("/100"));
    if (a < 0 || b < 0 || a >= b)
        return QStringLiteral("0");
    // Takes what stands between "| (" and "/100": "| (50/100)" gives "50".
    const QString number = line.mid(a + 3, b - a - 3).trimmed();
    return IsStringNumeric(number) ? number : QStringLiteral("0");
}

namespace {

QString frameQuery(const QString &path, const QString &parameter, const QString &fallback,
                   const QString &callerValue) {
    // Two different defaults apply. The caller's value comes back when MediaInfo cannot be asked
    // at all; the fixed fallback is used when it was asked but reported no video stream or no
    // plain number.
    if (!QFileInfo(path).isFile())
        return callerValue;
    TMediaInfoLib::File f;
    if (!f.valid())
        return callerValue;
    f.open(path);
    f.option(QStringLiteral("Complete"), QStringLiteral("1"));
    QString value = f.get(TMediaInfoLib::Video, 0, parameter);
    QString streams = f.get(TMediaInfoLib::Video, 0, QStringLiteral("StreamCount"));
    if (!IsStringNumeric(streams))
        streams = QStringLiteral("0");
    if (streams == QLatin1String("0"))
        value = fallback;
    return IsStringNumeric(value) ? value : fallback;
}

} // namespace

QString GetWidth(const QString &path, const QString &fallbackResult) {
    return frameQuery(path, QStringLiteral("Height"), QStringLiteral("292"), fallbackResult);
}

QString GetHeight(const QString &path, const QString &fallbackResult) {
    return frameQuery(path, QStringLiteral("Width"), QStringLiteral("600"), fallbackResult);
}
