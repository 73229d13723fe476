// The argument splitter: what it accepts, quoted again, splits into the same
// arguments; nothing outside double quotes joins two arguments.
#include "fuzzsupport.h"

#include "external/commandline.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString text = FuzzText(data, size);
    QStringList args;
    QString error;
    const bool ok = SplitCommandLine(text, &args, &error);
    FUZZ_CHECK(ok == error.isEmpty());
    if (!ok)
        return 0;
    QStringList quoted;
    for (const QString &arg : args) {
        FUZZ_CHECK(IsQuotablePath(arg));
        quoted << Quoted(arg);
    }
    QStringList again;
    FUZZ_CHECK(SplitCommandLine(QLatin1Char(' ') + quoted.join(QLatin1Char(' ')), &again));
    FUZZ_CHECK(again == args);
    // Without any quote, the arguments are exactly the blank-separated words.
    if (!text.contains(QLatin1Char('"'))) {
        QString spaced = text;
        for (QChar &c : spaced)
            if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
                c = QLatin1Char(' ');
        FUZZ_CHECK(args == spaced.split(QLatin1Char(' '), Qt::SkipEmptyParts));
    }
    return 0;
}
