// The media list file: one path a line.
#include "fuzzsupport.h"

#include "media/filelistparse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QList<TFileListLine> lines = ParseFileList(bytes);
    FUZZ_CHECK(lines.size() <= bytes.count('\n') + 1);
    int last = 0;
    for (const TFileListLine &line : lines) {
        FUZZ_CHECK(line.Line > last);
        last = line.Line;
        FUZZ_CHECK(!line.Path.contains(QLatin1Char('\n')));
        FUZZ_CHECK(!line.Path.trimmed().isEmpty());
        // A name offered for adding is exactly the bytes of its line.
        if (line.ValidText) {
            FUZZ_CHECK(!line.Path.contains(QChar(0)));
            const QByteArray raw = bytes.split('\n').value(line.Line - 1);
            FUZZ_CHECK(line.Path.toUtf8() == raw || line.Path.toUtf8() + '\r' == raw ||
                       "\xEF\xBB\xBF" + line.Path.toUtf8() == raw ||
                       "\xEF\xBB\xBF" + line.Path.toUtf8() + '\r' == raw);
        }
    }
    return 0;
}
