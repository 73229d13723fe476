/*
 * Turns the download tool's console text, and the leading bytes of image files, into lists, names,
 * numbers and links. The functions keep no results between calls and report failure through their
 * return value: false, -1, 0 or something empty. Playlist entries are sorted by the same link and
 * id tests that PlaylistEntryLink later uses to build watch-page links. Only ImageTypeOf and
 * JpegSize read the disk, and they pass the bytes on to their in-memory counterparts.
 */
#include "downloadparse.h"

#include <QFile>
#include <QRegularExpression>

#include <cmath>

namespace DownloadParse {

namespace {
const QString kHeader = QStringLiteral("format code  extension  resolution note");
const QString kSubsMarker = QStringLiteral("Available subtitles for video:");
} // namespace

QString NoSubtitlesText() {
    return QStringLiteral("Do not download subtitles");
}

// "137 mp4 1920x1080 DASH video" gives the ID "137" and the Info "mp4, 1920x1080, DASH, video".
// With fewer than two words info is left untouched.
bool ParseFormatLine(const QString &line, TTypeInfo *info) {
    const QStringList pieces = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (pieces.size() < 2)
        return false;
    // Commas standing alone are dropped, since the join puts its own between the words.
    QStringList rest;
    for (int i = 1; i < pieces.size(); ++i)
        if (pieces.at(i) != QLatin1String(","))
            rest.append(pieces.at(i));
    info->ID = pieces.first();
    info->Info = rest.join(QStringLiteral(", "));
    return true;
}

TFormatTable ParseFormatTable(const QStringList &lines) {
    TFormatTable table;
    int i = 0;
    for (; i < lines.size(); ++i) {
        // 39 is the length of kHeader, so text after the header does no harm, but the spacing
        // within it must match exactly.
        if (lines.at(i).trimmed().left(39) == kHeader) {
            table.HeaderFound = true;
            break;
        }
    }
    if (!table.HeaderFound)
        return table;
    for (++i; i < lines.size(); ++i) {
        const QString t = lines.at(i).trimmed();
        if (t.isEmpty() || t.startsWith(QLatin1Char('-')))
            continue;
        // The tool's own messages after the table are not formats.
        if (t.startsWith(QLatin1Char('[')) || t.startsWith(QLatin1String("WARNING:")) ||
            t.startsWith(QLatin1String("ERROR:")))
            continue;
        TTypeInfo info;
        if (!ParseFormatLine(t, &info))
            continue;
        const QString description = info.Info.trimmed().toUpper();
        // The three lists run in parallel: entry k of each belongs to the same format, so a line
        // is either skipped before this point or added to all three.
        table.FormatList.append(description);
        table.FormatInts.append(info.ID);
        const int comma = description.indexOf(QLatin1Char(','));
        const QString word = comma >= 0 ? description.left(comma) : description;
        // The first word becomes the extension, in upper case: "MP4, 1920X1080" gives ".MP4".
        table.OutExt.append(QLatin1Char('.') + word.trimmed());
    }
    return table;
}

// Cuts the output after the first line that is neither blank nor a tool message, keeping what
// stands before it. Without such a line everything is returned.
QStringList FileNameQueryLines(const QStringList &lines) {
    for (int i = 0; i < lines.size(); ++i) {
        const QString t = lines.at(i).trimmed();
        if (t.isEmpty() || t.startsWith(QLatin1Char('[')) ||
            t.startsWith(QLatin1String("WARNING:")) || t.startsWith(QLatin1String("ERROR:")))
            continue;
        return lines.mid(0, i + 1);
    }
    return lines;
}

QString ParseFileName(const QStringList &input) {
    QStringList lines = input;
    for (int i = lines.size() - 1; i >= 1; --i)
        if (lines.at(i).trimmed().isEmpty())
            lines.removeAt(i);
    if (lines.isEmpty())
        return {};
    const QString chosen = lines.size() == 1 ? lines.at(0) : lines.at(1);
    const int dot = chosen.lastIndexOf(QLatin1Char('.'));
    const int sep =
        std::max({chosen.lastIndexOf(QLatin1Char('/')), chosen.lastIndexOf(QLatin1Char('\\')),
                  chosen.lastIndexOf(QLatin1Char(':'))});
    // Only a dot after the last separator starts an extension: "clip.f137.mp4" loses ".mp4", while
    // "a.b/clip" stays whole.
    if (dot >= 0 && dot > sep)
        return chosen.left(dot);
    return chosen;
}

QStringList ParseSubtitles(const QStringList &lines) {
    QStringList found;
    bool replaced = false;
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        const int at = line.indexOf(kSubsMarker, 0, Qt::CaseInsensitive);
        if (at < 0)
            continue;
        const QString text = line.mid(at + kSubsMarker.size());
        if (text.contains(NoSubtitlesText(), Qt::CaseInsensitive))
            continue;
        // Each further marker line replaces the entries of the one before, so the last one counts.
        found.clear();
        for (const QString &piece : text.split(QLatin1Char(','))) {
            const QString entry = piece.trimmed().toUpper();
            if (!entry.isEmpty())
                found.append(entry);
        }
        replaced = true;
    }
    // The "no subtitles" choice is always entry 0, which is the SubIndex a new list item starts
    // with.
    QStringList result{NoSubtitlesText()};
    if (replaced)
        result.append(found);
    return result;
}

QStringList ParsePlaylistEntries(const QStringList &lines, QStringList *rejected) {
    QStringList entries;
    for (const QString &line : lines) {
        QString t = line.trimmed();
        // Texts of up to three characters are dropped without being reported as rejected.
        if (t.size() <= 3)
            continue;
        if (t.startsWith(QLatin1String("WARNING:")) || t.startsWith(QLatin1String("ERROR:")) ||
            t.startsWith(QLatin1Char('[')))
            continue;
        // The data youtube-dl appends to some links is cut off before the tests; a rejected line
        // is still reported in full.
        const int smuggle = int(t.indexOf(QLatin1String("#__youtubedl_smuggle=")));
        if (smuggle > 0)
            t.truncate(smuggle);
        if (IsAcceptableLink(t) || IsVideoId(t))
            entries.append(t);
        else if (rejected)
            rejected->append(line);
    }
    return entries;
}

QString PlaylistEntryLink(const QString &host, const QString &entry) {
    return IsVideoId(entry) && !IsAcceptableLink(entry) ? WatchPageLink(host, entry) : entry;
}

// Gives whole percents from 0 to 100, rounded down. A line without a readable percentage also
// gives 0, so 0 alone does not mean that a download has begun.
int GetDownloadPercent(const QString &line) {
    const int a = line.indexOf(QLatin1String("[download] "));
    if (a < 0)
        return 0;
    const int b = line.indexOf(QLatin1Char('%'), a);
    if (b < 0)
        return 0;
    bool ok = false;
    // Skips the ten characters of "[download]"; trimming removes the blanks: "[download]  45.3%
    // of" gives 45.3 and so 45.
    const double value = line.mid(a + 10, b - a - 10).trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return 0;
    // Bounded before the conversion: a number beyond int's range has no int value.
    return int(std::clamp(std::floor(value), 0.0, 100.0));
}

// Reads the total size from a progress line, or -1 when there is none: "of ~10.00MiB" gives 10 *
// 1024 * 1024 = 10485760.
qint64 AnnouncedBytes(const QString &line) {
    static const QRegularExpression size(QStringLiteral(
        "\\[download\\]\\s+[0-9.]+%\\s+of\\s+~?\\s*([0-9]+(?:\\.[0-9]+)?)\\s*([KMGT]?i?B)\\b"));
    const QRegularExpressionMatch m = size.match(line);
    if (!m.hasMatch())
        return -1;
    bool ok = false;
    const double value = m.captured(1).toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return -1;
    const QString unit = m.captured(2);
    // Units with an "i" count in steps of 1024, the others in steps of 1000; a plain "B" keeps
    // power 0 below.
    const double base = unit.contains(QLatin1Char('i')) ? 1024.0 : 1000.0;
    int power = 0;
    switch (unit.at(0).toLatin1()) {
    case 'K':
        power = 1;
        break;
    case 'M':
        power = 2;
        break;
    case 'G':
        power = 3;
        break;
    case 'T':
        power = 4;
        break;
    default:
        break;
    }
    const double bytes = value * std::pow(base, power);
    // The bound lies just under 2^53, so the conversion cannot overflow and whole bytes are still
    // exact in a double.
    return bytes < 9e15 ? qint64(bytes) : -1;
}

QString ImageTypeOfBytes(const QByteArray &head) {
    if (head.size() < 5)
        return {};
    // Plain char may be signed, and 0xFF would then never compare equal.
    const auto b = [&head](int i) { return static_cast<unsigned char>(head.at(i)); };
    if (b(0) == 0xFF && b(1) == 0xD8 && b(2) == 0xFF)
        return QStringLiteral(".jpg");
    if (head.startsWith("GIF"))
        return QStringLiteral(".gif");
    if (b(0) == 0x89 && b(1) == 0x50 && b(2) == 0x4E && b(3) == 0x47)
        return QStringLiteral(".png");
    if (head.startsWith("BM"))
        return QStringLiteral(".bmp");
    if (head.startsWith("II*"))
        return QStringLiteral(".tiff");
    return {};
}

QString ImageTypeOf(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return ImageTypeOfBytes(file.read(5));
}

bool JpegSize(const QString &path, int *width, int *height) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // At most 4 MiB are read; a frame header further in is not found and the result is false.
    return JpegSizeOfBytes(file.read(4 * 1024 * 1024), width, height);
}

// Walks the JPEG segments up to the first frame header, which holds the size. Both outputs may
// have been written even when the result is false, as when one of them is zero.
bool JpegSizeOfBytes(const QByteArray &data, int *width, int *height) {
    const auto at = [&data](qsizetype i) { return static_cast<unsigned char>(data.at(i)); };
    if (data.size() < 4 || at(0) != 0xFF || at(1) != 0xD8)
        return false;
    qsizetype i = 2;
    while (i + 4 <= data.size()) {
        // Bytes that are not a marker's start are stepped over one at a time, and so are the 0xFF
        // fill bytes allowed before a marker.
        if (at(i) != 0xFF) {
            ++i;
            continue;
        }
        const unsigned char marker = at(i + 1);
        if (marker == 0xFF) {
            ++i;
            continue;
        }
        // These markers stand alone, without a length field.
        if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
            i += 2;
            continue;
        }
        // Big-endian, and it counts its own two bytes, so 2 + length leads from this marker to the
        // next. Even a zero length moves on by two, so the loop ends.
        const int length = (at(i + 2) << 8) | at(i + 3);
        // C4, C8 and CC lie in the frame range but do not start a frame. In a frame, height comes
        // before width: the bytes 04 38 give 4 * 256 + 56 = 1080.
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame && i + 9 <= data.size()) {
            *height = (at(i + 5) << 8) | at(i + 6);
            *width = (at(i + 7) << 8) | at(i + 8);
            return *width > 0 && *height > 0;
        }
        // At the end of the image or the start of its pixel data no frame header has been found,
        // so the search stops.
        if (marker == 0xD9 || marker == 0xDA)
            return false;
        i += 2 + length;
    }
    return false;
}

// Tests the form only. Nothing is trimmed here, so a blank at either end refuses the link and
// callers trim first; a scheme with nothing after it is refused too.
bool IsAcceptableLink(const QString &link) {
    int schemeLength = 0;
    if (link.startsWith(QLatin1String("http://"), Qt::CaseInsensitive))
        schemeLength = 7;
    else if (link.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        schemeLength = 8;
    else
        return false;
    if (link.size() <= schemeLength)
        return false;
    for (const QChar c : link) {
        if (c.isSpace() || c.category() == QChar::Other_Control || c == QLatin1Char('"') ||
            c == QLatin1Char('\'') || c == QLatin1Char('`'))
            return false;
    }
    return true;
}

bool IsVideoId(const QString &id) {
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]+$"));
    return pattern.match(id).hasMatch();
}

QString WatchPageLink(const QString &host, const QString &id) {
    // The host as typed in the Settings window: blanks around it do not count, and
    // an empty one means the default site.
    QString base = host.trimmed();
    if (base.isEmpty())
        base = QStringLiteral("https://www.youtube.com");
    // Every trailing slash goes, so the path added below begins with exactly one.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + QStringLiteral("/watch?v=") + id;
}

// Returns the first format containing the whole preferred text, whatever its case, or else the
// last one: index 2 of three. An empty preference is kept out of the search because it would match
// the first entry.
int PreferredFormatIndex(const QStringList &formats, const QString &preferred) {
    if (formats.isEmpty())
        return -1;
    if (!preferred.isEmpty())
        for (int i = 0; i < formats.size(); ++i)
            if (formats.at(i).contains(preferred, Qt::CaseInsensitive))
                return i;
    return int(formats.size()) - 1;
}

} // namespace DownloadParse
