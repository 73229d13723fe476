#include "batchparse.h"

#include <QHash>
#include <QRegularExpression>

#include <climits>

namespace {

bool isIndented(const QString &line) {
    return line.startsWith(QLatin1Char(' ')) || line.startsWith(QLatin1Char('\t'));
}

bool isInputHeader(const QString &line, int k, const QString &file) {
    return line.startsWith(QStringLiteral("Input #%1, ").arg(k)) &&
           line.endsWith(QStringLiteral(" from '") + file + QStringLiteral("':"));
}

// The input number of a line that looks like FFmpeg's header of an input, -1 for
// any other line.
int inputHeaderNumber(const QString &line) {
    static const QRegularExpression header(QStringLiteral("^Input #(\\d+), "));
    const QRegularExpressionMatch m = header.match(line);
    if (!m.hasMatch())
        return -1;
    bool ok = false;
    const int k = m.captured(1).toInt(&ok);
    return ok ? k : INT_MAX;
}

// A tag's text is printed as it is, line breaks included, so it can hold lines that
// look like another input's header, duration or streams. The output of a group is
// trusted only when every input header appears once, in input order, and each
// file's part has exactly one duration line and only its own streams.
bool ffmpegOutputIsClear(const QStringList &lines, const QList<std::optional<QStringList>> &blocks,
                         const QStringList &files) {
    int expected = 0;
    for (const QString &line : lines) {
        const int k = inputHeaderNumber(line);
        if (k < 0)
            continue;
        if (k != expected || k >= files.size() || !isInputHeader(line, k, files[k]))
            return false;
        ++expected;
    }
    for (qsizetype k = 0; k < blocks.size(); ++k) {
        if (!blocks[k])
            continue;
        const QString ownStream = QStringLiteral("Stream #%1:").arg(k);
        int durations = 0;
        for (const QString &raw : *blocks[k]) {
            const QString line = raw.trimmed();
            if (line.startsWith(QLatin1String("Duration: ")))
                ++durations;
            else if (line.startsWith(QLatin1String("Stream #")) && !line.startsWith(ownStream))
                return false;
        }
        if (durations != 1)
            return false;
    }
    return true;
}

// The same for MPlayer: each file's "Playing" line appears as often as the file is
// in the group (the same file may be listed twice), never more.
bool mplayerOutputIsClear(const QStringList &lines, const QStringList &files) {
    QHash<QString, int> listed;
    for (const QString &file : files)
        ++listed[QStringLiteral("Playing ") + file + QLatin1Char('.')];
    QHash<QString, int> seen;
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        const auto it = listed.constFind(line);
        if (it != listed.constEnd() && ++seen[line] > it.value())
            return false;
    }
    return true;
}

} // namespace

QList<std::optional<QStringList>> SplitFFmpegInputs(const QStringList &lines,
                                                    const QStringList &files) {
    QList<std::optional<QStringList>> blocks(files.size());
    qsizetype blockStart = 0;
    qsizetype at = 0;
    for (int k = 0; k < files.size(); ++k) {
        // Find this file's header; headers come strictly in input order.
        while (at < lines.size() && !isInputHeader(lines[at], k, files[k]))
            ++at;
        if (at >= lines.size())
            break;
        // The description is the header and the indented lines under it; the first
        // line that is not indented shows that it is complete.
        qsizetype end = at + 1;
        while (end < lines.size() && (lines[end].isEmpty() || isIndented(lines[end])))
            ++end;
        if (end >= lines.size())
            break;
        blocks[k] = lines.mid(blockStart, end - blockStart);
        blockStart = end;
        at = end;
    }
    if (!ffmpegOutputIsClear(lines, blocks, files))
        return QList<std::optional<QStringList>>(files.size());
    return blocks;
}

QList<std::optional<QStringList>> SplitMPlayerFiles(const QStringList &lines,
                                                    const QStringList &files, bool endedNormally) {
    QList<std::optional<QStringList>> blocks(files.size());
    if (!mplayerOutputIsClear(lines, files))
        return blocks;
    // Where each file's "Playing" line is, in order.
    QList<qsizetype> starts;
    qsizetype at = 0;
    for (const QString &file : files) {
        const QString playing = QStringLiteral("Playing ") + file + QLatin1Char('.');
        while (at < lines.size() && lines[at].trimmed() != playing)
            ++at;
        if (at >= lines.size())
            break;
        starts.append(at);
        ++at;
    }
    for (qsizetype k = 0; k < starts.size(); ++k) {
        const qsizetype from = k == 0 ? 0 : starts[k];
        if (k + 1 < starts.size()) {
            blocks[k] = lines.mid(from, starts[k + 1] - from);
            continue;
        }
        // The last file seen: complete only if the whole run came to its normal end
        // right after it.
        if (k + 1 != files.size() || !endedNormally)
            break;
        bool ended = false;
        for (qsizetype i = lines.size() - 1; i > starts[k] && !ended; --i)
            ended = lines[i].trimmed() == QLatin1String("ID_EXIT=EOF");
        if (ended)
            blocks[k] = lines.mid(from);
    }
    return blocks;
}
