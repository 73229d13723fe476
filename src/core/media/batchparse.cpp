#include "batchparse.h"

namespace {

bool isIndented(const QString &line) {
    return line.startsWith(QLatin1Char(' ')) || line.startsWith(QLatin1Char('\t'));
}

bool isInputHeader(const QString &line, int k, const QString &file) {
    return line.startsWith(QStringLiteral("Input #%1, ").arg(k)) &&
           line.endsWith(QStringLiteral(" from '") + file + QStringLiteral("':"));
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
    return blocks;
}

QList<std::optional<QStringList>> SplitMPlayerFiles(const QStringList &lines,
                                                    const QStringList &files, bool endedNormally) {
    QList<std::optional<QStringList>> blocks(files.size());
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
