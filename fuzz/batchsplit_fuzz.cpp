// The grouped probe splitter. The first input line names the files ("|" between
// them), the rest is the tools' output.
#include "fuzzsupport.h"

#include "media/batchparse.h"

#include <QRegularExpression>

namespace {

// Each part is a run of consecutive output lines, the parts follow one another
// without overlap, and a part holds the line that introduces its file and no line
// that introduces another (as a tag with line breaks can print).
void CheckBlocks(const QList<std::optional<QStringList>> &blocks, const QStringList &lines,
                 const QStringList &files, bool ffmpeg) {
    FUZZ_CHECK(blocks.size() == files.size());
    qsizetype at = 0;
    for (qsizetype k = 0; k < blocks.size(); ++k) {
        if (!blocks[k])
            continue;
        const QStringList &part = *blocks[k];
        bool placed = false;
        for (qsizetype from = at; from + part.size() <= lines.size() && !placed; ++from) {
            if (lines.mid(from, part.size()) == part) {
                placed = true;
                at = from + part.size();
            }
        }
        FUZZ_CHECK(placed);
        bool introduced = false;
        for (const QString &line : part) {
            if (ffmpeg)
                introduced =
                    introduced || (line.startsWith(QStringLiteral("Input #%1, ").arg(k)) &&
                                   line.endsWith(QStringLiteral(" from '") + files[k] + "':"));
            else
                introduced =
                    introduced || line.trimmed() == QStringLiteral("Playing ") + files[k] + '.';
        }
        FUZZ_CHECK(introduced);
        int headers = 0;
        for (const QString &line : part) {
            if (ffmpeg) {
                static const QRegularExpression header(QStringLiteral("^Input #\\d+, "));
                headers += header.match(line).hasMatch() ? 1 : 0;
            } else {
                for (const QString &file : files) {
                    if (line.trimmed() == QStringLiteral("Playing ") + file + '.') {
                        ++headers;
                        break;
                    }
                }
            }
        }
        FUZZ_CHECK(headers == 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    QStringList lines = FuzzLines(data, size);
    if (lines.isEmpty())
        return 0;
    QStringList files = lines.takeFirst().split(QLatin1Char('|'));
    if (files.size() > 16)
        files = files.mid(0, 16);
    CheckBlocks(SplitFFmpegInputs(lines, files), lines, files, true);
    CheckBlocks(SplitMPlayerFiles(lines, files, true), lines, files, false);
    CheckBlocks(SplitMPlayerFiles(lines, files, false), lines, files, false);
    return 0;
}
