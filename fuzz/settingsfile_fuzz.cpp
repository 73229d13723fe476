// info.dat as the program finds it at start: set aside when damaged, then read by
// the Settings window and the Codec Options window. Whatever the file holds, every
// value read is one the program can use.
#include "fuzzsupport.h"

#include "encode/conversionoptions.h"
#include "encode/optionstore.h"
#include "settings/damagedfile.h"
#include "settings/inifile.h"
#include "settings/settings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/vantri-fuzz-XXXXXX"));
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QString path = dir.path() + QStringLiteral("/info.dat");
    {
        QFile file(path);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    const TIniDamage damage = CheckIniBytes(bytes);
    const QString note = SetAsideDamagedIni(path, QStringLiteral("Settings file"));
    FUZZ_CHECK(note.isEmpty() == !damage.Damaged);
    if (damage.Damaged) {
        // The damaged file is kept whole beside the new one.
        QFile aside(path + QStringLiteral(".damaged"));
        FUZZ_CHECK(aside.open(QIODevice::ReadOnly));
        FUZZ_CHECK(aside.readAll() == bytes);
        aside.remove();
        // What took its place is sound and reads as the readable part.
        QFile now(path);
        FUZZ_CHECK(now.open(QIODevice::ReadOnly));
        FUZZ_CHECK(!CheckIniBytes(now.readAll()).Damaged);
    }

    TSettings settings;
    settings.LoadSettingsFile(path);
    FUZZ_CHECK(settings.LangID >= 0 && settings.LangID < TSettings::LangIdItems().size());
    FUZZ_CHECK(settings.Autoscale >= 0 && settings.Autoscale < 4);
    FUZZ_CHECK(settings.ProcessNumber >= 0 && settings.ProcessNumber < 16);
    FUZZ_CHECK(settings.SubPos >= 0 && settings.SubPos <= 100);
    FUZZ_CHECK(settings.downloadcount >= 1 && settings.downloadcount <= 8);
    FUZZ_CHECK(settings.FontIndex >= 0);
    FUZZ_CHECK(TSettings::IsValidScale(settings.DefScale));

    ConversionOptions options;
    OptionStore::LoadCodecOptions(TIniFile(path), options);
    FUZZ_CHECK(OptionStore::IsPlainNumber(options.Width));
    FUZZ_CHECK(OptionStore::IsPlainNumber(options.Height));
    return 0;
}
