/*
 * Reads the lines of MPlayer's identify output into a title count and a TTitle, and formats what
 * was read for display and for output names. The parsers keep streams and boundaries as text, and
 * a duration or chapter time is interpreted only when its formatter is called. A text that cannot
 * be read therefore shows up there as a fallback value, not as a parse error. The functions share
 * no changing state, so they can be called in any order.
 */
#include "dvdtitle.h"

#include <QRegularExpression>

namespace {

QString TwoDigits(qint64 Value) {
    const QString text = QString::number(Value);
    return text.size() < 2 ? QStringLiteral("0") + text : text;
}

} // namespace

// Dropping the point turns seconds into milliseconds, which relies on three decimals: "5025.040"
// becomes 5025040 ms, thus 5025 s and "01:23:45.40".
QString TTitle::DurationFormatedStr() const {
    QString digits = DurationStr;
    digits.remove(QLatin1Char('.'));
    bool ok = false;
    const qint64 ms = digits.toLongLong(&ok);
    if (!ok)
        return QStringLiteral("00:00:00.000");
    const qint64 s = ms / 1000;
    const qint64 hours = s / 3600;
    const qint64 minutes = s / 60 - hours * 60;
    const qint64 seconds = s % 60;
    return TwoDigits(hours) + QLatin1Char(':') + TwoDigits(minutes) + QLatin1Char(':') +
           TwoDigits(seconds) + QLatin1Char('.') + QString::number(ms % 1000);
}

namespace {
// A chapter time as hours:minutes:seconds.milliseconds, two digits each and three for
// the milliseconds ("0:5:12.3" becomes "00:05:12.300"); a text that is no time stays.
QString ChapterTime(const QString &text) {
    static const QRegularExpression time(
        QStringLiteral("^\\s*(\\d+):(\\d{1,2}):(\\d{1,2})(?:\\.(\\d{1,3}))?\\s*$"));
    const QRegularExpressionMatch m = time.match(text);
    if (!m.hasMatch())
        return text.trimmed();
    // The digits are a decimal fraction, so zeros go on the right: "3" means 300 ms and "05" means
    // 050. An absent fraction captures nothing and becomes "000".
    const QString ms = m.captured(4).leftJustified(3, QLatin1Char('0'));
    return QStringLiteral("%1:%2:%3.%4")
        .arg(m.captured(1).toInt(), 2, 10, QLatin1Char('0'))
        .arg(m.captured(2).toInt(), 2, 10, QLatin1Char('0'))
        .arg(m.captured(3).toInt(), 2, 10, QLatin1Char('0'))
        .arg(ms);
}
} // namespace

QStringList TTitle::ChapterItems() const {
    // Each chapter by its start: the first starts the title, the others where
    // MPlayer's boundaries say.
    QStringList items;
    items << QStringLiteral("1, 00:00:00.000");
    // Chapters.at(0) is the start of chapter 2, hence i + 2; two boundaries give three items, in
    // step with ChapterCount().
    for (int i = 0; i < Chapters.size(); ++i)
        items << QString::number(i + 2) + QStringLiteral(", ") + ChapterTime(Chapters.at(i));
    return items;
}

// Relies on the "FORMAT, LANGUAGE" names that ParseTitleInfo builds: "AC3 (5.1), EN" gives "EN". A
// name without the separator gives an empty text.
QString TTitle::AudioLanguage(const TAudioStream &Stream) {
    const qsizetype comma = Stream.Name.lastIndexOf(QStringLiteral(", "));
    return comma < 0 ? QString() : Stream.Name.mid(comma + 2).trimmed();
}

int ParseTitleCount(const QStringList &Lines) {
    static const QString key = QStringLiteral("ID_DVD_TITLES=");
    int count = 0;
    for (const QString &raw : Lines) {
        QString line = raw.trimmed();
        if (!line.startsWith(key))
            continue;
        bool ok = false;
        const int value = line.remove(key).trimmed().toInt(&ok);
        // A later line replaces an earlier one even when its number is unreadable, which resets
        // the count to 0.
        count = ok ? value : 0;
    }
    return qBound(0, count, MaxDVDTitles);
}

// Only the length is matched against TitleIndex. Stream and chapter lines are taken wherever they
// occur, so Lines must come from a run on that one title.
TTitle ParseTitleInfo(const QStringList &Lines, int TitleIndex) {
    TTitle title;
    QStringList lines;
    lines.reserve(Lines.size());
    for (const QString &line : Lines)
        lines << line.trimmed();

    // The "_" right after the number keeps title 1 from matching the line of title 10.
    const QString lengthKey =
        QStringLiteral("ID_DVD_TITLE_") + QString::number(TitleIndex) + QStringLiteral("_LENGTH=");
    for (const QString &line : lines) {
        if (line.startsWith(lengthKey)) {
            title.DurationStr = QString(line).remove(lengthKey);
            break;
        }
    }
    for (const QString &line : lines) {
        // 'audio stream: 0 format: ac3 (5.1) language: en aid: 128.'
        if (line.isEmpty() || !line.startsWith(QStringLiteral("audio stream")))
            continue;
        // The example splits into five fields; field 2 is " ac3 (5.1) language" and field 3 is "
        // en aid", so each value still carries the next label, which is removed. The result is
        // "AC3 (5.1), EN" with ID "128".
        const QStringList f = line.split(QLatin1Char(':'));
        if (f.size() < 5)
            continue;
        TAudioStream stream;
        stream.Name =
            (QString(f.at(2)).remove(QStringLiteral("language")).trimmed() + QStringLiteral(", ") +
             QString(f.at(3)).remove(QStringLiteral("aid")).trimmed())
                .toUpper()
                .trimmed();
        stream.ID = QString(f.at(4)).remove(QLatin1Char('.')).trimmed();
        title.AudioStreams << stream;
    }
    for (const QString &line : lines) {
        // 'subtitle ( sid ): 0 language: en'
        if (line.isEmpty() || !line.startsWith(QStringLiteral("subtitle ( sid ):")))
            continue;
        const QStringList f = line.split(QLatin1Char(':'));
        if (f.size() < 3)
            continue;
        TSubtitleStream stream;
        stream.Name = f.at(2).trimmed().toUpper();
        stream.ID = QString(f.at(1)).remove(QStringLiteral("language")).trimmed();
        title.SubtitleStreams << stream;
    }
    for (const QString &line : lines) {
        if (line.isEmpty() || !line.startsWith(QStringLiteral("CHAPTERS:")))
            continue;
        QStringList entries = line.split(QLatin1Char(','));
        // The first entry holds the "CHAPTERS:" label, not a boundary.
        entries.removeFirst();
        // Going backwards keeps the indexes still to be visited valid after a removal; a trailing
        // comma is one source of empty entries.
        for (qsizetype i = entries.size() - 1; i >= 0; --i)
            if (entries.at(i).trimmed().isEmpty())
                entries.removeAt(i);
        title.Chapters << entries;
    }
    return title;
}

// For "/media/MY.DISC.iso", title 2, chapters 1 to 5, the result is "MY.DISC_title2_chapters1-5":
// only the last extension goes.
QString BuildDVDOutputName(const QString &Folder, int TitleNumber, int StartChapter,
                           int EndChapter) {
    QString name = Folder;
    const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
    name = name.mid(slash + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    const QString tail = QStringLiteral("_title") + QString::number(TitleNumber) +
                         QStringLiteral("_chapters") + QString::number(StartChapter) +
                         QLatin1Char('-') + QString::number(EndChapter);
    // The tail's bytes are set aside first, so only the folder part is shortened and the title and
    // chapter numbers survive.
    const qsizetype room = kMaxDVDOutputNameBytes - tail.toUtf8().size();
    return CutToUtf8Bytes(name, room) + tail;
}
