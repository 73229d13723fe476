/*
 * Turns a job's label and its tool's console lines into the short stage text of a download row,
 * and format descriptions into readable names. StartText gives the text before a line has arrived;
 * LineText then judges each line by itself, with nothing remembered between calls. An empty result
 * from LineText means the row stays as it was, so the caller has to keep the last text. Percentage
 * lines of download jobs go through Progress, which drops a speed or remaining time it cannot read
 * and keeps the rest.
 */
#include "downloadstage.h"

#include <QRegularExpression>
#include <QStringList>

#include <cmath>

namespace DownloadStage {

namespace {

bool IsDownloadJob(const QString &info) {
    return info == QLatin1String("[Downloading]");
}

// The stage word of a job that is not a download.
QString ToolStage(const QString &info) {
    if (info == QLatin1String("[Muxing]"))
        return QStringLiteral("Merging");
    if (info == QLatin1String("[Converting]"))
        return QStringLiteral("Converting");
    if (info == QLatin1String("[Renaming]"))
        return QStringLiteral("Finishing");
    if (info == QLatin1String("[Remuxing]"))
        return QStringLiteral("Repairing");
    if (info == QLatin1String("[Extracting audio]"))
        return QStringLiteral("Extracting audio");
    // A label without a word of its own still gets a text, so its row does not go blank.
    return QStringLiteral("Working");
}

// "1.20MiB/s" in bytes a second; negative when unreadable ("Unknown B/s").
double Speed(const QString &text) {
    // Text that does not begin with a number, such as "Unknown", fails the match and gives -1,
    // which Progress takes as no speed.
    static const QRegularExpression re(QStringLiteral("^([0-9.]+)\\s*([KMGT]?i?B)/s$"));
    const QRegularExpressionMatch m = re.match(text.trimmed());
    if (!m.hasMatch())
        return -1;
    bool ok = false;
    double v = m.captured(1).toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return -1;
    const QString unit = m.captured(2);
    // The "i" decides the base: MiB counts in steps of 1024, MB in steps of 1000.
    const double base = unit.contains(QLatin1Char('i')) ? 1024.0 : 1000.0;
    static const QString prefixes = QStringLiteral("KMGT");
    // The prefix's place in KMGT gives the power, K being 1; a plain "B" gets 0. So "1.20MiB/s"
    // becomes 1.2 * 1024^2 = 1258291.2.
    const int power = unit.size() > 1 ? int(prefixes.indexOf(unit.at(0))) + 1 : 0;
    return v * std::pow(base, power);
}

// "00:12" -> "0:12", "01:02:03" -> "1:02:03"; empty when unknown.
QString Eta(const QString &text) {
    static const QRegularExpression re(QStringLiteral("^(\\d+):(\\d\\d)(?::(\\d\\d))?$"));
    const QRegularExpressionMatch m = re.match(text.trimmed());
    if (!m.hasMatch())
        return {};
    // An empty third group means minutes and seconds only. Just the leading part goes through
    // toInt and loses its zero; the later parts stay text to keep two digits.
    if (m.captured(3).isEmpty())
        return QString::number(m.captured(1).toInt()) + QLatin1Char(':') + m.captured(2);
    return QString::number(m.captured(1).toInt()) + QLatin1Char(':') + m.captured(2) +
           QLatin1Char(':') + m.captured(3);
}

QString Progress(const QString &line) {
    // "[download]  42.0% of ~  10.00MiB at    1.20MiB/s ETA 00:12 (frag 3/10)"
    static const QRegularExpression re(QStringLiteral(
        "^\\[download\\]\\s+([0-9.]+)%(?:.*?\\sat\\s+(\\S+))?(?:.*?\\sETA\\s+(\\S+))?"));
    // Speed and time are optional groups, so a line with only a percentage still matches. A
    // [download] line without one gives an empty result, which lets LineText try its other
    // meanings.
    const QRegularExpressionMatch m = re.match(line.trimmed());
    if (!m.hasMatch())
        return {};
    bool ok = false;
    const double pct = m.captured(1).toDouble(&ok);
    if (!ok || !std::isfinite(pct))
        return {};
    // Rounding down shows 99.9 as 99 %, so 100 % appears only once it is reached.
    QString text = QStringLiteral("Downloading ") +
                   QString::number(int(std::clamp(std::floor(pct), 0.0, 100.0))) +
                   QStringLiteral(" %");
    if (pct >= 100.0)
        return text;
    const double speed = Speed(m.captured(2));
    const QString eta = Eta(m.captured(3));
    if (speed > 0)
        text += QStringLiteral(" at ") + SpeedText(speed);
    // The comma only joins the time to a speed; with an unreadable speed the text is "Downloading
    // 42 % 0:12 left".
    if (!eta.isEmpty())
        text += (speed > 0 ? QStringLiteral(", ") : QStringLiteral(" ")) + eta +
                QStringLiteral(" left");
    return text;
}

} // namespace

QString SpeedText(double bytesPerSecond) {
    static const char *const units[] = {"B/s", "KB/s", "MB/s", "GB/s"};
    int u = 0;
    double v = bytesPerSecond;
    // Steps are of 1000 here even when the tool counted in 1024s, so "1.20MiB/s" ends as 1.3 MB/s.
    // The limit on u keeps the index inside units; anything larger stays in GB/s.
    while (v >= 1000.0 && u < 3) {
        v /= 1000.0;
        ++u;
    }
    // One decimal is kept only below 10 and never for plain bytes: 1258291.2 gives "1.3 MB/s",
    // 850000 gives "850 KB/s".
    const QString number =
        v < 10.0 && u > 0 ? QString::number(v, 'f', 1) : QString::number(std::lround(v));
    return number + QLatin1Char(' ') + QLatin1String(units[u]);
}

QString StartText(const QString &info) {
    return IsDownloadJob(info) ? QStringLiteral("Inspecting") : ToolStage(info);
}

QString LineText(const QString &info, const QString &line) {
    const QString t = line.trimmed();
    if (t.isEmpty())
        return {};
    // Tested before the job's kind, so an error line of a muxing or converting job is shown with
    // its reason too.
    if (t.startsWith(QLatin1String("ERROR:"))) {
        QString why = t.mid(6).trimmed();
        // "[generic] clip: Unable to ..." -> "Unable to ..."
        static const QRegularExpression prefix(QStringLiteral("^\\[[^\\]]+\\]\\s*[^:\\s]*:\\s*"));
        // Goes only when the bracket is followed by at most one word and a colon; other messages
        // stay whole.
        why.remove(prefix);
        return QStringLiteral("Error: ") + why;
    }
    // Output of the other jobs is not interpreted: a non-blank line simply confirms the stage.
    if (!IsDownloadJob(info))
        return ToolStage(info);
    if (t.startsWith(QLatin1String("WARNING:")))
        return {};
    if (t.startsWith(QLatin1String("[download]"))) {
        // Percentages come first because they are the most detailed; the checks below handle
        // [download] lines that carry none, such as one naming the destination.
        const QString progress = Progress(t);
        if (!progress.isEmpty())
            return progress;
        if (t.contains(QLatin1String("Resuming download")))
            return QStringLiteral("Resuming");
        if (t.contains(QLatin1String("has already been downloaded")))
            return QStringLiteral("Downloading 100 %");
        return QStringLiteral("Downloading");
    }
    if (t.startsWith(QLatin1String("[Merger]")))
        return QStringLiteral("Merging");
    if (t.startsWith(QLatin1String("[Fixup")) || t.startsWith(QLatin1String("[ffmpeg]")) ||
        t.startsWith(QLatin1String("[Metadata")))
        return QStringLiteral("Finishing");
    // Has to follow the tests for particular tags, or "[Merger]" would read as "Inspecting".
    if (t.startsWith(QLatin1Char('[')))
        return QStringLiteral("Inspecting");
    return {};
}

// Sorts the words into resolution, kind and details, then puts them together in a fixed order:
// container and resolution, DASH and kind, details in their original sequence. An input without
// words comes back unchanged.
QString ReadableFormatName(const QString &description) {
    const QStringList words = description.split(QStringLiteral(", "), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return description;
    QString head = words.first().trimmed().toUpper();
    QString resolution;
    QString kind;
    bool dash = false;
    QStringList details;
    static const QRegularExpression res(QStringLiteral("^(\\d+)X(\\d+)$"));
    static const QRegularExpression kbit(QStringLiteral("^(\\d+)K$"));
    static const QRegularExpression fps(QStringLiteral("^(\\d+)FPS$"));
    static const QRegularExpression hz(QStringLiteral("^(\\d+)HZ$"));
    static const QRegularExpression height(QStringLiteral("^(\\d+)P(\\d*)$"));
    for (int i = 1; i < words.size(); ++i) {
        const QString w = words.at(i).trimmed().toUpper();
        const QString next = i + 1 < words.size() ? words.at(i + 1).trimmed().toUpper() : QString();
        // Each pattern's match is assigned to m inside its condition, so the branch body reads the
        // captures of the pattern that fitted.
        QRegularExpressionMatch m;
        if ((w == QLatin1String("AUDIO") || w == QLatin1String("VIDEO")) &&
            next == QLatin1String("ONLY")) {
            // "VIDEO, ONLY" arrives as two words, so the second is skipped here. This replaces a
            // plain "video" found earlier, while the branch below never overwrites a kind already
            // set.
            kind = w.toLower() + QStringLiteral(" only");
            ++i;
        } else if (w == QLatin1String("AUDIO") || w == QLatin1String("VIDEO")) {
            if (kind.isEmpty())
                kind = w.toLower();
        } else if (w == QLatin1String("CONTAINER") || w == QLatin1String("UNKNOWN") ||
                   w.endsWith(QLatin1String("_DASH")) || w == QLatin1String("NONE")) {
            // words of the table's layout
        } else if (w == QLatin1String("DASH")) {
            dash = true;
        } else if ((m = res.match(w)).hasMatch()) {
            resolution = m.captured(1) + QLatin1Char('x') + m.captured(2);
        } else if ((m = height.match(w)).hasMatch()) {
            details << w.toLower();
        } else if ((m = kbit.match(w)).hasMatch()) {
            details << m.captured(1) + QStringLiteral(" kbit/s");
        } else if ((m = fps.match(w)).hasMatch()) {
            details << m.captured(1) + QStringLiteral(" fps");
        } else if ((m = hz.match(w)).hasMatch()) {
            details << m.captured(1) + QStringLiteral(" Hz");
        } else if (w.startsWith(QLatin1String("AVC1")) || w == QLatin1String("H264")) {
            // Only the start is compared because a profile may follow, as in "AVC1.64000D".
            details << QStringLiteral("H.264");
        } else if (w.startsWith(QLatin1String("MP4A"))) {
            details << QStringLiteral("AAC");
        } else if (w.startsWith(QLatin1String("AV01"))) {
            details << QStringLiteral("AV1");
        } else if (w.startsWith(QLatin1String("VP9")) || w.startsWith(QLatin1String("VP09"))) {
            details << QStringLiteral("VP9");
        } else if (w == QLatin1String("OPUS")) {
            details << QStringLiteral("Opus");
        } else if (w == QLatin1String("VORBIS")) {
            details << QStringLiteral("Vorbis");
        } else if (w == QLatin1String("(BEST)")) {
            details << QStringLiteral("best");
        } else if (w.endsWith(QLatin1String("IB"))) {
            // Splits the size from its unit and restores the small "i" lost to upper case:
            // "12.5MIB" becomes "12.5 MiB".
            details << w.left(w.size() - 3) + QLatin1Char(' ') + w.right(3).at(0) +
                           QStringLiteral("iB");
        } else {
            // Words not recognized are kept in lower case, so no unexpected detail is lost.
            details << w.toLower();
        }
    }
    QString first = head;
    if (!resolution.isEmpty())
        first += QLatin1Char(' ') + resolution;
    QStringList parts{first};
    // DASH and the kind form one part, "DASH video only"; with just one of them present, that one
    // stands alone.
    const QString kindText =
        dash ? (kind.isEmpty() ? QStringLiteral("DASH") : QStringLiteral("DASH ") + kind) : kind;
    if (!kindText.isEmpty())
        parts << kindText;
    parts += details;
    return parts.join(QStringLiteral(", "));
}

} // namespace DownloadStage
