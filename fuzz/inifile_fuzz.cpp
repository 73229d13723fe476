// INI text: reading every value, writing values, and the written text reading back
// the same.
#include "fuzzsupport.h"

#include "settings/inifile.h"

namespace {

// Everything a reader can see of an INI text.
QStringList Snapshot(const TIniFile &ini) {
    QStringList seen;
    for (const QString &section : ini.ReadSections()) {
        seen << QLatin1Char('[') + section + QLatin1Char(']');
        for (const QString &key : ini.ReadSection(section)) {
            FUZZ_CHECK(ini.ValueExists(section, key));
            seen << key + QLatin1Char('=') + ini.ReadString(section, key, QStringLiteral("?")) +
                        QLatin1Char('|') + QString::number(ini.ReadInteger(section, key, -7));
        }
    }
    return seen;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString text = FuzzText(data, size);
    TIniFile ini = TIniFile::FromText(text);
    const QStringList before = Snapshot(ini);
    FUZZ_CHECK(Snapshot(TIniFile::FromText(ini.Text())) == before);

    // Writes named by the input's own lines: each write is read back at once, and
    // the saved text reads back the same as the copy in memory.
    const QStringList lines = text.split(QLatin1Char('\n'));
    const int n = static_cast<int>(lines.size());
    for (int i = 0; i < n && i < 6; ++i) {
        const QString &section = lines[i];
        const QString &key = lines[(i + 1) % n];
        const QString &value = lines[(i + 2) % n];
        ini.WriteString(section, key, value);
        if (ini.ValueExists(section, key)) {
            const int number = static_cast<int>(value.size() * 7919 - i * 104729);
            ini.WriteInteger(section, key, number);
            FUZZ_CHECK(ini.ReadInteger(section, key, 0) == number);
            ini.WriteString(section, key, value);
        }
        const TIniFile again = TIniFile::FromText(ini.Text());
        FUZZ_CHECK(again.ValueExists(section, key) == ini.ValueExists(section, key));
        FUZZ_CHECK(again.ReadString(section, key, QStringLiteral("?")) ==
                   ini.ReadString(section, key, QStringLiteral("?")));
    }
    FUZZ_CHECK(Snapshot(TIniFile::FromText(ini.Text())) == Snapshot(ini));

    // The number reader accepts exactly what it can give back.
    for (const QString &line : lines.mid(0, 4)) {
        bool ok = false;
        const int v = TIniFile::ParseInteger(line, 12345, &ok);
        if (ok && !line.trimmed().startsWith(QLatin1String("0x"), Qt::CaseInsensitive) &&
            !line.trimmed().startsWith(QLatin1String("-0x"), Qt::CaseInsensitive) &&
            !line.trimmed().startsWith(QLatin1String("+0x"), Qt::CaseInsensitive))
            FUZZ_CHECK(TIniFile::ParseInteger(QString::number(v), 0) == v);
        if (!ok)
            FUZZ_CHECK(v == 12345);
    }
    return 0;
}
