// The built program's runs on a terminal build no window: a conversion
// ("--quit-when-done LIST.txt runasap"), a DVD rip ("--dvd") and a download
// ("--download") run with no display at all and the X11 platform plugin asked for,
// which would end the program at once if anything started Qt's GUI layer.
#include "../dvd/dvdfixture.h"
#include "localsite.h"
#include "privatesshd.h"
#include "testutil.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

struct ProgramRun {
    int exitCode = -1;
    bool crashed = false;
    QString out;
};

// No DISPLAY, no WAYLAND_DISPLAY, QT_QPA_PLATFORM=xcb: a QGuiApplication fails.
ProgramRun RunWithoutDisplay(const QStringList &args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.insert("QT_QPA_PLATFORM", "xcb");
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(testutil::installDir() + "/vantri", args);
    ProgramRun r;
    if (!p.waitForFinished(600000)) {
        p.kill();
        p.waitForFinished(2000);
        return r;
    }
    r.crashed = p.exitStatus() != QProcess::NormalExit;
    r.exitCode = r.crashed ? -1 : p.exitCode();
    r.out = QString::fromLocal8Bit(p.readAll());
    return r;
}

QStringList FilesUnder(const QString &root) {
    QStringList files;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    return files;
}

class Headless : public ::testing::Test {
protected:
    void SetUp() override {
        out = folders.root() + "/out";
        ASSERT_TRUE(QDir().mkpath(out));
        const QString data = qEnvironmentVariable("XDG_DATA_HOME") + "/Vantri";
        ASSERT_TRUE(QDir().mkpath(data));
        QFile ini(data + "/info.dat");
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        // MEncoder, MPEG-4 video, MP3 audio, AVI, one pass, one process, no sound.
        ini.write(("[Options]\nEncoder=0\nVEncoder=3\nAEncoder=1\nContainer=0\nTwoPass=0\nOut=" +
                   out + "\nSource=0\nProcessNumber=0\nplaysound=0\n")
                      .toUtf8());
    }

    testutil::ScopedUserFolders folders;
    QString out;
};

TEST_F(Headless, TheEnvironmentRefusesWindows) {
    // The check of the runs below means something only if a window program cannot
    // start here: the window program itself ends with the platform's failure.
    const ProgramRun windows = RunWithoutDisplay({"--screenshots", folders.root() + "/shots"});
    EXPECT_TRUE(windows.crashed || windows.exitCode != 0) << windows.out.toStdString();
    EXPECT_TRUE(windows.out.contains("xcb")) << windows.out.toStdString();
    EXPECT_TRUE(FilesUnder(folders.root() + "/shots").isEmpty());
}

TEST_F(Headless, ConversionRunsWithoutAnyWindow) {
    const QString list = folders.root() + "/clips.txt";
    QFile f(list);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write((testutil::clipVideoAudio() + "\n" + testutil::clipAudioOnly() + "\n").toUtf8());
    f.close();

    const ProgramRun run = RunWithoutDisplay({"--quit-when-done", list, "runasap"});
    EXPECT_EQ(run.exitCode, 0) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("all output files found")) << run.out.toStdString();
    // The Settings values are read without their window: one process, as saved.
    EXPECT_TRUE(run.out.contains("Converting: 2 jobs in 1 processes")) << run.out.toStdString();
    const QStringList outputs = FilesUnder(out);
    ASSERT_EQ(outputs.size(), 2) << outputs.join(' ').toStdString();
    // The audio-only source becomes an audio file, the other one an AVI.
    QStringList suffixes;
    for (const QString &o : outputs) {
        suffixes << QFileInfo(o).suffix();
        EXPECT_GT(testutil::probe(o).durationSeconds, 2.5) << o.toStdString();
    }
    suffixes.sort();
    EXPECT_EQ(suffixes, (QStringList{"avi", "mp3"}));
    // The run's end saved the choices where the windows would: the output folder stays.
    QFile ini(qEnvironmentVariable("XDG_DATA_HOME") + "/Vantri/info.dat");
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(ini.readAll()).contains("Out=" + out));
}

TEST_F(Headless, DVDRipRunsWithoutAnyWindow) {
    const QString folder = dvdfixture::Folder("two-titles");
    ASSERT_FALSE(folder.isEmpty());
    const ProgramRun rip = RunWithoutDisplay({"--dvd", folder, "--title", "1", "--subtitle", "none",
                                              "--chapters", "2-2", "--output", "second"});
    EXPECT_EQ(rip.exitCode, 0) << rip.out.toStdString();
    EXPECT_TRUE(rip.out.contains("Done: " + out + "/second.avi")) << rip.out.toStdString();
    EXPECT_GT(QFileInfo(out + "/second.avi").size(), 0);
    EXPECT_NEAR(testutil::probe(out + "/second.avi").durationSeconds, 2.0, 0.7);

    // A refusal is said on the terminal too.
    const ProgramRun refused = RunWithoutDisplay({"--dvd", folder, "--title", "9"});
    EXPECT_EQ(refused.exitCode, 2) << refused.out.toStdString();
    EXPECT_TRUE(refused.out.contains("The DVD has no title 9 (it has 2)."));
}

TEST_F(Headless, DownloadRunsWithoutAnyWindow) {
    testutil::LocalSite site;
    ASSERT_TRUE(site.ok());
    const QString links = folders.root() + "/links.txt";
    QFile f(links);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write((site.url("page.html") + "\n").toUtf8());
    f.close();

    const ProgramRun run = RunWithoutDisplay({"--download", links});
    EXPECT_EQ(run.exitCode, 0) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("All files arrived.")) << run.out.toStdString();
    const QStringList files = FilesUnder(folders.root()).filter("/Downloaded/");
    ASSERT_EQ(files.size(), 1) << FilesUnder(folders.root()).join(' ').toStdString();
    EXPECT_GT(QFileInfo(files.first()).size(), 0);
}

// --hosts FILE: the run checks the hosts of FILE and converts on them too (one process
// here and two jobs at a time on the host); a hosts file that cannot be read ends the
// program before anything starts, saying which file.
TEST_F(Headless, HostsFileGivesTheRunItsRemoteHosts) {
    testutil::PrivateSshd sshd;
    if (!sshd.ok())
        GTEST_SKIP() << sshd.skipReason().toStdString();
    const QString list = folders.root() + "/clips.txt";
    QStringList clips;
    for (int i = 0; i < 4; ++i) {
        clips << folders.root() + QString("/clip %1.mp4").arg(i);
        ASSERT_TRUE(QFile::copy(testutil::clipVideoAudio(), clips.last()));
    }
    QFile f(list);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write((clips.join('\n') + "\n").toUtf8());
    f.close();
    const QString hosts = folders.root() + "/my hosts.txt";
    QFile h(hosts);
    ASSERT_TRUE(h.open(QIODevice::WriteOnly));
    h.write(("# the loopback host\n" + sshd.hostLine(2) + "\n").toUtf8());
    h.close();

    const ProgramRun run =
        RunWithoutDisplay({"--hosts", hosts, "--quit-when-done", list, "runasap"});
    EXPECT_EQ(run.exitCode, 0) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("all output files found")) << run.out.toStdString();
    EXPECT_TRUE(
        run.out.contains(QRegularExpression("Converting: \\d+ jobs( so far)? in 3 processes")))
        << run.out.toStdString();
    const QStringList outputs = FilesUnder(out);
    ASSERT_EQ(outputs.size(), 4) << outputs.join(' ').toStdString();
    for (const QString &o : outputs)
        EXPECT_EQ(testutil::probe(o).videoStreams, 1) << o.toStdString();
    // The check and at least one conversion logged in.
    EXPECT_GE(sshd.log().count("Accepted publickey"), 2) << sshd.log().toStdString();

    for (const QString &bad : {folders.root() + "/missing hosts.txt", folders.root()}) {
        const ProgramRun refused =
            RunWithoutDisplay({"--hosts", bad, "--quit-when-done", list, "runasap"});
        EXPECT_EQ(refused.exitCode, 2) << refused.out.toStdString();
        EXPECT_TRUE(refused.out.startsWith("Cannot read the hosts file " + bad + ": "))
            << refused.out.toStdString();
        EXPECT_EQ(FilesUnder(out).size(), 4);
    }
}

} // namespace
