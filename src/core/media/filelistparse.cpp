/*
 * Cuts the raw bytes at line feeds and decodes each line on its own, so a bad byte in one name
 * does not spoil the others.
 */
#include "filelistparse.h"

#include <QStringDecoder>

QList<TFileListLine> ParseFileList(const QByteArray &data) {
    QList<TFileListLine> out;
    qsizetype start = 0;
    int number = 0;
    while (start < data.size()) {
        // The last line may lack a line feed; it then runs to the end of the data.
        qsizetype end = data.indexOf('\n', start);
        if (end < 0)
            end = data.size();
        QByteArray raw = data.mid(start, end - start);
        start = end + 1;
        // Counted before blank lines are skipped: "a", an empty line and "b" give the numbers 1
        // and 3.
        ++number;
        if (raw.endsWith('\r'))
            raw.chop(1);
        if (raw.trimmed().isEmpty())
            continue;
        TFileListLine line;
        line.Line = number;
        // The flag keeps a byte order mark as U+FEFF, so one on a later line stays part of that
        // name.
        auto decoder =
            QStringDecoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                       QStringConverter::Flag::ConvertInitialBom);
        line.Path = decoder(raw);
        // A byte order mark at the start of the file is no part of the first name.
        if (number == 1 && line.Path.startsWith(QChar(0xFEFF)))
            line.Path.remove(0, 1);
        line.ValidText = !decoder.hasError() && !raw.contains('\0');
        if (line.Path.trimmed().isEmpty())
            continue;
        out.append(line);
    }
    return out;
}
