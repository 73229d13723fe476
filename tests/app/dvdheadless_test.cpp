// The scripted DVD rip of the built program: "--dvd FOLDER" lists the titles,
// "--title N ..." rips with the current conversion settings and the DVD tab's
// checks, and the exit status tells the outcome.
#include "../dvd/dvdfixture.h"
#include "testutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

// Runs the built vantri with DVD options as a child process and checks its text, its exit status
// and the ripped file. The test first writes a settings file into the private user folders, since
// the rip takes its formats and output folder from there. Every call of Vantri is then a new
// process over the same settings: a listing, a rip, a table of refusals and --help. An exitCode of
// -1 means a timeout or an end that was not normal.
struct ProgramRun {
    int exitCode = -1;
    QString out;
};

ProgramRun Vantri(const QStringList &args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    // Both channels come back as one text, so a message is found whichever of the two it was
    // written to.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(testutil::installDir() + "/vantri", args);
    ProgramRun r;
    if (!p.waitForFinished(300000)) {
        p.kill();
        p.waitForFinished(2000);
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAll());
    return r;
}

TEST(DVDHeadless, ListRipAndRefusals) {
    // Stands before the XDG_DATA_HOME lookup and lives to the end of the test, so all the runs
    // share one settings file and one output folder.
    testutil::ScopedUserFolders folders;
    const QString out = folders.root() + "/out";
    QDir().mkpath(out);
    const QString data = qEnvironmentVariable("XDG_DATA_HOME") + "/Vantri";
    QDir().mkpath(data);
    QFile ini(data + "/info.dat");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // Mpeg 4 video, Mp3 audio, AVI, one pass.
    ini.write(("[Options]\nEncoder=0\nVEncoder=3\nAEncoder=1\nContainer=0\nTwoPass=0\nOut=" + out +
               "\nSource=0\n")
                  .toUtf8());
    // The file object lives on to the end of the test, so it is closed here to get the buffered
    // text to disk before the first run reads it.
    ini.close();
    const QString folder = dvdfixture::Folder("two-titles");

    const ProgramRun list = Vantri({"--dvd", folder});
    EXPECT_EQ(list.exitCode, 0) << list.out.toStdString();
    EXPECT_TRUE(list.out.contains(
        "Title 1, Duration: 00:00:06.0, audio: EN FR, subtitles: EN, chapters: 3"))
        << list.out.toStdString();
    EXPECT_TRUE(list.out.contains(
        "Title 2, Duration: 00:00:03.0, audio: DE, subtitles: none, chapters: 1"));

    const ProgramRun rip = Vantri({"--dvd", folder, "--title", "1", "--audio", "fr", "--subtitle",
                                   "none", "--chapters", "3-3", "--output", "third"});
    EXPECT_EQ(rip.exitCode, 0) << rip.out.toStdString();
    // The listing gives EN, then FR. MPlayer's DVD audio ids start at 128 here, so the second
    // stream is 129.
    EXPECT_TRUE(rip.out.contains(" -aid 129 ")) << rip.out.toStdString();
    EXPECT_TRUE(rip.out.contains(" -chapter 3 "));
    EXPECT_TRUE(rip.out.contains("Done: " + out + "/third.avi"));
    EXPECT_GT(QFileInfo(out + "/third.avi").size(), 0);
    // The accepted range is 1.6 to 2.8 seconds: one of the three chapters fits, the whole title of
    // 6 seconds does not.
    EXPECT_NEAR(testutil::probe(out + "/third.avi").durationSeconds, 2.2, 0.6);

    // says is a part of the expected message, so a row can leave out text that varies, such as a
    // temporary path.
    struct Refusal {
        QStringList args;
        int code;
        const char *says;
    } refusals[] = {
        {{"--dvd", folder, "--title", "3"}, 2, "The DVD has no title 3 (it has 2)."},
        {{"--dvd", folder, "--title", "1", "--audio", "ja"}, 2, "Title 1 has no ja audio stream."},
        {{"--dvd", folder, "--title", "1", "--chapters", "2-5"},
         2,
         "The chapter range 2-5 is not in the title (chapters 1 to 3)."},
        {{"--dvd", folders.root()}, 2, "is not a DVD-Video folder"},
        {{"--dvd", folders.root() + "/missing"}, 2, "Selected DVD folder doesn't exist."},
        {{"--title", "1"}, 2, "go with --dvd"},
    };
    // The rows go from a good folder with a wrong title, language or chapter range, to a folder
    // without a DVD, a missing folder, and --title without --dvd. Each must end with status 2 and
    // its own message.
    for (const Refusal &r : refusals) {
        const ProgramRun run = Vantri(r.args);
        EXPECT_EQ(run.exitCode, r.code) << r.args.join(' ').toStdString();
        EXPECT_TRUE(run.out.contains(r.says)) << run.out.toStdString();
    }
    const ProgramRun help = Vantri({"--help"});
    EXPECT_TRUE(help.out.contains("--dvd FOLDER"));
    EXPECT_TRUE(help.out.contains("3 stopped"));
}

} // namespace
