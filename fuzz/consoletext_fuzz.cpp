// Console text: a tool's output turned into lines. The first byte sets how the rest
// is cut into chunks; cutting it differently must not change the lines.
#include "fuzzsupport.h"

#include "external/consoletext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    const size_t chunk = 1 + data[0] % 17;
    const QString text = FuzzText(data + 1, size - 1);

    TConsoleText whole;
    QStringList delivered = whole.feed(text);
    delivered += whole.finish();

    TConsoleText pieces;
    QStringList deliveredPieces;
    for (qsizetype at = 0; at < text.size(); at += static_cast<qsizetype>(chunk))
        deliveredPieces += pieces.feed(QStringView(text).mid(at, static_cast<qsizetype>(chunk)));
    deliveredPieces += pieces.finish();

    FUZZ_CHECK(whole.lines() == pieces.lines());
    FUZZ_CHECK(delivered.size() <= deliveredPieces.size());
    for (const QString &line : pieces.lines()) {
        FUZZ_CHECK(!line.contains(QLatin1Char('\n')));
        FUZZ_CHECK(!line.contains(QLatin1Char('\r')));
        FUZZ_CHECK(!line.contains(QLatin1Char('\t')));
        FUZZ_CHECK(!line.contains(QChar(0)));
    }
    // Every kept line was delivered as it is kept.
    for (const QString &line : whole.lines())
        FUZZ_CHECK(delivered.contains(line));
    pieces.clear();
    FUZZ_CHECK(pieces.lines().isEmpty());
    (void)pieces.feed(text);
    return 0;
}
