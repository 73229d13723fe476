// MPlayer's output as the slave-mode player reads it: status lines with the playback
// position and the font cache notices.
#include "fuzzsupport.h"

#include "player/playerparse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // Status lines come ended by a carriage return as often as by a line feed.
    QString text = FuzzText(data, size);
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        int seconds = -1;
        const TPlayerLineKind kind = ParsePlayerLine(line, &seconds);
        const bool scanning = line.startsWith(QLatin1String("Scanning dir")) ||
                              line.startsWith(QLatin1String("Scanning file"));
        FUZZ_CHECK((kind == TPlayerLineKind::FontCache) == scanning);
        if (kind == TPlayerLineKind::Position)
            FUZZ_CHECK(seconds >= 0);
        else
            FUZZ_CHECK(seconds == -1); // other lines leave the position alone
        FUZZ_CHECK(ParsePlayerLine(line, nullptr) == kind);
    }
    return 0;
}
