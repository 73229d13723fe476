// ImageMagick's -monitor lines, as the Video to GIF tool follows its assembly step.
#include "fuzzsupport.h"

#include "tools/gifcommands.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    QString text = FuzzText(data, size);
    // Makes a carriage return end a line too. A CR LF pair therefore adds an empty line, which is
    // parsed like the others.
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const TMonitorProgress p = ParseImageMagickMonitor(line);
        if (!p.Valid) {
            // A line that is not progress must leave Stage empty; its other fields are not
            // checked.
            FUZZ_CHECK(p.Stage.isEmpty());
            continue;
        }
        FUZZ_CHECK(!p.Stage.isEmpty());
        FUZZ_CHECK(!p.Stage.contains(QLatin1Char('/')) && !p.Stage.contains(QLatin1Char('[')));
        FUZZ_CHECK(p.Percent >= 0 && p.Percent <= 100);
        FUZZ_CHECK(p.Done >= 0 && p.Total >= 0);
        // Target has to be text found in the line itself; an empty one passes.
        FUZZ_CHECK(line.contains(p.Target));
    }
    return 0;
}
