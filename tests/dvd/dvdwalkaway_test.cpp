// A DVD queue left alone: the queue's time left, pause and resume of the rip's tools
// (by the user, by Ctrl+Z on a terminal, and while the output folder lacks the
// rip's size), the stall watchdog, sleep held off, one notice and the finishing
// command. The tools are stand-ins of known speed that print MEncoder's status lines;
// the headless rip reads a generated DVD-Video folder with the real MPlayer.
#include "app/services.h"
#include "dvd/dvdcommand.h"
#include "dvd/dvdheadless.h"
#include "dvd/dvdreader.h"
#include "dvd/dvdrun.h"
#include "dvdfixture.h"
#include "dvdtoolenv.h"
#include "logs/logs.h"
#include "run/jobslot.h"
#include "testutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/mount.h>

using testutil::waitFor;

namespace {

constexpr qint64 MiB = 1024 * 1024;

// A rip step of a stand-in MEncoder: `ticks` status lines 0.1 s apart, then the file.
// A negative count prints one line and hangs.
TDVDJob StandInJob(const QString &out, int ticks, qint64 expectedBytes = 0) {
    const QString script =
        ticks < 0 ? QStringLiteral("echo 'Pos:   0.1s      2f ( 1%%)'; exec sleep 600")
                  : QStringLiteral("i=0; while [ $i -lt %1 ]; do i=$((i+1)); "
                                   "echo \"Pos:   $i.0s    ${i}f ($((i*100/%1))%%)\"; sleep 0.1; "
                                   "done; echo rip > '%2'")
                        .arg(ticks)
                        .arg(out);
    TToolStep step;
    step.Program = QStringLiteral("/bin/sh");
    step.Arguments = TCommandArgs{QStringLiteral("-c"), QString(script).replace("%%", "%")};
    step.Kind = int(TDVDProcessType::dvdmencoder);
    step.Caption = QStringLiteral("Encoding");
    step.Output = out;
    TDVDJob job;
    job.Job.Steps << step;
    job.Job.Caption = QFileInfo(out).fileName();
    job.Job.FilesToCheck << out;
    job.OutputFile = out;
    job.ExpectedBytes = expectedBytes;
    return job;
}

struct DVDWalkAway : ::testing::Test {
    testutil::ScopedServices services;
    QTemporaryDir temp;
    TDVDRun run;
    TDVDRunSettings settings;
    QString out;

    void SetUp() override {
        Services::logs().MainLog.clear();
        out = temp.path() + "/out";
        QDir().mkpath(out);
        settings.Title = "Vantri";
        settings.OutputFolder = out;
        run.SetEnvironment(DVDToolEnvironment(temp.path()));
        run.SetSettingsProvider([this] { return settings; });
    }

    bool LogHas(const QString &text) const {
        return Services::logs().MainLog.join('\n').contains(text);
    }
};

} // namespace

TEST(DVDExpectedSize, BitrateTimesTheSecondsRipped) {
    TTitle title;
    title.DurationStr = "600.0";
    title.AudioStreams << TAudioStream{"ac3, en", "128"};
    title.Chapters = {"0:02:00.000", "0:05:00.000"}; // chapter 2 and 3 start here
    ConversionOptions o;
    o.VideoBitrate = "1000";
    o.AudioBitrate = "128";
    struct Case {
        int start, end;
        bool audio;
        QString videoBitrate;
        qint64 bytes;
    } cases[] = {
        {1, 3, true, "1000", 1128ll * 125 * 600},  // the whole title
        {2, 3, true, "1000", 1128ll * 125 * 480},  // from 2:00 to the end
        {2, 2, true, "1000", 1128ll * 125 * 180},  // chapter 2 alone
        {1, 1, false, "1000", 1000ll * 125 * 120}, // no audio: the video alone
        {1, 3, true, "", 0},                       // no bitrate: unknown
    };
    for (const Case &c : cases) {
        TDVDChoices choices;
        choices.HasTitle = true;
        choices.Title = title;
        choices.AudioIndex = c.audio ? 0 : -1;
        choices.DisableAudio = !c.audio;
        choices.StartChapter = c.start;
        choices.EndChapter = c.end;
        o.VideoBitrate = c.videoBitrate;
        EXPECT_EQ(DVDExpectedBytes(o, choices), c.bytes) << c.start << "-" << c.end;
    }
    // The built job carries it for the run's space check.
    TDVDChoices whole;
    whole.Folder = "/dvd";
    whole.HasTitle = true;
    whole.Title = title;
    whole.AudioIndex = 0;
    whole.StartChapter = 1;
    whole.EndChapter = 3;
    whole.OutputName = "movie";
    o.VideoBitrate = "1000";
    o.OutputFolder = QDir::tempPath();
    TOutputReservation names;
    TDVDEnvironment env;
    EXPECT_EQ(BuildDVDJob(o, whole, env, names, 0).ExpectedBytes, 1128ll * 125 * 600);
}

TEST_F(DVDWalkAway, TimeLeftPauseResumeNoticeAndFinishingCommand) {
    // Three rips of about two seconds each.
    for (int i = 0; i < 3; ++i)
        run.AddBuiltJob(StandInJob(out + QStringLiteral("/rip%1.avi").arg(i), 20));
    const QString env = temp.path() + "/finish.env";
    ASSERT_TRUE(testutil::writeExecutable(temp.path() + "/finish.sh",
                                          "#!/bin/sh\nenv > '" + env.toUtf8() + ".part'\nmv '" +
                                              env.toUtf8() + ".part' '" + env.toUtf8() + "'\n"));
    const QString inhibit = temp.path() + "/inhibit.sh";
    ASSERT_TRUE(testutil::writeExecutable(inhibit, "#!/bin/sh\nexec cat\n"));
    settings.Guard.HoldOffSleep = true;
    settings.Guard.FinishCommand = temp.path() + "/finish.sh";
    // No logind here: the stand-in inhibitor holds the lock as systemd-inhibit would.
    run.Guard().Inhibitor().SetBusAddress("unix:path=" + temp.path() + "/no-bus");
    run.Guard().Inhibitor().SetInhibitProgram(inhibit);
    QSignalSpy completed(&run, &TDVDRun::completed);
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(
        waitFor([&] { return run.Guard().Inhibitor().State() == TSleepInhibitor::HeldByChild; }));

    // Once the first rip has ended the pace is known: about two rips are left.
    ASSERT_TRUE(
        waitFor([&] { return run.Slot().StepsEnded() == 1 && run.Slot().Percent() > 0; }, 60000));
    const QString estimate = run.EstimateText();
    EXPECT_TRUE(QRegularExpression("^1/3 jobs, 0:00:0\\d left$").match(estimate).hasMatch())
        << estimate.toStdString();
    const double left = run.Guard().SecondsLeft(1, 3);
    EXPECT_GT(left, 1.0);
    EXPECT_LT(left, 12.0);
    EXPECT_TRUE(run.TimeLeftText().endsWith(" left"));

    // Pause: the tool is stopped (state T) and writes nothing; the run's time stands.
    const qint64 pid = run.Slot().ProcessId();
    ASSERT_GT(pid, 0);
    QSignalSpy paused(&run, &TDVDRun::pausedChanged);
    run.Pause();
    EXPECT_TRUE(run.IsPaused());
    ASSERT_TRUE(waitFor([&] { return testutil::processGroupStopped(pid); }, 5000));
    const int percent = run.Slot().Percent();
    const int time = run.TimePassed();
    QTest::qWait(1500);
    EXPECT_EQ(run.Slot().Percent(), percent) << "the stopped tool prints nothing";
    EXPECT_LE(run.TimePassed(), time + 1);
    EXPECT_TRUE(LogHas("DVD ripping paused by user."));
    run.Resume();
    EXPECT_FALSE(run.IsPaused());
    ASSERT_TRUE(waitFor([&] { return !testutil::processGroupStopped(pid); }, 5000));
    ASSERT_EQ(paused.size(), 2);
    EXPECT_TRUE(paused.at(0).at(0).toBool());
    EXPECT_FALSE(paused.at(1).at(0).toBool());

    ASSERT_TRUE(waitFor([&] { return completed.size() == 1; }, 60000));
    EXPECT_TRUE(completed.first().first().toBool());
    EXPECT_EQ(run.Guard().Inhibitor().State(), TSleepInhibitor::Released);
    // One notice for the queue, with its counts.
    ASSERT_EQ(services.ui.notices.size(), 1);
    EXPECT_EQ(services.ui.notices[0].caption, "Vantri: 3 done");
    EXPECT_EQ(services.ui.notices[0].text, "Vantri finished ripping DVD.");
    // The finishing command got the outcome in its environment.
    ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(env); }, 10000));
    QFile f(env);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList vars = QString::fromUtf8(f.readAll()).split('\n');
    for (const QString &want :
         QStringList{"VANTRI_RUN=dvd", "VANTRI_DONE=3", "VANTRI_FAILED=0", "VANTRI_TOTAL=3",
                     "VANTRI_EXIT_STATUS=0", QString("VANTRI_OUTPUT_FOLDER=") + out})
        EXPECT_TRUE(vars.contains(want)) << want.toStdString();
}

TEST_F(DVDWalkAway, StopWhilePausedEndsTheToolAndReleasesSleep) {
    run.AddBuiltJob(StandInJob(out + "/hang.avi", -1));
    const QString inhibit = temp.path() + "/inhibit.sh";
    ASSERT_TRUE(testutil::writeExecutable(inhibit, "#!/bin/sh\nexec cat\n"));
    settings.Guard.HoldOffSleep = true;
    run.Guard().Inhibitor().SetBusAddress("unix:path=" + temp.path() + "/no-bus");
    run.Guard().Inhibitor().SetInhibitProgram(inhibit);
    QSignalSpy stopped(&run, &TDVDRun::stopped);
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(waitFor([&] { return run.Slot().ProcessId() > 0; }));
    const qint64 pid = run.Slot().ProcessId();
    run.Pause();
    ASSERT_TRUE(waitFor([&] { return testutil::processGroupStopped(pid); }, 5000));
    run.StopRun();
    EXPECT_EQ(stopped.size(), 1);
    EXPECT_FALSE(run.IsPaused());
    EXPECT_EQ(run.Guard().Inhibitor().State(), TSleepInhibitor::Released);
    ASSERT_TRUE(waitFor([&] { return !run.Slot().IsRunning(); }, 20000));
    // Ended by the stop's SIGTERM, not by the kill after the grace time.
    const TToolStep &step = run.Slot().Jobs()[0].Steps[0];
    EXPECT_EQ(step.End, TJobEnd::Stopped);
    EXPECT_EQ(step.ExitStatus, SIGTERM);
    EXPECT_FALSE(testutil::processAlive(pid));
    EXPECT_TRUE(services.ui.notices.isEmpty()) << "a stopped run sends no notice";
}

TEST_F(DVDWalkAway, StalledToolIsRunOnceMoreThenFailed) {
    settings.StallSeconds = 1;
    run.AddBuiltJob(StandInJob(out + "/hang.avi", -1));
    run.AddBuiltJob(StandInJob(out + "/good.avi", 5));
    QSignalSpy completed(&run, &TDVDRun::completed);
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(waitFor([&] { return completed.size() == 1; }, 60000));
    EXPECT_FALSE(completed.first().first().toBool());
    EXPECT_EQ(run.Row(0).State, TDVDRun::rsFailed);
    EXPECT_EQ(run.Row(1).State, TDVDRun::rsDone);
    EXPECT_TRUE(LogHas("DVD job hang.avi: Encoding stalled after 1 s; it runs once more."))
        << Services::logs().MainLog.join('\n').toStdString();
    EXPECT_TRUE(LogHas("DVD job hang.avi failed: Encoding: sh stalled after 1 s"))
        << Services::logs().MainLog.join('\n').toStdString();
    ASSERT_EQ(services.ui.notices.size(), 1);
    EXPECT_EQ(services.ui.notices[0].caption, "Vantri: 1 done, 1 failed");
}

TEST_F(DVDWalkAway, PausesWhileTheOutputFolderLacksTheRipsSize) {
    const QString small = temp.path() + "/small";
    ASSERT_TRUE(QDir().mkpath(small));
    if (::mount("tmpfs", QFile::encodeName(small).constData(), "tmpfs", 0, "size=100m") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs root): " << strerror(errno);
    struct Unmount {
        QByteArray path;
        ~Unmount() { ::umount2(path.constData(), MNT_DETACH); }
    } unmount{QFile::encodeName(small)};
    // 40 MiB taken: the rip's 20 MiB and the margin do not fit in the 60 left.
    QFile filler(small + "/filler");
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
    ASSERT_EQ(filler.write(QByteArray(40 * MiB, 'x')), 40 * MiB);
    filler.close();
    settings.OutputFolder = small;
    settings.Guard.CheckDiskSpace = true;
    run.AddBuiltJob(StandInJob(small + "/big.avi", 20, 20 * MiB));
    QSignalSpy paused(&run, &TDVDRun::pausedChanged);
    QSignalSpy completed(&run, &TDVDRun::completed);
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(waitFor([&] { return run.IsPaused(); }, 10000));
    ASSERT_GE(paused.size(), 1);
    const QString why = paused.first().at(1).toString();
    EXPECT_TRUE(why.startsWith("Paused: not enough free space in " + small)) << why.toStdString();
    EXPECT_TRUE(why.contains("MB needed")) << why.toStdString();
    ASSERT_TRUE(
        waitFor([&] { return testutil::processGroupStopped(run.Slot().ProcessId()); }, 5000));
    // Space freed: the run goes on by itself.
    filler.remove();
    ASSERT_TRUE(waitFor([&] { return !run.IsPaused(); }, 10000));
    ASSERT_TRUE(waitFor([&] { return completed.size() == 1; }, 60000));
    EXPECT_TRUE(completed.first().first().toBool());
    EXPECT_TRUE(LogHas("Space was freed in " + small));
}

TEST_F(DVDWalkAway, HeadlessRipPrintsTheTimeLeftAndHonoursCtrlZ) {
    // The real MPlayer reads the folder; a stand-in MEncoder of known speed rips (its
    // file made by FFmpeg, so that the output check finds video and audio).
    const QString mencoder = temp.path() + "/mencoder";
    ASSERT_TRUE(testutil::writeExecutable(
        mencoder, "#!/bin/sh\nout=\nwhile [ $# -gt 0 ]; do [ \"$1\" = -o ] && out=\"$2\"; shift; "
                  "done\ni=0\nwhile [ $i -lt 30 ]; do i=$((i+1)); echo \"Pos:   $i.0s    ${i}f "
                  "($((i*100/30))%)\"; sleep 0.1; done\n"
                  "exec /usr/bin/ffmpeg -v error -y -f lavfi -i testsrc=size=64x48:duration=1 "
                  "-f lavfi -i sine=duration=1 -c:v mpeg4 -c:a mp2 \"$out\"\n"));
    TDVDEnvironment env = DVDToolEnvironment(temp.path());
    env.MencoderPath = mencoder;
    run.SetEnvironment(env);
    TDVDReader reader(testutil::installedMPlayer());
    ConversionOptions options;
    options.OutputFolder = out;
    TDVDRipRequest request;
    request.Folder = dvdfixture::Folder("two-titles");
    request.Title = 1;
    std::FILE *terminal = std::tmpfile();
    THeadlessDVD headless(reader, run, options, request, terminal);
    QSignalSpy finished(&headless, &THeadlessDVD::finished);
    headless.Start();
    ASSERT_TRUE(waitFor([&] { return run.Slot().Percent() >= 20 || finished.size() > 0; }, 120000))
        << testutil::printed(terminal).toStdString();
    ASSERT_TRUE(finished.isEmpty()) << testutil::printed(terminal).toStdString();
    const qint64 pid = run.Slot().ProcessId();

    ::raise(SIGTSTP); // would stop this whole program without the handler
    ASSERT_TRUE(waitFor([&] { return run.IsPaused(); }, 5000));
    ASSERT_TRUE(waitFor([&] { return testutil::processGroupStopped(pid); }, 5000));
    EXPECT_TRUE(testutil::printed(terminal).contains("Paused: the tools are held."));
    ::raise(SIGCONT);
    ASSERT_TRUE(waitFor([&] { return !run.IsPaused(); }, 5000));

    ASSERT_TRUE(waitFor([&] { return finished.size() == 1; }, 60000))
        << testutil::printed(terminal).toStdString();
    const QString printed = testutil::printed(terminal);
    EXPECT_EQ(finished.first().first().toInt(), 0) << printed.toStdString();
    EXPECT_TRUE(printed.contains("Continuing.")) << printed.toStdString();
    // "Encoding [00:00:02] step 40%, total 40%, 0/1 jobs, 0:00:02 left".
    EXPECT_TRUE(QRegularExpression("step \\d+%, total \\d+%, 0/1 jobs, 0:00:0\\d left")
                    .match(printed)
                    .hasMatch())
        << printed.toStdString();
    std::fclose(terminal);
}
