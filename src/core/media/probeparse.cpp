/*
 * Turns the printed output of FFmpeg and MPlayer into one TProbeResult, line by line, and looks
 * for subtitle files beside a source. Both readers append to the result's lists, so a new source
 * needs a cleared result. MPlayer's frame size is used only if the result has none on entry, so
 * FFmpeg's output must be read first for its size to win. A stream number or id that cannot be
 * read ends that reader, and what was stored before it stays.
 */
#include "probeparse.h"

#include "timetext.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace {

// A whole number with nothing else around it, as the probe outputs are read.
bool readInt(const QString &text, int *value) {
    // On failure *value is left as it was, so an index keeps its -1 or its last good number. Text
    // too large for an int fails as well.
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (ok)
        *value = v;
    return ok;
}

// One "Stream #...Audio:" line. Returns false when a stream number is not a number
// (the caller stops reading then); a line that is merely unusable is skipped.
bool parseAudioLine(const QString &line, TProbeResult &result) {
    // Drops the eight characters "Stream #". From "Stream #0:1(eng): Audio: aac, 48000 Hz" this
    // leaves "0:1(eng): Audio: aac, 48000 Hz", which gives head "0:1" and lang "ENG".
    const QString r = line.mid(8);
    const qsizetype o = r.indexOf(QLatin1Char('('));
    const qsizetype c = r.indexOf(QLatin1Char(')'));
    QString lang;
    QString head;
    if (o >= 0) {
        lang = c > o ? r.mid(o + 1, c - o - 1).toUpper() : QString();
        head = r.left(o).trimmed();
    }
    // Reached when there is no parenthesis, or nothing before it. "0:1: Audio: mp3, 44100 Hz"
    // gives head "0:1:", whose second piece is still the stream number.
    if (head.isEmpty()) {
        lang = QStringLiteral("Und");
        const qsizetype a = r.indexOf(QLatin1String(": Audio:"));
        head = a >= 0 ? r.left(a + 1).trimmed() : QString();
        if (head.isEmpty())
            return true;
    }
    const QStringList pieces = head.split(QLatin1Char(':'));
    if (pieces.size() < 2)
        return true;
    // The search ignores case, as the caller's test does, so it finds the word that let the line
    // in. The 7 skips "Audio:" and the blank after it.
    const qsizetype audioAt = r.indexOf(QLatin1String("Audio:"), 0, Qt::CaseInsensitive);
    const QString desc = r.mid(audioAt + 7).trimmed().toUpper();
    // The codec is the text before the first comma; without one the line is skipped and nothing is
    // stored.
    const qsizetype comma = desc.indexOf(QLatin1Char(','));
    if (comma < 0)
        return true;
    // Cuts off a bracketed id after the number: "1[0x1100]" becomes "1".
    QString number = pieces[1];
    const qsizetype bracket = number.indexOf(QLatin1Char('['));
    if (bracket >= 0)
        number = number.left(bracket);
    int index = 0;
    if (!readInt(number, &index))
        return false;
    // Nothing is appended until the number has been read, so the three lists keep equal lengths
    // and one position means the same stream in each. An unknown codec still adds an entry, an
    // empty extension.
    result.AudioExtensions.append(AudioExtensionForCodec(desc.left(comma)));
    result.AudioIndexes.append(index);
    result.AudioStreams.append(lang + QStringLiteral(", ") + desc);
    return true;
}

bool parseVideoLine(const QString &line, TProbeResult &result) {
    const QString r = line.mid(8);
    const qsizetype v = r.indexOf(QLatin1String(": Video:"));
    if (v <= 0)
        return true;
    // Exactly two pieces are accepted, as in "0:0" or "0:0[0x1011](eng)"; other shapes are skipped
    // without ending the read.
    const QStringList pieces = r.left(v).split(QLatin1Char(':'));
    if (pieces.size() != 2)
        return true;
    QString number = pieces[1];
    // Both suffixes are cut, whichever are present: "0[0x1011](eng)" becomes "0[0x1011]" or "0" at
    // the first bracket, and "0(eng)" becomes "0" at the parenthesis.
    qsizetype cut = number.indexOf(QLatin1Char('['));
    if (cut >= 0)
        number = number.left(cut);
    cut = number.indexOf(QLatin1Char('('));
    if (cut >= 0)
        number = number.left(cut);
    if (!readInt(number, &result.FFmpegVideoIndex))
        return false;
    // The frame size is the first "WxH" of the description ("yuv420p(tv), 720x405
    // [SAR 1:1 DAR 16:9]"); a codec tag such as "0x31637661" is not one. It belongs
    // to the video stream whose number is kept, the last one.
    static const QRegularExpression size(
        QStringLiteral("(?<![0-9A-Za-z])([1-9][0-9]{0,4})x([1-9][0-9]{0,4})(?![0-9A-Za-z])"));
    // The search starts behind the eight characters of ": Video:", so the stream id is not
    // searched. Without a match both sides become 0, which keeps an earlier stream's size from
    // being paired with this stream's number.
    const QRegularExpressionMatch m = size.match(r, v + 8);
    result.VideoWidth = m.hasMatch() ? m.captured(1).toInt() : 0;
    result.VideoHeight = m.hasMatch() ? m.captured(2).toInt() : 0;
    return true;
}

} // namespace

QString AudioExtensionForCodec(const QString &codec) {
    struct Row {
        QStringList words;
        const char *ext;
    };
    // Rows are tried from the top and a word may stand anywhere in the codec text, so the first
    // hit decides: "pcm_s16le" gives ".wav" and "eac3" gives ".ac3". A new word that contains an
    // older one must go above it to take effect.
    static const QList<Row> table = {
        {{"vorbis"}, ".ogg"},        {{"mp3", "lame", "mpeg", "mpa1l3"}, ".mp3"},
        {{"aac"}, ".m4a"},           {{"truehd"}, ".thd"},
        {{"ac3"}, ".ac3"},           {{"wav", "pcm"}, ".wav"},
        {{"mp2", "mpa1l2"}, ".mp2"}, {{"amr"}, ".amr"},
        {{"flac"}, ".flac"},
    };
    const QString lower = codec.toLower();
    for (const Row &row : table) {
        for (const QString &word : row.words) {
            if (lower.contains(word))
                return QString::fromLatin1(row.ext);
        }
    }
    return {};
}

void ParseFFmpegProbe(const QStringList &lines, TProbeResult &result) {
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (!line.startsWith(QLatin1String("Stream #"))) {
            if (line.startsWith(QLatin1String("Duration: "))) {
                // Skips the ten characters of "Duration: ". For "00:23:40.03, start:" the comma is
                // at 11, so the text keeps 8 characters and the milliseconds come from
                // "00:23:40.03", giving 1420030. "N/A" gives an empty text and -1. With several
                // inputs the last duration stays.
                const QString r = line.mid(10);
                qsizetype s = r.indexOf(QLatin1String(", start:"));
                if (s < 0)
                    s = r.indexOf(QLatin1String(", bitrate"));
                // Drops the comma and the fraction before it: "00:23:40.03, start"
                // keeps "00:23:40"; "N/A, start" keeps nothing.
                if (s >= 0) {
                    result.DurationStr = r.left(qMax<qsizetype>(0, s - 3));
                    result.DurationMs = TimeTextToMs(r.left(s));
                }
            }
            continue;
        }
        if (line.contains(QLatin1String("Audio:"), Qt::CaseInsensitive)) {
            if (!parseAudioLine(line, result))
                return;
        } else if (line.contains(QLatin1String(": Video:"), Qt::CaseInsensitive)) {
            if (!parseVideoLine(line, result))
                return;
        }
    }
}

void ParseMPlayerProbe(const QStringList &lines, TProbeResult &result) {
    // Fixed on entry, so a size already in the result is neither read again nor replaced.
    const bool haveSize = result.VideoWidth > 0 && result.VideoHeight > 0;
    int width = 0;
    int height = 0;
    // The size is taken only when both sides were found, whatever else stops the reading.
    struct TakeSize {
        // References to the caller's locals, so the destructor sees the values the loop has
        // reached when the function ends, by an early return as well.
        TProbeResult &r;
        const bool &keep;
        int &w;
        int &h;
        ~TakeSize() {
            if (!keep && w > 0 && h > 0) {
                r.VideoWidth = w;
                r.VideoHeight = h;
            }
        }
    } take{result, haveSize, width, height};
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        // A track is described by consecutive lines: the id, its "_LANG=" line, then a "_NAME=" or
        // "[lavf] stream" line. If one is absent or belongs to another id, the track is skipped.
        // The index is not moved ahead, so the lines looked at here still pass through the loop
        // themselves.
        if (line.startsWith(QLatin1String("ID_SUBTITLE_ID="))) {
            const QString sid = line.mid(15);
            const QString langKey = QStringLiteral("ID_SID_") + sid + QStringLiteral("_LANG=");
            if (i + 1 >= lines.size())
                continue;
            const QString langLine = lines[i + 1].trimmed();
            if (!langLine.startsWith(langKey))
                continue;
            const QString lang = langLine.mid(langKey.size());
            if (i + 2 >= lines.size())
                continue;
            const QString nameLine = lines[i + 2].trimmed();
            const QString nameKey = QStringLiteral("ID_SID_") + sid + QStringLiteral("_NAME=");
            QString name;
            bool found = false;
            if (nameLine.startsWith(nameKey)) {
                name = nameLine.mid(nameKey.size());
                found = true;
            } else if (nameLine.startsWith(QLatin1String("[lavf] stream "))) {
                // The name is the text between the colon and the next comma: "[lavf] stream 2:
                // subtitle (srt), -sid 0" gives "subtitle (srt)". With no colon the track is
                // numbered by its place in the list, so after two stored tracks it is "Subtitle
                // 3".
                const qsizetype colon = nameLine.indexOf(QLatin1Char(':'));
                if (colon < 0) {
                    name = QStringLiteral("Subtitle ") +
                           QString::number(result.SubtitleTracks.size() + 1);
                } else {
                    QString rest = nameLine.mid(colon + 1);
                    const qsizetype comma = rest.indexOf(QLatin1Char(','));
                    if (comma >= 0)
                        rest = rest.left(comma);
                    name = rest.trimmed();
                }
                found = true;
            }
            int id = 0;
            // The id is converted only for a complete track. An unreadable id of an incomplete one
            // is therefore passed over, while here it ends the reading before either list grows.
            if (found) {
                if (!readInt(sid, &id))
                    return;
                result.SubtitleTrackIndexes.append(id);
                result.SubtitleTracks.append((lang + QStringLiteral(", ") + name).toUpper());
            }
        } else if (line.startsWith(QLatin1String("ID_AUDIO_ID="))) {
            int id = 0;
            if (!readInt(line.mid(12), &id))
                return;
            result.AudioMencoderIndexes.append(id);
        } else if (line.startsWith(QLatin1String("ID_VIDEO_ID="))) {
            // A later video id replaces an earlier one, so the last one printed is kept.
            if (!readInt(line.mid(12), &result.MencoderVideoIndex))
                return;
        } else if (line.startsWith(QLatin1String("ID_VIDEO_WIDTH=")) && !haveSize) {
            readInt(line.mid(15), &width);
        } else if (line.startsWith(QLatin1String("ID_VIDEO_HEIGHT=")) && !haveSize) {
            readInt(line.mid(16), &height);
        }
    }
}

QStringList FindSubtitleFiles(const QString &sourcePath) {
    QStringList found;
    const QFileInfo source(sourcePath);
    QString base = source.fileName();
    // Only the last extension goes: "film.part1.mkv" looks for "film.part1.srt". A name without a
    // dot is used whole.
    const qsizetype dot = base.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        base = base.left(dot);
    const QString stem = source.absolutePath() + QLatin1Char('/') + base;
    for (const char *ext : {".srt", ".idx", ".ass", ".sub"}) {
        const QString candidate = stem + QLatin1String(ext);
        // A directory with a matching name is not taken.
        if (QFileInfo(candidate).isFile())
            found.append(candidate);
    }
    return found;
}
