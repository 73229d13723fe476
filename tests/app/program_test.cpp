// The built program itself, started offscreen: help, bad options, a start with
// tools missing, and rendering its windows to PNG files.
#include "fakeinstall.h"
#include "testutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>

using testutil::ScopedUserFolders;

namespace {

// A copy of the built program inside a fake installation folder, so that the
// program finds its tools (or misses them) beside itself.
QString copyProgram(const FakeInstall &install) {
    const QString dest = install.path() + "/vantri";
    // QFile::copy refuses to overwrite, so a file already at that path has to go first. When
    // nothing is there, the remove fails harmlessly and its result is ignored.
    QFile::remove(dest);
    // EXPECT rather than ASSERT, because a failing ASSERT returns without a value and this
    // function returns a QString.
    EXPECT_TRUE(QFile::copy(testutil::installDir() + "/vantri", dest));
    // Adds the owner's execute bit to whatever bits the copy already has, so that QProcess can
    // start it.
    QFile::setPermissions(dest, QFile::permissions(dest) | QFileDevice::ExeOwner);
    return dest;
}

struct ProgramRun {
    // Stays -1 when the program did not start, ran too long or crashed, so it can't be confused
    // with the codes 0, 1 and 2 the tests expect.
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the program to its end and blocks meanwhile, so it suits only starts that finish by
// themselves. A libraryPath replaces an inherited LD_LIBRARY_PATH; an empty one leaves the
// inherited value alone.
ProgramRun runProgram(const QString &program, const QStringList &args,
                      const QString &libraryPath = QString()) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    if (!libraryPath.isEmpty())
        env.insert("LD_LIBRARY_PATH", libraryPath);
    p.setProcessEnvironment(env);
    // Reading from the null device gives end of file at once, so the program can't hang waiting
    // for terminal input.
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(program, args);
    ProgramRun r;
    // False after 60 seconds or when the start itself failed. The program is then killed and given
    // 2 seconds to go, and the caller gets -1 with both texts empty.
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished(2000);
        return r;
    }
    // QProcess gives a meaningful exit code only after a normal exit, so a crash is mapped to -1.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

} // namespace

TEST(ProgramTest, HelpAndUnknownOptions) {
    const QString program = testutil::installDir() + "/vantri";
    // Help goes to standard output with code 0, a bad option to standard error with code 2; code 1
    // is what the failed starts further down expect.
    const ProgramRun help = runProgram(program, {"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains("--screenshots DIR")) << help.out.toStdString();

    const ProgramRun bad = runProgram(program, {"--no-such-option"});
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_TRUE(bad.err.contains("Unknown option: --no-such-option")) << bad.err.toStdString();
}

TEST(ProgramTest, ScreenshotsOfACompleteInstallation) {
    ScopedUserFolders folders;
    FakeInstall install;
    const QString program = copyProgram(install);
    const QString shots = folders.root() + "/shots";
    const ProgramRun run = runProgram(program, {"--screenshots", shots});
    // Stops here on failure, since the picture checks below would only repeat it less clearly.
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QImage main(shots + "/mainform.png");
    EXPECT_FALSE(main.isNull()) << run.out.toStdString();
    EXPECT_GT(main.width(), 400);
    // Every window the program names was written as a picture.
    const QStringList written = run.out.split('\n', Qt::SkipEmptyParts);
    // Also keeps the loop below from passing on an empty list.
    EXPECT_TRUE(written.contains(shots + "/mainform.png")) << run.out.toStdString();
    for (const QString &path : written)
        EXPECT_FALSE(QImage(path).isNull()) << path.toStdString();
    // The per-user folders follow the branded title; the emptied temp folder is gone.
    const QString data = folders.root() + "/home/.local/share/Vantri";
    EXPECT_TRUE(QFileInfo(data + "/logs").isDir());
    EXPECT_TRUE(QFileInfo(data + "/Script").isDir());
    EXPECT_TRUE(QFileInfo::exists(data + "/pos.dat"));
    EXPECT_TRUE(QFileInfo(folders.root() + "/home/Documents/Vantri").isDir());
    EXPECT_FALSE(QFileInfo::exists(folders.root() + "/tmp/Vantri"));
}

TEST(ProgramTest, TwoMissingToolsGiveTwoMessagesAndTheProgramEnds) {
    ScopedUserFolders folders;
    FakeInstall install({"MEncoder/mencoder", "FFmpeg/ffmpeg"});
    const QString program = copyProgram(install);
    const QString shots = folders.root() + "/shots";
    const ProgramRun run = runProgram(program, {"--screenshots", shots});
    EXPECT_EQ(run.exitCode, 1);
    // indexOf gives -1 for a missing text. As mencoder must be at least 0, the later test that
    // ffmpeg is greater proves both that the second message exists and that it comes after the
    // first.
    const int mencoder = run.err.indexOf("Fatal Error: Cannot find Mencoder!");
    const int ffmpeg = run.err.indexOf("Fatal Error: Cannot find FFMpeg!");
    EXPECT_GE(mencoder, 0) << run.err.toStdString();
    EXPECT_GT(ffmpeg, mencoder) << run.err.toStdString();
    EXPECT_EQ(run.err.count("Fatal Error"), 2);
    // No window was shown.
    EXPECT_FALSE(QFileInfo::exists(shots + "/mainform.png"));
}

TEST(ProgramTest, MissingBrandingFileStopsTheStart) {
    ScopedUserFolders folders;
    // No tool is left out here; the branding list lacks vantri.dll, which the error must name.
    FakeInstall install({}, {"icon.png"});
    const QString program = copyProgram(install);
    const ProgramRun run = runProgram(program, {"--screenshots", folders.root() + "/shots"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("vantri.dll")) << run.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(folders.root() + "/shots/mainform.png"));
}

TEST(ProgramTest, UnloadableMediaInfoLibraryEndsTheProgram) {
    ScopedUserFolders folders;
    FakeInstall install;
    const QString program = copyProgram(install);
    // A file of that name that is no library comes first in the search path.
    const QString libs = folders.root() + "/libs";
    QDir().mkpath(libs);
    QFile fake(libs + "/libmediainfo.so.0");
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    fake.write("not a library\n");
    // Closing flushes QFile's buffer, so the program finds the text and not an empty file.
    fake.close();
    const ProgramRun run = runProgram(program, {"--screenshots", folders.root() + "/shots"}, libs);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err.count("Fatal Error"), 1) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("Fatal Error: Cannot load MediaInfo!")) << run.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(folders.root() + "/shots/mainform.png"));
}

TEST(ProgramTest, TerminationSignalClosesTheProgramWithItsClosingSequence) {
    struct Case {
        int signal;
        bool profiles; // without them a message box is open at the first showing
    };
    for (const Case &c : {Case{SIGTERM, true}, Case{SIGINT, true}, Case{SIGTERM, false}}) {
        SCOPED_TRACE(
            QStringLiteral("signal %1 profiles %2").arg(c.signal).arg(c.profiles).toStdString());
        ScopedUserFolders folders;
        FakeInstall install({}, c.profiles ? QStringList{"vantri.dll", "icon.png", "Profiles"}
                                           : QStringList{"vantri.dll", "icon.png"});
        const QString program = copyProgram(install);
        const QString data = folders.root() + "/home/.local/share/Vantri";
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        // Started directly instead of through runProgram, which would block until the end; here
        // the test has to act while the program runs.
        p.start(program, {});
        ASSERT_TRUE(p.waitForStarted());
        // The instance's own temporary folder.
        const QString temp =
            folders.root() + "/tmp/Vantri/instance-" + QString::number(p.processId());
        // Start-up has made the script folder: the signal handling is in place.
        ASSERT_TRUE(testutil::waitFor([&] { return QFileInfo(data + "/Script").isDir(); }));
        ASSERT_TRUE(testutil::waitFor([&] { return QFileInfo(temp).isDir(); }));
        // A file planted in the instance's folder shows that closing removes the folder with its
        // contents, not just an empty one.
        QFile thumb(temp + "/thumb.jpg");
        ASSERT_TRUE(thumb.open(QIODevice::WriteOnly));
        thumb.close();
        // The script folder appears before the first showing, so this pause gives the window, or
        // the message box in the case without profiles, time to open.
        QThread::msleep(500);
        ::kill(pid_t(p.processId()), c.signal);
        const bool ended = p.waitForFinished(30000);
        // Kill a hung program before the ASSERT below leaves the test, so that it isn't still
        // running when the folders are cleaned up.
        if (!ended) {
            p.kill();
            p.waitForFinished(2000);
        }
        ASSERT_TRUE(ended);
        // A signal left to its default action would count as CrashExit, so a normal exit with code
        // 0 shows that the program handled it.
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0);
        EXPECT_TRUE(QFileInfo::exists(data + "/pos.dat"));
        EXPECT_FALSE(QFileInfo::exists(temp + "/thumb.jpg"));
        EXPECT_FALSE(QFileInfo::exists(temp));
    }
}
