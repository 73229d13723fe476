#include "namelength.h"

namespace {

// UTF-8 bytes of the code point starting at Text[i]; Step is set to its UTF-16 units.
qsizetype Utf8Bytes(const QString &Text, qsizetype i, qsizetype &Step) {
    const char16_t c = Text.at(i).unicode();
    Step = 1;
    if (c < 0x80)
        return 1;
    if (c < 0x800)
        return 2;
    if (QChar::isHighSurrogate(c) && i + 1 < Text.size() && Text.at(i + 1).isLowSurrogate()) {
        Step = 2;
        return 4;
    }
    // A lone surrogate is written as the 3-byte replacement character.
    return 3;
}

} // namespace

QString CutToUtf8Bytes(const QString &Text, qsizetype MaxBytes) {
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < Text.size();) {
        qsizetype step = 1;
        const qsizetype n = Utf8Bytes(Text, i, step);
        if (bytes + n > MaxBytes)
            return Text.left(i);
        bytes += n;
        i += step;
    }
    return Text;
}

QString CutBaseName(const QString &Base, qsizetype MaxBytes) {
    const QString cut = CutToUtf8Bytes(Base, MaxBytes);
    if (cut.size() == Base.size())
        return Base;
    qsizetype end = cut.size();
    while (end > 0 && (cut.at(end - 1).isSpace() || cut.at(end - 1) == QLatin1Char('.')))
        --end;
    return end > 0 ? cut.left(end) : cut;
}
