// Removal of temporary files on real folders, and the small frame utilities.
#include "app/busycursor.h"
#include "app/services.h"
#include "app/tempinstance.h"
#include "logs/logs.h"
#include "testapp.h"
#include "testutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

using testutil::ScopedServices;
using testutil::ScopedUserFolders;

namespace {

void writeFile(const QString &path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write("x");
}

// The main log without the "[date time] " prefix of each line.
QStringList logMessages() {
    QStringList out;
    for (const QString &line : Services::logs().MainLog) {
        const int close = line.indexOf(QStringLiteral("] "));
        out << (line.startsWith('[') && close > 0 ? line.mid(close + 2) : line);
    }
    return out;
}

class TempFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        core = std::make_unique<TTestApp>(QStringLiteral("VantriTest"));
        QDir().mkpath(core->frame.Folders().AppData);
        QDir().mkpath(core->frame.Folders().Temp);
        Services::logs().MainLog.clear();
    }
    bool exists(const QString &path) const { return QFileInfo::exists(path); }

    ScopedUserFolders folders;
    ScopedServices services;
    std::unique_ptr<TTestApp> core;
};

} // namespace

TEST_F(TempFilesTest, ClearTempFolderRemovesOnlyToolLeftoversDirectlyInTheDataFolder) {
    const QString d = core->frame.Folders().AppData;
    const QStringList removed = {d + "ffmpeg2pass-0.LOG", d + "x264_2pass.log.mbtree",
                                 d + "divx2pass.temp", d + "job.Tmp"};
    const QStringList kept = {d + "info.dat",       d + "notes.txt",      d + "pos.dat",
                              d + "logs/enc.log",   d + "Script/a.tmp",   d + "mbtree",
                              d + "archive.log.gz", d + "x264.mbtree.bak"};
    for (const QString &f : removed + kept)
        writeFile(f);

    core->frame.TempFiles().ClearTempFolder();
    for (const QString &f : removed)
        EXPECT_FALSE(exists(f)) << f.toStdString();
    for (const QString &f : kept)
        EXPECT_TRUE(exists(f)) << f.toStdString();
    EXPECT_TRUE(Services::logs().MainLog.isEmpty());
}

TEST_F(TempFilesTest, ClearTempFolderLogsAWalkErrorWithoutTimeStamp) {
    QDir(core->frame.Folders().AppData).removeRecursively();
    core->frame.TempFiles().ClearTempFolder();
    ASSERT_EQ(Services::logs().MainLog.size(), 1);
    EXPECT_TRUE(Services::logs().MainLog[0].startsWith("Error while clearing temp folder: "))
        << Services::logs().MainLog[0].toStdString();
}

TEST_F(TempFilesTest, DeleteTempFilesWorksThroughTheListInOrderAndLogsEachEntry) {
    const QString t = core->frame.Folders().Temp;
    const QString file = t + "names.txt";
    const QString goneFile = t + "gone.wav";
    const QString emptyDir = t + "frames";
    const QString fullDir = t + "pictures";
    const QString goneDir = t + "nothing";
    writeFile(file);
    QDir().mkpath(emptyDir);
    writeFile(fullDir + "/001.png");
    writeFile(t + "thumb.JPG");
    writeFile(t + "thumb2.jpg");
    writeFile(t + "keep.png");
    core->frame.TempFiles().Entries() = {file, goneFile, emptyDir, fullDir, goneDir};

    core->frame.TempFiles().DeleteTempFiles();
    EXPECT_EQ(logMessages(),
              QStringList({"Deleted temp file " + file, "Unable to find temp file " + goneFile,
                           "Deleted temp directory " + emptyDir,
                           "Unable to find temp directory " + goneDir}));
    EXPECT_FALSE(exists(file));
    EXPECT_FALSE(exists(emptyDir));
    EXPECT_TRUE(exists(fullDir + "/001.png")); // a folder with files stays, silently
    EXPECT_FALSE(exists(t + "thumb.JPG"));
    EXPECT_FALSE(exists(t + "thumb2.jpg"));
    EXPECT_TRUE(exists(t + "keep.png"));
    // The list itself is kept.
    EXPECT_EQ(core->frame.TempFiles().Entries().size(), 5);
}

TEST_F(TempFilesTest, EntryKindComesFromTheExtensionNotFromWhatIsOnDisk) {
    const QString t = core->frame.Folders().Temp;
    // A folder whose name has an extension is taken as a file: not removed.
    const QString dottedDir = t + "frames.d";
    QDir().mkpath(dottedDir);
    // A file without extension is taken as a folder: not removed.
    const QString plainFile = t + "listing";
    writeFile(plainFile);
    core->frame.TempFiles().Entries() = {dottedDir, plainFile};
    core->frame.TempFiles().DeleteTempFiles();
    EXPECT_EQ(logMessages(), QStringList({"Unable to find temp file " + dottedDir,
                                          "Unable to find temp directory " + plainFile}));
    EXPECT_TRUE(exists(dottedDir));
    EXPECT_TRUE(exists(plainFile));
}

TEST_F(TempFilesTest, StrayLogsAndThumbnailsOnlyDirectlyInTheirFolder) {
    const QString d = core->frame.Folders().AppData;
    const QString t = core->frame.Folders().Temp;
    writeFile(d + "a.log");
    writeFile(d + "B.LOG");
    writeFile(d + "a.tmp");
    writeFile(d + "logs/keep.log");
    writeFile(t + "x.jpg");
    writeFile(t + "sub/y.jpg");
    writeFile(t + "x.jpeg");
    core->frame.TempFiles().DeleteStrayLogs();
    core->frame.TempFiles().DeleteThumbnailImages();
    EXPECT_FALSE(exists(d + "a.log"));
    EXPECT_FALSE(exists(d + "B.LOG"));
    EXPECT_TRUE(exists(d + "a.tmp"));
    EXPECT_TRUE(exists(d + "logs/keep.log"));
    EXPECT_FALSE(exists(t + "x.jpg"));
    EXPECT_TRUE(exists(t + "sub/y.jpg"));
    EXPECT_TRUE(exists(t + "x.jpeg"));
}

TEST(FrameUtilityTest, WithTrailingBackslashAddsExactlyOneSeparator) {
    const QList<QPair<QString, QString>> cases = {
        {"/home/u/out", "/home/u/out/"}, {"/home/u/out/", "/home/u/out/"}, {"/", "/"}, {"", "/"},
        {"rel/dir", "rel/dir/"},         {"C:\\dir\\", "C:\\dir\\/"},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(WithTrailingBackslash(in), out) << in.toStdString();
}

TEST(FrameUtilityTest, OpenLinkAsksTheDesktopUnderANestedBusyCursor) {
    ScopedServices services;
    QStringList cursor;
    TBusyCursor::setHandler([&](bool busy) { cursor << (busy ? "busy" : "normal"); });
    {
        TBusyCursor outer;
        EXPECT_TRUE(TAppFrame::OpenLink(QStringLiteral("https://example.org/help")));
        EXPECT_EQ(TBusyCursor::depth(), 1);
    }
    EXPECT_TRUE(TAppFrame::OpenLink(QStringLiteral("/tmp/readme.txt")));
    TBusyCursor::setHandler({});
    EXPECT_EQ(TBusyCursor::depth(), 0);
    // The nested use did not restore the cursor; each outermost use did.
    EXPECT_EQ(cursor, QStringList({"busy", "normal", "busy", "normal"}));
    EXPECT_EQ(services.desktop.opened,
              QStringList({"https://example.org/help", "/tmp/readme.txt"}));
}

// Every instance of the program works in a temporary folder of its own: a second
// instance that starts and ends (here a headless DVD run that fails at once) leaves the
// first one's folder and files alone, and the leftovers of an instance that was killed
// are removed by the next one that starts.
TEST(TempInstanceTest, TwoProgramsKeepToTheirOwnTemporaryFolders) {
    ScopedUserFolders folders;
    const QString root = qEnvironmentVariable("TMPDIR") + "/Vantri/";
    const QString program = testutil::installDir() + "/vantri";
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");

    QProcess first;
    first.setProcessEnvironment(env);
    first.setStandardInputFile(QProcess::nullDevice());
    first.start(program, {});
    ASSERT_TRUE(first.waitForStarted(30000));
    const QString own = root + "instance-" + QString::number(first.processId()) + "/";
    ASSERT_TRUE(testutil::waitFor([&] { return QFileInfo(own).isDir(); }, 60000))
        << own.toStdString();
    EXPECT_EQ(QFileInfo(own).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                              QFileDevice::WriteGroup | QFileDevice::WriteOther),
              QFileDevice::Permissions());
    // The first showing removes the thumbnails of its own folder: once that has
    // happened (or a while has passed), the files of a running download go in.
    writeFile(own + "thumb.jpg");
    testutil::waitFor([&] { return !QFileInfo::exists(own + "thumb.jpg"); }, 10000);
    writeFile(own + "0.txt");
    writeFile(own + "thumb.jpg");

    const auto runSecond = [&] {
        QProcess second;
        second.setProcessEnvironment(env);
        second.setStandardInputFile(QProcess::nullDevice());
        second.start(program, {"--dvd", folders.root() + "/no such dvd"});
        EXPECT_TRUE(second.waitForFinished(120000));
        EXPECT_EQ(second.exitCode(), 2) << second.readAll().toStdString();
        return second.processId();
    };
    runSecond();
    EXPECT_TRUE(QFileInfo::exists(own + "0.txt"));
    EXPECT_TRUE(QFileInfo::exists(own + "thumb.jpg"));
    ASSERT_EQ(first.state(), QProcess::Running);

    // The first instance is killed: its folder stays until another instance starts.
    first.kill();
    ASSERT_TRUE(first.waitForFinished(30000));
    EXPECT_TRUE(QFileInfo::exists(own + "0.txt"));
    runSecond();
    EXPECT_FALSE(QFileInfo::exists(own));
    EXPECT_TRUE(
        QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty())
        << QDir(root).entryList(QDir::AllEntries | QDir::Hidden).join(' ').toStdString();
}

TEST(TempInstanceTest, ClaimMakesAPrivateFolderAndSweepsOnlyWhatNobodyHolds) {
    ScopedUserFolders folders;
    const QString root = folders.root() + "/tmp/Sweep/";
    // Leftovers of instances that are gone: a folder without a lock, a lone lock file,
    // and a folder of an earlier process that had this process's id.
    const QString own = root + TempInstance::FolderName() + "/";
    writeFile(root + "instance-1/a/b.txt");
    writeFile(root + "instance-2.lock");
    writeFile(own + "stale.txt");
    writeFile(root + "kept.txt");
    ASSERT_TRUE(TempInstance::Claim(root));
    EXPECT_TRUE(QFileInfo(own).isDir());
    EXPECT_FALSE(QFileInfo::exists(own + "stale.txt"));
    EXPECT_FALSE(QFileInfo::exists(root + "instance-1"));
    EXPECT_FALSE(QFileInfo::exists(root + "instance-2.lock"));
    EXPECT_TRUE(QFileInfo::exists(root + "kept.txt"));
    EXPECT_EQ(QFileInfo(own).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
              QFileDevice::Permissions());
    // This process's own folder is alive: a sweep leaves it.
    writeFile(own + "mine.txt");
    EXPECT_EQ(TempInstance::RemoveLeftovers(root), 0);
    EXPECT_TRUE(QFileInfo::exists(own + "mine.txt"));
    TempInstance::Release(root);
    EXPECT_FALSE(QFileInfo::exists(own));
    EXPECT_FALSE(QFileInfo::exists(root + TempInstance::FolderName() + ".lock"));
}
