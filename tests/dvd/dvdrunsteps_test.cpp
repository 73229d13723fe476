// The DVD run's step chain with small shell steps standing in for the tools: the
// steps of all jobs run in order, a failing step fails its job and skips the rest of
// it, the bars only move forward, and the end-of-run check and notices.
#include "app/services.h"
#include "dvd/dvdrun.h"
#include "logs/logs.h"
#include "run/afterrun.h"
#include "run/jobslot.h"
#include "testutil.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// How every step of the last run ended, as exit codes: -1 when the tool did not
// start or was killed, -2 when the step did not run.
QList<int> ExitCodes(const TDVDRun &run) {
    // The list is flat: job by job and, within a job, step by step, so the codes of a second job
    // follow directly after the last step of the first. Steps that did not run keep a place as -2,
    // which keeps the positions fixed.
    QList<int> codes;
    for (const TToolJob &job : run.Slot().Jobs())
        for (const TToolStep &step : job.Steps)
            codes << (step.End == TJobEnd::Exited ? step.ExitStatus
                      : step.End == TJobEnd::NotRun || step.End == TJobEnd::Skipped ? -2
                                                                                    : -1);
    return codes;
}

// A step that prints MEncoder-like progress lines, writes File (when given) and ends
// with Code.
void AddStep(TDVDJob &job, const QString &info, int code, const QString &file = QString(),
             double seconds = 0.3) {
    // Ten lines are printed with a tenth of the given time after each, so the default 0.3 sleeps
    // 0.03 s ten times. The parentheses are escaped because the echo text is unquoted and sh would
    // otherwise parse them. The percent sign after $p is followed by a backslash, not a digit, so
    // arg() replaces only %1.
    QString script = QStringLiteral("for p in 10 20 30 40 50 60 70 80 90 95; do echo Pos: "
                                    "1.0s 10f \\($p%\\) 0.00fps; sleep %1; done; ")
                         .arg(seconds / 10);
    // The file is written before the exit, so a step with a non-zero code can still leave its
    // output behind. The path is put between single quotes and must not contain one itself.
    if (!file.isEmpty())
        script += QStringLiteral("echo data > '") + file + QStringLiteral("'; ");
    script += QStringLiteral("exit ") + QString::number(code);
    TToolStep step;
    step.Program = QStringLiteral("/bin/sh");
    step.Arguments.Add(QStringLiteral("-c")).AddPath(script);
    step.Caption = info;
    step.Kind = int(TDVDProcessType::dvdmencoder);
    step.Output = file;
    job.Job.Steps << step;
}

// Each test gets a fresh run, folder and pair of flags. The completed signal sets done, which the
// tests wait on, and allFound, which keeps the signal's argument.
struct Steps : ::testing::Test {
    testutil::ScopedServices services;
    QTemporaryDir tmp;
    TDVDRun run;
    bool done = false, allFound = false;

    void SetUp() override {
        // The log is reached through Services and outlives a single test, so lines from an earlier
        // test could satisfy the text checks here.
        Services::logs().MainLog.clear();
        run.SetSettingsProvider([] {
            TDVDRunSettings s;
            s.Title = "Vantri";
            return s;
        });
        QObject::connect(&run, &TDVDRun::completed, [this](bool ok) {
            allFound = ok;
            done = true;
        });
    }
    QString File(const char *name) { return tmp.path() + "/" + name; }
};

TEST_F(Steps, SixStepsInOrderWithForwardBars) {
    TDVDJob a, b;
    // Four steps without output plus the muxing make five for the first job; the second job adds
    // the sixth.
    for (const char *info : {"First pass", "Second pass", "Extracting audio", "Extracting video"})
        AddStep(a, info, 0);
    AddStep(a, "Muxing", 0, File("a.mp4"));
    a.Job.FilesToCheck << File("a.mp4");
    AddStep(b, "Encoding", 0, File("b.avi"));
    b.Job.FilesToCheck << File("b.avi");
    run.AddBuiltJob(a);
    run.AddBuiltJob(b);

    QList<int> totals, steps;
    // Stays -1 if the fourth step never starts, which then fails the comparison with 3 * 100 / 6 =
    // 50.
    int totalAfterThird = -1;
    // The first timer tick once the third step has ended.
    QObject::connect(&run.Slot(), &TJobSlot::stepStarted, [&](int job, int step) {
        // Indexes count from 0, so the start of step 3 means that steps 0 to 2 have ended.
        if (job == 0 && step == 3) {
            // The tick is called by hand, so the reading does not depend on when a timer fires.
            run.DVDPosTimerTimer();
            totalAfterThird = run.TotalProgress();
        }
    });
    QObject::connect(&run, &TDVDRun::progressChanged, [&] {
        if (run.IsRunning()) {
            totals << run.TotalProgress();
            steps << run.StepProgress();
        }
    });
    ASSERT_TRUE(run.Start());
    EXPECT_EQ(run.Slot().StepCount(), 6);
    // Read straight after Start, before the wait: the first job is at zero and the second has not
    // had its turn.
    EXPECT_EQ(run.Row(0).Progress, "0");
    EXPECT_EQ(run.Row(1).Progress, "Waiting...");
    ASSERT_TRUE(testutil::waitFor([&] { return done; }, 60000));
    EXPECT_TRUE(allFound);
    EXPECT_GE(totalAfterThird, 3 * 100 / 6);
    // Equal neighbours pass, a single drop fails.
    EXPECT_TRUE(std::is_sorted(totals.begin(), totals.end()));
    EXPECT_EQ(ExitCodes(run), (QList<int>{0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(run.Row(0).State, TDVDRun::rsDone);
    EXPECT_EQ(run.Row(1).Progress, "100");
    EXPECT_TRUE(Services::logs().MainLog.join("\n").contains("Ripping took 00:00:"));
    EXPECT_TRUE(
        Services::logs().MainLog.join("\n").contains("Vantri could locate all output files."));
    ASSERT_EQ(services.ui.notices.size(), 1);
    EXPECT_EQ(services.ui.notices[0].text, "Vantri finished ripping DVD.");

    // A second Start runs every job again.
    done = false;
    // With the first run's file gone, finding it at the end proves that the second run wrote it.
    QFile::remove(File("b.avi"));
    ASSERT_TRUE(run.Start());
    EXPECT_EQ(run.Row(1).Progress, "Waiting...");
    // This wait needs done cleared before Start; the flag left by the first run would end it at
    // once.
    ASSERT_TRUE(testutil::waitFor([&] { return done; }, 60000));
    EXPECT_TRUE(QFileInfo::exists(File("b.avi")));
}

TEST_F(Steps, FailingStepSkipsTheRestOfItsJobOnly) {
    TDVDJob a, b, c;
    AddStep(a, "Encoding", 0, File("a.avi"));
    AddStep(a, "Encoding", 1); // FFmpeg fails
    AddStep(a, "Renaming", 0, File("renamed"));
    a.Job.FilesToCheck << File("a.avi");
    AddStep(b, "Encoding", 0, File("b.avi"));
    b.Job.FilesToCheck << File("b.avi");
    AddStep(c, "Encoding", 0); // exits 0 but writes nothing
    c.Job.FilesToCheck << File("c.avi");
    for (const TDVDJob &job : {a, b, c})
        run.AddBuiltJob(job);
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(testutil::waitFor([&] { return done; }, 60000));
    EXPECT_FALSE(allFound);
    // Job a gives 0, 1 and -2 for the skipped renaming; b and c give one 0 each, so the failure
    // did not spread past its own job.
    EXPECT_EQ(ExitCodes(run), (QList<int>{0, 1, -2, 0, 0}));
    EXPECT_FALSE(QFileInfo::exists(File("renamed")));
    EXPECT_EQ(run.Row(0).State, TDVDRun::rsFailed); // its output exists, but a step failed
    EXPECT_EQ(run.Row(1).State, TDVDRun::rsDone);
    EXPECT_EQ(run.Row(2).State, TDVDRun::rsFailed); // no output
    // Only missing files are listed: a.avi was written before its job failed, so it is absent here
    // although row 0 is failed.
    EXPECT_EQ(run.FailedFiles(), QStringList{File("c.avi")});
    ASSERT_EQ(services.ui.notices.size(), 1);
    EXPECT_EQ(services.ui.notices[0].text, "Vantri failed to rip DVD. Please check logs.");
    EXPECT_TRUE(Services::logs().MainLog.join("\n").contains("ended with exit status 1"));
}

TEST_F(Steps, RemovingAJobMovesTheOthersUp) {
    TDVDJob a, b, c;
    AddStep(a, "Encoding", 0);
    AddStep(b, "Encoding", 0, File("b.avi"));
    AddStep(c, "Encoding", 0, File("c.avi"));
    b.Job.FilesToCheck << File("b.avi");
    c.Job.FilesToCheck << File("c.avi");
    b.Job.Caption = "b";
    c.Job.Caption = "c";
    for (const TDVDJob &job : {a, b, c})
        run.AddBuiltJob(job);
    // Row 0 is job a, so b and c move to rows 0 and 1, and the later checks read them there.
    run.RemoveJobs({0});
    ASSERT_EQ(run.JobCount(), 2);
    EXPECT_EQ(run.Row(0).Caption, "b");
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(testutil::waitFor([&] { return done; }, 60000));
    EXPECT_EQ(run.Row(0).Progress, "100");
    EXPECT_EQ(run.Row(1).Progress, "100");
    EXPECT_TRUE(allFound);
}

TEST_F(Steps, PostEncodeActions) {
    // Each case expects exactly one of the three effects, so an action that also triggers another
    // one fails too.
    struct Case {
        int action;
        bool opened, exitAsked, closed;
    } cases[] = {{int(TAfterRunAction::OpenFolder), true, false, false},
                 {int(TAfterRunAction::Close), false, false, true},
                 {int(TAfterRunAction::Shutdown), false, true, false}};
    for (const Case &k : cases) {
        // Every case builds its own run, so no job or action carries over from the case before;
        // the fixture's run stays idle.
        TDVDRun r;
        r.SetSettingsProvider([this] {
            TDVDRunSettings s;
            s.Title = "Vantri";
            s.OutputFolder = tmp.path();
            return s;
        });
        TDVDJob job;
        // 0.05 makes each of the ten sleeps 0.005 s, which keeps the three runs short.
        AddStep(job, "Encoding", 0, File("x.avi"), 0.05);
        job.Job.FilesToCheck << File("x.avi");
        r.AddBuiltJob(job);
        r.SetPostEncodeIndex(k.action);
        bool closed = false, finished = false;
        QObject::connect(&r, &TDVDRun::closeRequested, [&] { closed = true; });
        QObject::connect(&r, &TDVDRun::completed, [&](bool) { finished = true; });
        // The recorded desktop calls are shared by all cases; without clearing, the folder opened
        // in the first case would still count in the second.
        services.desktop.opened.clear();
        services.desktop.exits.clear();
        ASSERT_TRUE(r.Start());
        ASSERT_TRUE(testutil::waitFor([&] { return finished; }, 60000));
        EXPECT_EQ(!services.desktop.opened.isEmpty(), k.opened) << k.action;
        EXPECT_EQ(!services.desktop.exits.isEmpty(), k.exitAsked) << k.action;
        EXPECT_EQ(closed, k.closed) << k.action;
    }
}

} // namespace
