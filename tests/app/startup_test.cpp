// Start-up of the application state: folders, tool checks and their messages,
// the command line, the first-show and closing sequences.
#include "app/services.h"
#include "external/mediainfo.h"
#include "fakeinstall.h"
#include "logs/logs.h"
#include "testapp.h"
#include "testutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <gtest/gtest.h>

using testutil::ScopedServices;
using testutil::ScopedUserFolders;

namespace {

// Startup names the application's own folder after this title in the data home, the documents
// folder and the temporary folder. The expected paths below spell out "VantriTest", so a change
// here has to be made there too.
const QString kTitle = QStringLiteral("VantriTest");

// Points the tool lookup at a test folder for one scope. The destructor clears the override even
// when an ASSERT leaves the test early, so the next test does not inherit it. No earlier override
// is remembered, so use one per scope.
struct InstallOverride {
    explicit InstallOverride(const QString &dir) { TToolPaths::SetInstallDirOverride(dir); }
    ~InstallOverride() { TToolPaths::SetInstallDirOverride(QString()); }
};

// Joins caption and text of each message, so one list comparison checks wording, number and order
// together: caption "Error" and text "Creating script folder failed!" give "Error: Creating script
// folder failed!". The message kind is not part of it and needs its own check.
QStringList texts(const QList<testutil::ScriptedUi::Message> &list) {
    QStringList out;
    for (const auto &m : list)
        out << m.caption + QStringLiteral(": ") + m.text;
    return out;
}

// Makes the parent folders first, so a test can name a nested path directly. A failed ASSERT
// returns from this helper only: the failure is recorded, but the calling test goes on.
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
    // Declared before the application object and after the fake installation. Locals are destroyed
    // in reverse order, so the override outlives core and is cleared before install goes.
    InstallOverride over(install.path());

    TTestApp core(kTitle);
    const QString root = folders.root();
    EXPECT_EQ(core.frame.Folders().AppData, root + "/home/.local/share/VantriTest/");
    EXPECT_EQ(core.frame.Folders().MyDoc, root + "/home/Documents/VantriTest/");
    EXPECT_EQ(core.frame.Folders().TempRoot, root + "/tmp/VantriTest/");
    // The process id keeps running instances with the same title apart: process 4321 would get
    // /tmp/VantriTest/instance-4321/ below the root. The closing slash matters, as tests append
    // file names without adding one.
    EXPECT_EQ(core.frame.Folders().Temp, root + "/tmp/VantriTest/instance-" +
                                             QString::number(QCoreApplication::applicationPid()) +
                                             "/");
    EXPECT_EQ(core.frame.Folders().Log, root + "/home/.local/share/VantriTest/logs/");
    EXPECT_EQ(core.frame.Tools().MEncoder64, core.frame.Tools().Mencoder);
    EXPECT_EQ(core.frame.Tools().MpeCreator, install.path() + "/mp4creator");

    // A complete installation starts without a word and makes every folder.
    EXPECT_TRUE(core.frame.Startup());
    EXPECT_FALSE(core.frame.QuitRequested());
    EXPECT_TRUE(services.ui.messages.isEmpty())
        << texts(services.ui.messages).join('\n').toStdString();
    // TempRoot needs no entry of its own: Temp lies inside it and cannot exist without it.
    for (const QString &dir :
         {core.frame.Folders().AppData, core.frame.Folders().MyDoc, core.frame.Folders().Temp,
          core.frame.Folders().Log, core.frame.Folders().Script()})
        EXPECT_TRUE(QFileInfo(dir).isDir()) << dir.toStdString();
    EXPECT_TRUE(TMediaInfoLib::isLoaded());
}

TEST(StartupTest, DataHomeDefaultsToLocalShareWhenUnset) {
    ScopedUserFolders folders;
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    // With the variable unset, the path has to come from the home folder. The XDG default is
    // .local/share below it, so the result equals the one in the test above.
    qunsetenv("XDG_DATA_HOME");
    TTestApp core(kTitle);
    qputenv("XDG_DATA_HOME", saved);
    EXPECT_EQ(core.frame.Folders().AppData, folders.root() + "/home/.local/share/VantriTest/");
}

TEST(StartupTest, AnEmptyOrOddTitleNeverPointsTheFoldersAtSharedPlaces) {
    // With an empty title the folders would be the data home, the documents folder
    // and the system temporary folder themselves, and the clean-up would delete other
    // programs' logs and pictures there.
    ScopedUserFolders folders;
    // Each pair is a title and the folder name it must give. ".." would climb out of the data home
    // and falls back to "Vantri" like the empty title. The slash in "A/B" would make two nested
    // folders, so it becomes an underscore. A blank is harmless and stays.
    const QList<QPair<QString, QString>> cases = {
        {"", "Vantri"}, {"..", "Vantri"}, {"A/B", "A_B"}, {"My Tool", "My Tool"}};
    for (const auto &[title, name] : cases) {
        SCOPED_TRACE(title.toStdString());
        TTestApp core(title);
        EXPECT_EQ(core.frame.Folders().AppData,
                  folders.root() + "/home/.local/share/" + name + "/");
        EXPECT_EQ(core.frame.Folders().TempRoot, folders.root() + "/tmp/" + name + "/");
        // Only the beginning is compared, because the last part of Temp depends on the process id.
        EXPECT_TRUE(core.frame.Folders().Temp.startsWith(core.frame.Folders().TempRoot));
        EXPECT_EQ(core.frame.Folders().MyDoc, folders.root() + "/home/Documents/" + name + "/");
    }
}

TEST(StartupTest, TwoMissingToolsGiveTwoFatalErrorsInOrderThenTheEnd) {
    ScopedUserFolders folders;
    ScopedServices services;
    // The list names the tools to leave out, as paths relative to the installation folder. Two are
    // missing, to show that the check does not stop at the first.
    FakeInstall install({QStringLiteral("MEncoder/mencoder"), QStringLiteral("FFmpeg/ffmpeg")});
    InstallOverride over(install.path());

    TTestApp core(kTitle);
    EXPECT_FALSE(core.frame.Startup());
    EXPECT_TRUE(core.frame.QuitRequested());
    EXPECT_EQ(texts(services.ui.messages), QStringList({"Fatal Error: Cannot find Mencoder!",
                                                        "Fatal Error: Cannot find FFMpeg!"}));
    // value(0) gives a default message when the list is empty, so a failed comparison above does
    // not turn into a crash here.
    EXPECT_EQ(services.ui.messages.value(0).kind, TMsgKind::Error);
    // The later steps still ran.
    EXPECT_TRUE(QFileInfo(core.frame.Folders().Script()).isDir());
    EXPECT_TRUE(QFileInfo(core.frame.Folders().MyDoc).isDir());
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
    // Everything is built anew for each tool, so a message left from one round cannot count in the
    // next.
    for (const auto &[rel, message] : cases) {
        SCOPED_TRACE(rel.toStdString());
        ScopedUserFolders folders;
        ScopedServices services;
        FakeInstall install({rel});
        InstallOverride over(install.path());
        TTestApp core(kTitle);
        EXPECT_FALSE(core.frame.Startup());
        // The comparison is with a list of exactly one message, so a missing tool must not set off
        // a complaint about another one.
        EXPECT_EQ(texts(services.ui.messages), QStringList{"Fatal Error: " + message});
    }
}

TEST(StartupTest, AToolFolderInPlaceOfTheToolCountsAsMissing) {
    ScopedUserFolders folders;
    ScopedServices services;
    FakeInstall install({QStringLiteral("MP4Box")});
    // The tool was left out above, so its name is free for a folder. A plain test for existence
    // would accept this folder; the check has to ask for a file.
    QDir().mkpath(install.path() + "/MP4Box");
    InstallOverride over(install.path());
    TTestApp core(kTitle);
    EXPECT_FALSE(core.frame.Startup());
    EXPECT_EQ(texts(services.ui.messages), QStringList{"Fatal Error: Cannot find Mp4Box!"});
}

TEST(StartupTest, FolderThatCannotBeMadeIsFatalAndTheScriptFolderOnlyAnError) {
    ScopedUserFolders folders;
    ScopedServices services;
    FakeInstall install;
    InstallOverride over(install.path());
    // The data home is a file: neither the data folder nor its script folder can exist.
    const QString dataHome = folders.root() + "/datahome-file";
    // A file in the place of a parent folder blocks creation for every user. Taking away write
    // permission would not stop a test run as root.
    writeFile(dataHome);
    qputenv("XDG_DATA_HOME", dataHome.toUtf8());

    TTestApp core(kTitle);
    EXPECT_FALSE(core.frame.Startup());
    // Both folders fail for the same reason, but with different weight: the data folder comes
    // first and is fatal, its script folder gives a plain error.
    EXPECT_EQ(texts(services.ui.messages),
              QStringList({"Fatal Error: Creating application data folder failed!",
                           "Error: Creating script folder failed!"}));
    // The other folders were made all the same.
    EXPECT_TRUE(QFileInfo(core.frame.Folders().Temp).isDir());
    EXPECT_TRUE(QFileInfo(core.frame.Folders().MyDoc).isDir());
}

TEST(StartupTest, MissingDocumentsFolderIsMadeWithItsParent) {
    ScopedUserFolders folders;
    ScopedServices services;
    FakeInstall install;
    InstallOverride over(install.path());
    // None of the three levels exists yet, so the whole chain has to be made, not just the last
    // folder.
    const QString docs = folders.root() + "/not/yet/Documents";
    qputenv("XDG_DOCUMENTS_DIR", docs.toUtf8());
    TTestApp core(kTitle);
    EXPECT_TRUE(core.frame.Startup());
    EXPECT_EQ(core.frame.Folders().MyDoc, docs + "/VantriTest/");
    EXPECT_TRUE(QFileInfo(core.frame.Folders().MyDoc).isDir());
}

TEST(StartupTest, StartupClearsTheTempFilesOfTheDataFolder) {
    ScopedUserFolders folders;
    ScopedServices services;
    FakeInstall install;
    InstallOverride over(install.path());
    TTestApp core(kTitle);
    // Written before Startup, which must find the files already there; writeFile makes the data
    // folder for them. The second name shows that the clean-up picks files by name and does not
    // empty the folder.
    writeFile(core.frame.Folders().AppData + "x264_2pass.log.mbtree");
    writeFile(core.frame.Folders().AppData + "info.dat");
    EXPECT_TRUE(core.frame.Startup());
    EXPECT_FALSE(QFileInfo::exists(core.frame.Folders().AppData + "x264_2pass.log.mbtree"));
    EXPECT_TRUE(QFileInfo::exists(core.frame.Folders().AppData + "info.dat"));
}

TEST(StartupTest, ScriptFolderCommandMakesAndOpensTheFolder) {
    ScopedUserFolders folders;
    ScopedServices services;
    TTestApp core(kTitle);
    // Startup has not run here, so the command cannot rely on folders made by it.
    core.frame.OpenScriptFolder();
    EXPECT_TRUE(QFileInfo(core.frame.Folders().Script()).isDir());
    EXPECT_EQ(services.desktop.opened, QStringList{core.frame.Folders().Script()});
    EXPECT_TRUE(services.ui.messages.isEmpty());

    // Where it cannot exist: an error and nothing opened.
    const QString dataHome = folders.root() + "/datahome-file";
    writeFile(dataHome);
    qputenv("XDG_DATA_HOME", dataHome.toUtf8());
    // A second application object is built after the variable has changed, so that its data folder
    // lies below the plain file.
    TTestApp blocked(kTitle);
    // The first half left one entry here, which would hide whether the blocked command opened
    // something.
    services.desktop.opened.clear();
    blocked.frame.OpenScriptFolder();
    EXPECT_EQ(texts(services.ui.messages),
              QStringList{"Error: Cannot find or create script folder!"});
    EXPECT_TRUE(services.desktop.opened.isEmpty());
}

// ------------------------------------------------------------------ command line

TEST(CommandLineTest, ListFileAndRunAsap) {
    ScopedUserFolders folders;
    ScopedServices services;
    // The two list names differ only in the case of the ending, so that both spellings are shown
    // to count as a list.
    const QString listUpper = folders.root() + "/list.TXT";
    const QString listLower = folders.root() + "/list.txt";
    const QString media = folders.root() + "/clip.mp4";
    const QString folderTxt = folders.root() + "/folder.txt";
    writeFile(listUpper, "a.mp4\n");
    writeFile(listLower, "a.mp4\n");
    writeFile(media);
    // A folder with a list file's ending: the name alone must not be enough.
    QDir().mkpath(folderTxt);

    struct Case {
        QStringList args;
        QString listAdded; // empty: none
        QStringList files; // media files to add (opened from the file manager)
        bool started;
    };
    const QString other = folders.root() + "/other clip.mkv";
    writeFile(other);
    // The first argument after the program name decides: an existing .txt file is a list and the
    // media file after it is ignored; otherwise existing files are collected and missing ones
    // dropped. The start word counts in any letter case, but only whole and after the first place:
    // "runasap2" and a lone "runasap" start nothing. It needs no files: an empty argument followed
    // by "RUNASAP" still starts. For listLower with "runasap", one list signal and one start are
    // expected.
    const QList<Case> cases = {
        {{"vantri"}, {}, {}, false},
        {{"vantri", listUpper}, listUpper, {}, false},
        {{"vantri", listLower, "runasap"}, listLower, {}, true},
        {{"vantri", media}, {}, {media}, false},
        {{"vantri", media, other}, {}, {media, other}, false},
        {{"vantri", listLower, media}, listLower, {}, false},
        {{"vantri", folders.root() + "/missing.txt"}, {}, {}, false},
        {{"vantri", folders.root() + "/missing.mp4", media}, {}, {media}, false},
        {{"vantri", folderTxt}, {}, {}, false},
        {{"vantri", media, "RunAsap"}, {}, {media}, true},
        {{"vantri", "", "RUNASAP"}, {}, {}, true},
        {{"vantri", listLower, "runasap2"}, listLower, {}, false},
        {{"vantri", "runasap"}, {}, {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        TTestApp core(kTitle);
        // The spies are connected before the command line is handled, since a signal sent earlier
        // would not be counted.
        QSignalSpy lists(&core.frame, &TAppFrame::addFileListFileRequested);
        QSignalSpy files(&core.frame, &TAppFrame::addFilesRequested);
        QSignalSpy starts(&core.frame, &TAppFrame::startConversionRequested);
        core.frame.HandleCommandLine(c.args);
        if (c.listAdded.isEmpty()) {
            EXPECT_EQ(lists.count(), 0);
        } else {
            // ASSERT rather than EXPECT, because at(0) on an empty spy would abort the whole
            // program.
            ASSERT_EQ(lists.count(), 1);
            EXPECT_EQ(lists.at(0).at(0).toString(), c.listAdded);
        }
        if (c.files.isEmpty()) {
            EXPECT_EQ(files.count(), 0);
        } else {
            // All media files travel in one signal, in the order of the arguments, not in one
            // signal per file.
            ASSERT_EQ(files.count(), 1);
            EXPECT_EQ(files.at(0).at(0).toStringList(), c.files);
        }
        EXPECT_EQ(starts.count(), c.started ? 1 : 0);
    }
}

// ------------------------------------------------------------- first show, close

TEST(SequenceTest, FirstShowRunsItsStepsInOrderAndWritesTheStartLines) {
    ScopedUserFolders folders;
    ScopedServices services;
    TTestApp core(kTitle);
    core.frame.SetVersion(QStringLiteral("7.1.2"));
    // This test does not call Startup, so the temporary folder is made by hand.
    QDir().mkpath(core.frame.Folders().Temp);
    writeFile(core.frame.Folders().Temp + "thumb1.jpg");
    const QString list = folders.root() + "/files.txt";
    writeFile(list, "x\n");

    QStringList steps;
    // Returns a slot that notes its name when the signal arrives. The inner function keeps only
    // the pointer, so pass string literals, which outlive the connection.
    auto step = [&](const char *name) { return [&steps, name] { steps << name; }; };
    QObject::connect(&core.frame, &TAppFrame::loadProfilesRequested, step("profiles"));
    QObject::connect(&core.frame, &TAppFrame::loadMainChoicesRequested, step("choices"));
    // The thumbnail serves as a probe: if it still exists at this moment, the step gets another
    // name and the comparison below fails. So the old thumbnails must go before the option
    // controls are applied.
    QObject::connect(&core.frame, &TAppFrame::applyOptionControlsRequested, [&] {
        steps << (QFileInfo::exists(core.frame.Folders().Temp + "thumb1.jpg")
                      ? "controls(thumbs left)"
                      : "controls");
    });
    QObject::connect(&core.frame, &TAppFrame::addFileListFileRequested, step("list"));
    QObject::connect(&core.frame, &TAppFrame::startConversionRequested, step("start"));
    QObject::connect(&core.frame, &TAppFrame::refreshOptionSummaryRequested, step("summary"));

    // The lines are checked by position below, so anything logged while the application was built
    // has to go first.
    Services::logs().MainLog.clear();
    core.frame.RunFirstShowSequence({"vantri", list, "RunAsap"});
    EXPECT_EQ(steps, QStringList({"profiles", "choices", "controls", "list", "start", "summary"}));

    const QStringList log = Services::logs().MainLog;
    // The checks below index up to log[3], so a different size must end the test here.
    ASSERT_EQ(log.size(), 4);
    EXPECT_TRUE(log[0].endsWith("] Version: 7.1.2")) << log[0].toStdString();
    EXPECT_TRUE(log[1].contains("] OS: ")) << log[1].toStdString();
    // The system's name differs between machines, so the test asks only that something follows the
    // label. The processor line is treated the same way.
    EXPECT_FALSE(log[1].endsWith("OS: "));
    EXPECT_TRUE(log[2].contains("] CPU: ")) << log[2].toStdString();
    EXPECT_FALSE(log[2].endsWith("CPU: "));
    // An empty line without a time stamp closes the block.
    EXPECT_EQ(log[3], QString());
}

TEST(SequenceTest, CloseStopsSavesAndRemovesTemporaryFilesInOrder) {
    ScopedUserFolders folders;
    ScopedServices services;
    TTestApp core(kTitle);
    QDir().mkpath(core.frame.Folders().Log);
    QDir().mkpath(core.frame.Folders().Temp);
    writeFile(core.frame.Folders().AppData + "stray.log");
    writeFile(core.frame.Folders().AppData + "run.tmp");
    writeFile(core.frame.Folders().AppData + "info.dat");
    writeFile(core.frame.Folders().Temp + "thumb.jpg");
    // Neither a thumbnail nor an entry in the list of temporary files, so it tests that the folder
    // is removed with whatever is left in it.
    writeFile(core.frame.Folders().Temp + "dvdogg.txt");
    const QString tempFile = core.frame.Folders().Temp + "names.txt";
    writeFile(tempFile);
    // Only listed files are deleted as temp files of the run, so the file is entered by hand.
    core.frame.TempFiles().Entries() << tempFile;

    QStringList steps;
    auto step = [&](const char *name) { return [&steps, name] { steps << name; }; };
    QObject::connect(&core.frame, &TAppFrame::closeQueryRequested, step("query"));
    QObject::connect(&core.frame, &TAppFrame::saveVolumeRequested, step("volume"));
    QObject::connect(&core.frame, &TAppFrame::stopMiniPlayerRequested, step("player"));
    QObject::connect(&core.frame, &TAppFrame::stopOtherProcessesRequested, step("processes"));
    QObject::connect(&core.frame, &TAppFrame::freeDownloadsRequested, step("downloads"));
    // Records the state of the disk at the moment of this step, since the end result cannot show
    // the order. A bool prints as 0 or 1: "stray=0 thumb=0 temp=1" means that only the listed file
    // is left.
    QObject::connect(&core.frame, &TAppFrame::saveEncoderLogsRequested, [&] {
        // Stray logs and thumbnails are gone before the encoder logs are saved,
        // the temp files of the run not yet.
        steps << QStringLiteral("encoderlogs stray=%1 thumb=%2 temp=%3")
                     .arg(QFileInfo::exists(core.frame.Folders().AppData + "stray.log"))
                     .arg(QFileInfo::exists(core.frame.Folders().Temp + "thumb.jpg"))
                     .arg(QFileInfo::exists(tempFile));
    });
    // By now the listed file must be gone as well, which places its deletion between the two
    // saving steps.
    QObject::connect(&core.frame, &TAppFrame::saveMainChoicesRequested, [&] {
        steps << QStringLiteral("choices temp=%1").arg(QFileInfo::exists(tempFile));
    });

    core.frame.RunCloseSequence();
    EXPECT_EQ(steps, QStringList({"query", "volume", "player", "processes", "downloads",
                                  "encoderlogs stray=0 thumb=0 temp=1", "choices temp=0"}));
    EXPECT_FALSE(QFileInfo::exists(core.frame.Folders().AppData + "run.tmp"));
    EXPECT_TRUE(QFileInfo::exists(core.frame.Folders().AppData + "info.dat"));
    // The instance's temporary folder is gone, and the shared root with it.
    EXPECT_FALSE(QFileInfo::exists(core.frame.Folders().Temp));
    // The root can go here because nothing else is in it; the next test shows the opposite case.
    EXPECT_FALSE(QFileInfo::exists(core.frame.Folders().TempRoot));
}

TEST(SequenceTest, CloseRemovesOnlyItsOwnTempFolderWithWhatItHolds) {
    ScopedUserFolders folders;
    ScopedServices services;
    TTestApp core(kTitle);
    core.frame.Startup(); // no tools here: only the folders count
    ASSERT_TRUE(QFileInfo(core.frame.Folders().Temp).isDir());
    // A file in a subfolder, so removing the folder has to work through all levels.
    writeFile(core.frame.Folders().Temp + "left/behind.txt");
    // Another instance's folder beside it, and a file of an older version in the root.
    const QString other = core.frame.Folders().TempRoot + "instance-other/";
    // Made after Startup, so only the close sequence can touch it. Its content must survive
    // although it sits in the same root.
    writeFile(other + "names.txt");
    writeFile(core.frame.Folders().TempRoot + "old.txt");
    core.frame.RunCloseSequence();
    EXPECT_FALSE(QFileInfo::exists(core.frame.Folders().Temp));
    EXPECT_TRUE(QFileInfo::exists(other + "names.txt"));
    // The root still holds this file and the other folder, so it has to stay when this instance
    // leaves.
    EXPECT_TRUE(QFileInfo::exists(core.frame.Folders().TempRoot + "old.txt"));
}
