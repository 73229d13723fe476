// Start-up of the application state: folders, tool checks and their messages,
// the command line, the first-show and closing sequences.
#include "app/appcore.h"
#include "app/services.h"
#include "external/mediainfo.h"
#include "fakeinstall.h"
#include "logs/logs.h"
#include "testutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <gtest/gtest.h>

using testutil::ScopedServices;
using testutil::ScopedUserFolders;

namespace {

const QString kTitle = QStringLiteral("VantriTest");

struct InstallOverride {
    explicit InstallOverride(const QString &dir) { TAppCore::setInstallDirOverride(dir); }
    ~InstallOverride() { TAppCore::setInstallDirOverride(QString()); }
};

QStringList texts(const QList<testutil::ScriptedUi::Message> &list) {
    QStringList out;
    for (const auto &m : list)
        out << m.caption + QStringLiteral(": ") + m.text;
    return out;
}

void writeFile(const QString &path, const QByteArray &data = "x") {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(data);
}

} // namespace

TEST(StartupTest, FoldersFollowTheUserFoldersAndTheTitle) {
    ScopedUserFolders folders;
    ScopedServices services;
    FakeInstall install;
    InstallOverride over(install.path());

    TAppCore core(kTitle);
    const QString root = folders.root();
    EXPECT_EQ(core.FAppDataFolder, root + "/home/.local/share/VantriTest/");
    EXPECT_EQ(core.FMyDocFolder, root + "/home/Documents/VantriTest/");
    EXPECT_EQ(core.FTempFolder, root + "/tmp/VantriTest/");
    EXPECT_EQ(core.FLogFolder, root + "/home/.local/share/VantriTest/logs/");
    EXPECT_EQ(core.FMEncoder64Path, core.FMencoderPath);
    EXPECT_EQ(core.FMpeCreatorPath, install.path() + "/mp4creator");

    // A complete installation starts without a word and makes every folder.
    EXPECT_TRUE(core.Startup());
    EXPECT_FALSE(core.QuitRequested());
    EXPECT_TRUE(services.ui.messages.isEmpty())
        << texts(services.ui.messages).join('\n').toStdString();
    for (const QString &dir : {core.FAppDataFolder, core.FMyDocFolder, core.FTempFolder,
                               core.FLogFolder, core.ScriptFolder()})
        EXPECT_TRUE(QFileInfo(dir).isDir()) << dir.toStdString();
    EXPECT_TRUE(TMediaInfoLib::isLoaded());
}

TEST(StartupTest, DataHomeDefaultsToLocalShareWhenUnset) {
    ScopedUserFolders folders;
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qunsetenv("XDG_DATA_HOME");
    TAppCore core(kTitle);
    qputenv("XDG_DATA_HOME", saved);
    EXPECT_EQ(core.FAppDataFolder, folders.root() + "/home/.local/share/VantriTest/");
}

TEST(StartupTest, AnEmptyOrOddTitleNeverPointsTheFoldersAtSharedPlaces) {
    // With an empty title the folders would be the data home, the documents folder
    // and the system temporary folder themselves, and the clean-up would delete other
    // programs' logs and pictures there.
    ScopedUserFolders folders;
    const QList<QPair<QString, QString>> cases = {
        {"", "Vantri"}, {"..", "Vantri"}, {"A/B", "A_B"}, {"My Tool", "My Tool"}};
    for (const auto &[title, name] : cases) {
        SCOPED_TRACE(title.toStdString());
        TAppCore core(title);
        EXPECT_EQ(core.FAppDataFolder, folders.root() + "/home/.local/share/" + name + "/");
        EXPECT_EQ(core.FTempFolder, folders.root() + "/tmp/" + name + "/");
        EXPECT_EQ(core.FMyDocFolder, folders.root() + "/home/Documents/" + name + "/");
    }
}

TEST(StartupTest, TwoMissingToolsGiveTwoFatalErrorsInOrderThenTheEnd) {
    ScopedUserFolders folders;
    ScopedServices services;
    FakeInstall install({QStringLiteral("MEncoder/mencoder"), QStringLiteral("FFmpeg/ffmpeg")});
    InstallOverride over(install.path());

    TAppCore core(kTitle);
    EXPECT_FALSE(core.Startup());
    EXPECT_TRUE(core.QuitRequested());
    EXPECT_EQ(texts(services.ui.messages), QStringList({"Fatal Error: Cannot find Mencoder!",
                                                        "Fatal Error: Cannot find FFMpeg!"}));
    EXPECT_EQ(services.ui.messages.value(0).kind, TMsgKind::Error);
    // The later steps still ran.
    EXPECT_TRUE(QFileInfo(core.ScriptFolder()).isDir());
    EXPECT_TRUE(QFileInfo(core.FMyDocFolder).isDir());
}

TEST(StartupTest, EachMissingToolHasItsOwnMessage) {
    const QList<QPair<QString, QString>> cases = {
        {"MEncoder/mencoder", "Cannot find Mencoder!"},
        {"MEncoder/mplayer", "Cannot find Mplayer!"},
        {"FFmpeg/ffmpeg", "Cannot find FFMpeg!"},
        {"MP4Box", "Cannot find Mp4Box!"},
        {"youtube-dl/youtube-dl", "Cannot find youtube-dl!"},
        {"renametool", "Cannot find renametool!"},
        {"dvdrenametool", "Cannot find dvdrenametool!"},
        {"convert", "Cannot find convert!"},
    };
    for (const auto &[rel, message] : cases) {
        SCOPED_TRACE(rel.toStdString());
        ScopedUserFolders folders;
        ScopedServices services;
        FakeInstall install({rel});
        InstallOverride over(install.path());
        TAppCore core(kTitle);
        EXPECT_FALSE(core.Startup());
        EXPECT_EQ(texts(services.ui.messages), QStringList{"Fatal Error: " + message});
    }
}

TEST(StartupTest, AToolFolderInPlaceOfTheToolCountsAsMissing) {
    ScopedUserFolders folders;
    ScopedServices services;
    FakeInstall install({QStringLiteral("MP4Box")});
    QDir().mkpath(install.path() + "/MP4Box");
    InstallOverride over(install.path());
    TAppCore core(kTitle);
    EXPECT_FALSE(core.Startup());
    EXPECT_EQ(texts(services.ui.messages), QStringList{"Fatal Error: Cannot find Mp4Box!"});
}

TEST(StartupTest, FolderThatCannotBeMadeIsFatalAndTheScriptFolderOnlyAnError) {
    ScopedUserFolders folders;
    ScopedServices services;
    FakeInstall install;
    InstallOverride over(install.path());
    // The data home is a file: neither the data folder nor its script folder can exist.
    const QString dataHome = folders.root() + "/datahome-file";
    writeFile(dataHome);
    qputenv("XDG_DATA_HOME", dataHome.toUtf8());

    TAppCore core(kTitle);
    EXPECT_FALSE(core.Startup());
    EXPECT_EQ(texts(services.ui.messages),
              QStringList({"Fatal Error: Creating application data folder failed!",
                           "Error: Creating script folder failed!"}));
    // The other folders were made all the same.
    EXPECT_TRUE(QFileInfo(core.FTempFolder).isDir());
    EXPECT_TRUE(QFileInfo(core.FMyDocFolder).isDir());
}

TEST(StartupTest, MissingDocumentsFolderIsMadeWithItsParent) {
    ScopedUserFolders folders;
    ScopedServices services;
    FakeInstall install;
    InstallOverride over(install.path());
    const QString docs = folders.root() + "/not/yet/Documents";
    qputenv("XDG_DOCUMENTS_DIR", docs.toUtf8());
    TAppCore core(kTitle);
    EXPECT_TRUE(core.Startup());
    EXPECT_EQ(core.FMyDocFolder, docs + "/VantriTest/");
    EXPECT_TRUE(QFileInfo(core.FMyDocFolder).isDir());
}

TEST(StartupTest, StartupClearsTheTempFilesOfTheDataFolder) {
    ScopedUserFolders folders;
    ScopedServices services;
    FakeInstall install;
    InstallOverride over(install.path());
    TAppCore core(kTitle);
    writeFile(core.FAppDataFolder + "x264_2pass.log.mbtree");
    writeFile(core.FAppDataFolder + "info.dat");
    EXPECT_TRUE(core.Startup());
    EXPECT_FALSE(QFileInfo::exists(core.FAppDataFolder + "x264_2pass.log.mbtree"));
    EXPECT_TRUE(QFileInfo::exists(core.FAppDataFolder + "info.dat"));
}

TEST(StartupTest, ScriptFolderCommandMakesAndOpensTheFolder) {
    ScopedUserFolders folders;
    ScopedServices services;
    TAppCore core(kTitle);
    core.OpenScriptFolder();
    EXPECT_TRUE(QFileInfo(core.ScriptFolder()).isDir());
    EXPECT_EQ(services.desktop.opened, QStringList{core.ScriptFolder()});
    EXPECT_TRUE(services.ui.messages.isEmpty());

    // Where it cannot exist: an error and nothing opened.
    const QString dataHome = folders.root() + "/datahome-file";
    writeFile(dataHome);
    qputenv("XDG_DATA_HOME", dataHome.toUtf8());
    TAppCore blocked(kTitle);
    services.desktop.opened.clear();
    blocked.OpenScriptFolder();
    EXPECT_EQ(texts(services.ui.messages),
              QStringList{"Error: Cannot find or create script folder!"});
    EXPECT_TRUE(services.desktop.opened.isEmpty());
}

// ------------------------------------------------------------------ command line

TEST(CommandLineTest, ListFileAndRunAsap) {
    ScopedUserFolders folders;
    ScopedServices services;
    const QString listUpper = folders.root() + "/list.TXT";
    const QString listLower = folders.root() + "/list.txt";
    const QString media = folders.root() + "/clip.mp4";
    const QString folderTxt = folders.root() + "/folder.txt";
    writeFile(listUpper, "a.mp4\n");
    writeFile(listLower, "a.mp4\n");
    writeFile(media);
    QDir().mkpath(folderTxt);

    struct Case {
        QStringList args;
        QString listAdded; // empty: none
        bool started;
    };
    const QList<Case> cases = {
        {{"vantri"}, {}, false},
        {{"vantri", listUpper}, listUpper, false},
        {{"vantri", listLower, "runasap"}, listLower, true},
        {{"vantri", media}, {}, false},
        {{"vantri", folders.root() + "/missing.txt"}, {}, false},
        {{"vantri", folderTxt}, {}, false},
        {{"vantri", media, "RunAsap"}, {}, true},
        {{"vantri", "", "RUNASAP"}, {}, true},
        {{"vantri", listLower, "runasap2"}, listLower, false},
        {{"vantri", "runasap"}, {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        TAppCore core(kTitle);
        QSignalSpy lists(&core, &TAppCore::addFileListFileRequested);
        QSignalSpy starts(&core, &TAppCore::startConversionRequested);
        core.HandleCommandLine(c.args);
        if (c.listAdded.isEmpty()) {
            EXPECT_EQ(lists.count(), 0);
        } else {
            ASSERT_EQ(lists.count(), 1);
            EXPECT_EQ(lists.at(0).at(0).toString(), c.listAdded);
        }
        EXPECT_EQ(starts.count(), c.started ? 1 : 0);
    }
}

// ------------------------------------------------------------- first show, close

TEST(SequenceTest, FirstShowRunsItsStepsInOrderAndWritesTheStartLines) {
    ScopedUserFolders folders;
    ScopedServices services;
    TAppCore core(kTitle);
    core.FVersion = QStringLiteral("7.1.2");
    QDir().mkpath(core.FTempFolder);
    writeFile(core.FTempFolder + "thumb1.jpg");
    const QString list = folders.root() + "/files.txt";
    writeFile(list, "x\n");

    QStringList steps;
    auto step = [&](const char *name) { return [&steps, name] { steps << name; }; };
    QObject::connect(&core, &TAppCore::loadProfilesRequested, step("profiles"));
    QObject::connect(&core, &TAppCore::loadMainChoicesRequested, step("choices"));
    QObject::connect(&core, &TAppCore::applyOptionControlsRequested, [&] {
        steps << (QFileInfo::exists(core.FTempFolder + "thumb1.jpg") ? "controls(thumbs left)"
                                                                     : "controls");
    });
    QObject::connect(&core, &TAppCore::addFileListFileRequested, step("list"));
    QObject::connect(&core, &TAppCore::startConversionRequested, step("start"));
    QObject::connect(&core, &TAppCore::refreshOptionSummaryRequested, step("summary"));

    Services::logs().MainLog.clear();
    core.RunFirstShowSequence({"vantri", list, "RunAsap"});
    EXPECT_EQ(steps, QStringList({"profiles", "choices", "controls", "list", "start", "summary"}));

    const QStringList log = Services::logs().MainLog;
    ASSERT_EQ(log.size(), 4);
    EXPECT_TRUE(log[0].endsWith("] Version: 7.1.2")) << log[0].toStdString();
    EXPECT_TRUE(log[1].contains("] OS: ")) << log[1].toStdString();
    EXPECT_FALSE(log[1].endsWith("OS: "));
    EXPECT_TRUE(log[2].contains("] CPU: ")) << log[2].toStdString();
    EXPECT_FALSE(log[2].endsWith("CPU: "));
    EXPECT_EQ(log[3], QString());
}

TEST(SequenceTest, CloseStopsSavesAndRemovesTemporaryFilesInOrder) {
    ScopedUserFolders folders;
    ScopedServices services;
    TAppCore core(kTitle);
    QDir().mkpath(core.FLogFolder);
    QDir().mkpath(core.FTempFolder);
    writeFile(core.FAppDataFolder + "stray.log");
    writeFile(core.FAppDataFolder + "run.tmp");
    writeFile(core.FAppDataFolder + "info.dat");
    writeFile(core.FTempFolder + "thumb.jpg");
    writeFile(core.FTempFolder + "dvdogg.txt");
    const QString tempFile = core.FTempFolder + "names.txt";
    writeFile(tempFile);
    core.FTempFilesToDelete << tempFile;

    QStringList steps;
    auto step = [&](const char *name) { return [&steps, name] { steps << name; }; };
    QObject::connect(&core, &TAppCore::closeQueryRequested, step("query"));
    QObject::connect(&core, &TAppCore::saveVolumeRequested, step("volume"));
    QObject::connect(&core, &TAppCore::stopMiniPlayerRequested, step("player"));
    QObject::connect(&core, &TAppCore::stopOtherProcessesRequested, step("processes"));
    QObject::connect(&core, &TAppCore::freeDownloadsRequested, step("downloads"));
    QObject::connect(&core, &TAppCore::saveEncoderLogsRequested, [&] {
        // Stray logs and thumbnails are gone before the encoder logs are saved,
        // the temp files of the run not yet.
        steps << QStringLiteral("encoderlogs stray=%1 thumb=%2 temp=%3")
                     .arg(QFileInfo::exists(core.FAppDataFolder + "stray.log"))
                     .arg(QFileInfo::exists(core.FTempFolder + "thumb.jpg"))
                     .arg(QFileInfo::exists(tempFile));
    });
    QObject::connect(&core, &TAppCore::saveMainChoicesRequested, [&] {
        steps << QStringLiteral("choices temp=%1").arg(QFileInfo::exists(tempFile));
    });

    core.RunCloseSequence();
    EXPECT_EQ(steps, QStringList({"query", "volume", "player", "processes", "downloads",
                                  "encoderlogs stray=0 thumb=0 temp=1", "choices temp=0"}));
    EXPECT_FALSE(QFileInfo::exists(core.FAppDataFolder + "run.tmp"));
    EXPECT_TRUE(QFileInfo::exists(core.FAppDataFolder + "info.dat"));
    // dvdogg.txt was the last file: the emptied temp folder is gone too.
    EXPECT_FALSE(QFileInfo::exists(core.FTempFolder));
}

TEST(SequenceTest, CloseKeepsATempFolderThatStillHoldsFiles) {
    ScopedUserFolders folders;
    ScopedServices services;
    TAppCore core(kTitle);
    writeFile(core.FTempFolder + "other-window.txt");
    core.RunCloseSequence();
    EXPECT_TRUE(QFileInfo::exists(core.FTempFolder + "other-window.txt"));
}
