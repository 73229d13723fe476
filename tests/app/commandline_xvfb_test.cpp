// The command line on a desktop: the built program runs on a real X display (Qt's xcb
// platform), whose windowing layer reads options such as "-title", "-display" and
// "-name" as its own. Every option of --help must still reach the program and take
// effect; Qt keeps only what is Qt's.
#include "../dvd/dvdfixture.h"
#include "app/startoptions.h"
#include "testutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

struct ProgramRun {
    int exitCode = -1;
    QString out;
};

// The built program on the display of this test (QT_QPA_PLATFORM xcb or unset).
ProgramRun Vantri(const QStringList &args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("QT_QPA_PLATFORM");
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(testutil::installDir() + "/vantri", args);
    ProgramRun r;
    if (!p.waitForFinished(300000)) {
        p.kill();
        p.waitForFinished(2000);
        r.out = QString::fromUtf8(p.readAll());
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAll());
    return r;
}

} // namespace

TEST(CommandLineOnADisplay, EveryOptionOfTheHelpTakesEffect) {
    ASSERT_FALSE(qEnvironmentVariable("DISPLAY").isEmpty()) << "runs on an X display";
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
    ini.close();
    const QString dvd = dvdfixture::Folder("two-titles");
    const QString shots = folders.root() + "/shots";
    const QString emptyList = folders.root() + "/empty.txt";
    QFile(emptyList).open(QIODevice::WriteOnly);

    const struct {
        QStringList args;
        int code;
        QStringList says;
    } cases[] = {
        {{"--help"}, 0, {"--dvd FOLDER", "--title N"}},
        {{"-h"}, 0, {"--dvd FOLDER"}},
        // Title 1, French audio, no subtitle, its third chapter, under a name of its own.
        {{"--dvd", dvd, "--title", "1", "--audio", "fr", "--subtitle", "none", "--chapters", "3-3",
          "--output", "third"},
         0,
         {" -aid 129 ", " -chapter 3 ", "Done: " + out + "/third.avi"}},
        {{"--dvd=" + dvd, "--title=2", "--output=second"}, 0, {"Done: " + out + "/second.avi"}},
        {{"--dvd", dvd}, 0, {"Title 1, Duration: 00:00:06.0", "Title 2, Duration: 00:00:03.0"}},
        {{"--dvd", dvd, "--title", "1", "--audio", "ja"}, 2, {"Title 1 has no ja audio stream."}},
        {{"--download", folders.root() + "/missing.txt"}, 2, {"Cannot read "}},
        {{"--download", emptyList, "--playlists"}, 2, {"No links in " + emptyList}},
        {{"--quit-when-done", emptyList, "runasap"}, 2, {}},
        {{"--screenshots", shots}, 0, {shots + "/mainform.png"}},
        {{"--title", "1"}, 2, {"go with --dvd"}},
        // Qt's own options still reach Qt, in either spelling.
        {{"-title", "Window", "--dvd", dvd, "--title", "2", "--output", "qt"},
         0,
         {"Done: " + out + "/qt.avi"}},
        {{"--style", "fusion", "--dvd", dvd}, 0, {"Title 2, Duration"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const ProgramRun run = Vantri(c.args);
        EXPECT_EQ(run.exitCode, c.code) << run.out.toStdString();
        for (const QString &text : c.says)
            EXPECT_TRUE(run.out.contains(text)) << text.toStdString() << "\n"
                                                << run.out.toStdString();
    }
    EXPECT_GT(QFileInfo(out + "/third.avi").size(), 0);
    EXPECT_NEAR(testutil::probe(out + "/third.avi").durationSeconds, 2.2, 0.6);
    EXPECT_NEAR(testutil::probe(out + "/second.avi").durationSeconds, 3.0, 0.6);
    EXPECT_FALSE(QImage(shots + "/mainform.png").isNull());
}

// The parser on its own: what is the program's and what is Qt's.
TEST(CommandLineOnADisplay, OptionsAreSplitBetweenTheProgramAndQt) {
    const struct {
        QStringList args;
        QStringList program;
        QStringList qt;
        int title;
    } cases[] = {
        {{"vantri", "--dvd", "D", "--title", "3"}, {"vantri"}, {"vantri"}, 3},
        {{"vantri", "-title", "T", "--title", "2", "--dvd", "D"},
         {"vantri"},
         {"vantri", "-title", "T"},
         2},
        {{"vantri", "--platform", "xcb", "list.txt", "-display", ":5", "runasap"},
         {"vantri", "list.txt", "runasap"},
         {"vantri", "--platform", "xcb", "-display", ":5"},
         0},
        {{"vantri", "-reverse", "--", "-style"}, {"vantri", "-style"}, {"vantri", "-reverse"}, 0},
        {{"vantri", "--dvd", "D", "--output", "-name"}, {"vantri"}, {"vantri"}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const TStartOptions o = TStartOptions::Parse(c.args);
        EXPECT_TRUE(o.Error.isEmpty()) << o.Error.toStdString();
        EXPECT_EQ(o.ProgramArguments, c.program);
        EXPECT_EQ(o.QtArguments, c.qt);
        EXPECT_EQ(o.DvdTitle, c.title);
    }
    const char *argv[] = {"vantri", "--title", "ü", nullptr};
    EXPECT_EQ(TStartOptions::FromArgv(3, argv), (QStringList{"vantri", "--title", "ü"}));
}
