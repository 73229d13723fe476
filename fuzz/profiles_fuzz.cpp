// Profiles: a profile file read and applied to the options, the search box's
// wildcard match, and names turned into paths.
#include "fuzzsupport.h"

#include "encode/profiles.h"
#include "settings/damagedfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/vantri-fuzz-XXXXXX"));
    static const TProfiles profiles(dir.path() + QStringLiteral("/install"),
                                    dir.path() + QStringLiteral("/user"));
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QString path = dir.path() + QStringLiteral("/p.pdo");
    {
        QFile file(path);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    TProfileValues values;
    FUZZ_CHECK(TProfiles::ReadProfile(path, values));
    ConversionOptions options;
    TProfiles::ApplyValues(values, options);
    // What a profile puts into the size edits is a plain number.
    FUZZ_CHECK(!options.Width.isEmpty() && !options.Height.isEmpty());
    // A damaged file was set aside and replaced by its readable part.
    FUZZ_CHECK(!CheckIniBytes([&] {
                    QFile file(path);
                    FUZZ_CHECK(file.open(QIODevice::ReadOnly));
                    return file.readAll();
                }())
                    .Damaged);
    for (const QString &aside : QDir(dir.path()).entryList({QStringLiteral("p.pdo.damaged*")}))
        QFile::remove(dir.path() + QLatin1Char('/') + aside);

    const QStringList lines = FuzzText(data, size).split(QLatin1Char('\n'));
    for (const QString &name : lines.mid(0, 4)) {
        const QString file = profiles.PathOf(name);
        if (file.isEmpty())
            continue;
        // A profile's file lies directly in one of the two folders.
        const QString folder = QFileInfo(file).absolutePath();
        FUZZ_CHECK(QDir::cleanPath(file) == file);
        FUZZ_CHECK(folder == QDir::cleanPath(profiles.ProfilesFolder()) ||
                   folder == QDir::cleanPath(profiles.UserFolder()));
        (void)TProfiles::IsValidProfileName(name);
    }
    if (lines.size() >= 2) {
        const QString &mask = lines[0];
        const QString &name = lines[1];
        if (TProfiles::WildcardMatch(mask, name) && !mask.contains(QLatin1Char('*')) &&
            !mask.contains(QLatin1Char('?')))
            FUZZ_CHECK(mask.compare(name, Qt::CaseInsensitive) == 0);
        FUZZ_CHECK(TProfiles::WildcardMatch(QStringLiteral("*"), name));
        const int found = TProfiles::FindProfile(lines.mid(1), mask);
        FUZZ_CHECK(found >= -1 && found < lines.size() - 1);
    }
    return 0;
}
