// The branding file: descrambling stored text, and plain text surviving the way
// through the writer and back.
#include "fuzzsupport.h"

#include "app/branding.h"
#include "settings/inifile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // As stored: the reader takes the bytes as Latin-1.
    const QString stored =
        QString::fromLatin1(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    bool ok = true;
    int badLine = 0;
    const QString plain = TBranding::DescrambleText(stored, &ok, &badLine);
    FUZZ_CHECK(ok == (badLine == 0));
    if (ok) {
        TBranding branding;
        branding.LoadFromIni(TIniFile::FromText(plain));
        (void)branding.HighlightRunButtons();
    }

    // As plain text: scrambled by the writer, read back unchanged.
    const QString text = FuzzText(data, size);
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QString &line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    bool back = false;
    const QString scrambled = TBranding::ScrambleText(text);
    FUZZ_CHECK(TBranding::DescrambleText(scrambled, &back) == lines.join(QLatin1Char('\n')));
    FUZZ_CHECK(back);
    for (QChar c : scrambled)
        FUZZ_CHECK(c == QLatin1Char('\n') || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                   (c >= QLatin1Char('A') && c <= QLatin1Char('F')));
    return 0;
}
