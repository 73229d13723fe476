// Start-up and profiles with damaged files: the program starts with what can be
// read, says so in the main log, and keeps the damaged file beside the new one.
#include "app/appframe.h"
#include "app/toolpaths.h"
#include "app/services.h"
#include "encode/profiles.h"
#include "fakeinstall.h"
#include "logs/logs.h"
#include "settings/inifile.h"
#include "settings/settings.h"
#include "testutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using testutil::ScopedServices;
using testutil::ScopedUserFolders;

namespace {

struct InstallOverride {
    explicit InstallOverride(const QString &dir) { TToolPaths::SetInstallDirOverride(dir); }
    ~InstallOverride() { TToolPaths::SetInstallDirOverride(QString()); }
};

void WriteBytes(const QString &path, const QByteArray &data) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(data);
}

QByteArray ReadBytes(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList LogLinesWith(const QString &part) {
    QStringList found;
    for (const QString &line : Services::logs().MainLog)
        if (line.contains(part))
            found << line;
    return found;
}

TEST(DamagedFiles, StartWithADamagedSettingsFile) {
    ScopedUserFolders folders;
    ScopedServices services;
    FakeInstall install;
    InstallOverride over(install.path());
    TAppFrame core(QStringLiteral("VantriTest"));
    // Binary garbage in the middle, a huge line and a file cut short.
    const QByteArray damaged = "[Options]\nVEncoder=4\n" + QByteArray(70000, 'A') +
                               "\n\x01\x02\xff\xfe\n[options]\ndownloadcount=3\nplaysound=0\nLang";
    WriteBytes(core.Folders().InfoDat(), damaged);
    const int logFrom = Services::logs().MainLog.size();

    EXPECT_TRUE(core.Startup());
    const QStringList lines = LogLinesWith(QStringLiteral("is damaged"));
    ASSERT_EQ(lines.size(), 1) << Services::logs().MainLog.mid(logFrom).join('\n').toStdString();
    EXPECT_TRUE(lines[0].contains(core.Folders().InfoDat() +
                                  " is damaged (line 3 is 70000 bytes long): it was kept as " +
                                  core.Folders().InfoDat() + ".damaged"))
        << lines[0].toStdString();
    EXPECT_EQ(ReadBytes(core.Folders().InfoDat() + ".damaged"), damaged);
    EXPECT_TRUE(services.ui.messages.isEmpty());

    // What could be read is in force; the rest has its default.
    TSettings settings;
    settings.LoadSettingsFile(core.Folders().InfoDat());
    EXPECT_EQ(settings.downloadcount, 3);
    EXPECT_FALSE(settings.playsound);
    EXPECT_EQ(settings.LangID, 0);
    EXPECT_EQ(TIniFile(core.Folders().InfoDat()).ReadInteger("Options", "VEncoder", 0), 4);

    // The next start finds a sound file and says nothing more.
    TAppFrame again(QStringLiteral("VantriTest"));
    EXPECT_TRUE(again.Startup());
    EXPECT_EQ(LogLinesWith(QStringLiteral("is damaged")).size(), 1);
    EXPECT_FALSE(QFileInfo::exists(core.Folders().InfoDat() + ".damaged-2"));
}

TEST(DamagedFiles, ADamagedProfileAppliesWhatCanBeRead) {
    ScopedServices services;
    QTemporaryDir install, user;
    QDir().mkpath(install.filePath("Profiles"));
    TProfiles profiles(install.path(), user.path());
    const QString path = profiles.PathOf("[User] Phone");
    const QByteArray damaged = "[Main]\nVCodec=4\nVBitrate=2000\n\x1b[31mjunk\x1b[0m\nACodec=99\n"
                               "Width=640\nHeight=48";
    WriteBytes(path, damaged);

    ConversionOptions options;
    ASSERT_TRUE(profiles.ApplyProfile("[User] Phone", options));
    EXPECT_EQ(options.VideoCodec, 4);
    EXPECT_EQ(options.VideoBitrate, "2000");
    EXPECT_EQ(options.Width, "640");
    EXPECT_EQ(options.Height, "48");  // a last line without its line feed still counts
    EXPECT_EQ(options.AudioCodec, 1); // out of range: the default
    EXPECT_EQ(ReadBytes(path + ".damaged"), damaged);
    const QStringList lines = LogLinesWith(QStringLiteral("Profile file"));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains(path + " is damaged")) << lines[0].toStdString();
    // The damaged copy is no profile of the list.
    QStringList names;
    ASSERT_TRUE(profiles.LoadProfiles(names));
    EXPECT_EQ(names, QStringList{"[User] Phone"});
}

} // namespace
