// A run left alone, with workers running stand-in tools of known speed: the whole
// queue's estimate, pause and resume of every slot, the pause for disk space on a
// real small filesystem, and the end with its notice and finishing command.
#include "run/jobslot.h"
#include "run/runguard.h"
#include "testutil.h"

#include "app/services.h"
#include "logs/logs.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <sys/mount.h>

using testutil::ScopedServices;

namespace {

// A tool that reports 5 % every tenth of a second: two seconds a job.
TToolJob ProgressJob() {
    TToolStep step;
    step.Program = "/bin/sh";
    // Twenty rounds print 5% to 100%. The sleep follows the echo, so the tool still runs for a
    // tenth of a second after reporting 100%.
    step.Arguments.Add({"-c", "i=0; while [ $i -lt 20 ]; do i=$((i+1)); echo \"$((i*5))%\"; "
                              "sleep 0.1; done"});
    TToolJob job;
    job.Steps << step;
    return job;
}

// Gives -1 for a line that is not a bare percentage: "35%" gives 35, while "35 %" or "at 35%"
// gives -1.
int ParsePercent(const TToolStep &, const QString &line) {
    static const QRegularExpression percent("^(\\d+)%$");
    const auto match = percent.match(line);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// Two workers sharing a queue of jobs, followed by a guard the way a run follows them.
struct TwoSlotRun {
    static constexpr int WorkerCount = 2;
    std::array<std::unique_ptr<TJobSlot>, WorkerCount> workers;
    // Declared after the workers, so it is destroyed before them. The pauser and the timer's
    // handler hold this object's address, so a TwoSlotRun must stay where it was built.
    TRunGuard guard;
    int total = 0;
    QTimer sampler;

    explicit TwoSlotRun(int jobs) {
        for (auto &slot : workers) {
            slot = std::make_unique<TJobSlot>();
            slot->SetProgressParser(ParsePercent);
        }
        // Jobs are dealt out in turn: of six, worker 0 gets numbers 0, 2 and 4, and worker 1 gets
        // 1, 3 and 5.
        for (int i = 0; i < jobs; ++i)
            workers[i % WorkerCount]->AddJob(ProgressJob());
        total = jobs;
        guard.SetPauser([this](bool pause) {
            for (auto &slot : workers)
                pause ? slot->Pause() : slot->Resume();
        });
        TRunGuard::TOptions options;
        options.HoldOffSleep = false;
        options.CheckDiskSpace = false;
        guard.SetOptions(options);
        sampler.setInterval(100);
        QObject::connect(&sampler, &QTimer::timeout, [this] { Sample(); });
    }
    // Looks at the first step only, which is enough because ProgressJob makes one step a job. A
    // job that was killed or is still waiting does not count.
    int Finished() const {
        int count = 0;
        for (const auto &slot : workers)
            for (const TToolJob &job : slot->Jobs())
                count += job.Steps[0].End == TJobEnd::Exited ? 1 : 0;
        return count;
    }
    bool Running() const {
        for (const auto &slot : workers)
            if (slot->IsRunning())
                return true;
        return false;
    }
    // Passes each worker's current job and percentage to the guard, which is where its estimate
    // gets the progress from.
    void Sample() {
        for (int i = 0; i < WorkerCount; ++i)
            guard.SampleSlot(i, workers[i]->CurrentJob(), workers[i]->Percent());
    }
    // The guard begins before the first tool starts, so its clock covers the whole run, and
    // sampling follows once there is work to sample.
    void Start() {
        guard.Begin("test");
        for (auto &slot : workers)
            slot->Start();
        sampler.start();
    }
};

} // namespace

TEST(RunGuard, WholeQueueEstimateAtHalfTimeIsWithinFifteenPercent) {
    TwoSlotRun run(6);                      // three jobs a slot, about six seconds
    QList<QPair<qint64, double>> estimates; // (elapsed ms, seconds left)
    QElapsedTimer wall;
    // Qt calls handlers in the order they were connected. Sample was connected in the constructor,
    // so each estimate here already includes the newest percentages.
    QObject::connect(&run.sampler, &QTimer::timeout, [&] {
        estimates << qMakePair(wall.elapsed(), run.guard.SecondsLeft(run.Finished(), run.total));
    });
    wall.start();
    run.Start();
    QTRY_VERIFY_WITH_TIMEOUT(!run.Running(), 60000);
    const qint64 totalMs = wall.elapsed();
    EXPECT_EQ(run.Finished(), 6);

    // The sample nearest to half time, against the time that was really left.
    auto half = std::min_element(estimates.begin(), estimates.end(), [&](auto a, auto b) {
        // For a run of 6200 ms this picks the estimate taken closest to 3100 ms.
        return std::abs(a.first - totalMs / 2) < std::abs(b.first - totalMs / 2);
    });
    // With no estimates min_element returns end(), which must not be dereferenced below.
    ASSERT_NE(half, estimates.end());
    // The tolerance shrinks with the time left: with 3 s to go, the estimate may be off by 0.45 s.
    const double trueLeft = (totalMs - half->first) / 1000.0;
    EXPECT_NEAR(half->second, trueLeft, 0.15 * trueLeft)
        << "at " << half->first << " ms of " << totalMs << " ms";
    // The run is over by now, but these calls pass their own counts: 3 of 6 still gives a time,
    // below ten seconds, while 6 of 6 leaves none.
    EXPECT_EQ(run.guard.EstimateText(6, 6), "6/6 jobs, 0:00:00 left");
    // The time alone, for captions: nothing once everything is done.
    EXPECT_TRUE(
        QRegularExpression("^0:00:0\\d left$").match(run.guard.TimeLeftText(3, 6)).hasMatch())
        << run.guard.TimeLeftText(3, 6).toStdString();
    EXPECT_EQ(run.guard.TimeLeftText(6, 6), QString());
}

TEST(RunGuard, PausedRunHoldsEveryToolAndLeavesThePauseOutOfItsTime) {
    TwoSlotRun run(4);
    QSignalSpy progress0(run.workers[0].get(), &TJobSlot::progress);
    QElapsedTimer wall;
    wall.start();
    run.Start();
    // Waits for some progress first, so there is an estimate to freeze.
    QTRY_VERIFY_WITH_TIMEOUT(progress0.size() >= 3, 20000);

    run.guard.Pause();
    EXPECT_TRUE(run.guard.IsPausedByUser());
    EXPECT_TRUE(run.workers[0]->IsPaused() && run.workers[1]->IsPaused());
    // Output that a tool wrote just before the pause may still arrive, so the counts are taken
    // after it had time to come in.
    QTest::qWait(400);
    const qint64 atPause = progress0.size();
    const qint64 elapsedAtPause = run.guard.ElapsedMs();
    const double leftAtPause = run.guard.SecondsLeft(run.Finished(), run.total);
    // A running tool would report about fifteen times in this wait, so an unchanged count means it
    // is really held.
    QTest::qWait(1500);
    EXPECT_EQ(progress0.size(), atPause) << "no tool works while paused";
    EXPECT_EQ(run.guard.ElapsedMs(), elapsedAtPause) << "the run's time stands still";
    EXPECT_NEAR(run.guard.SecondsLeft(run.Finished(), run.total), leftAtPause, 0.01)
        << "the estimate stands still too";

    run.guard.Resume();
    QTRY_VERIFY_WITH_TIMEOUT(progress0.size() > atPause, 20000);
    // A stop while paused ends everything.
    run.guard.Pause();
    // The tools are suspended at this moment, and the stop must end them without a resume first.
    for (auto &slot : run.workers)
        slot->Stop();
    QTRY_VERIFY_WITH_TIMEOUT(!run.Running(), 20000);
    // The first pause lasted at least 1900 ms with both waits. Asking for only 1500 ms leaves room
    // for timer inaccuracy and the time between the two clock readings.
    EXPECT_LE(run.guard.ElapsedMs(), wall.elapsed() - 1500);
}

// The numbers decide this test: the empty 100 MB filesystem covers the 84 MB needed, a 30 MB
// filler leaves about 70 MB and brings on the pause, and removing it lifts the pause again.
TEST(RunGuard, PausesForSpaceAndGoesOnWhenSpaceIsFreed) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath("out");
    ASSERT_TRUE(QDir().mkpath(folder));
    if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=100m") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs root): " << strerror(errno);
    // Declared after dir, so it unmounts before the temporary directory is removed, also when an
    // assertion leaves the test early. MNT_DETACH lets go of the mount even if something still
    // uses it.
    struct Unmount {
        QByteArray path;
        ~Unmount() { ::umount2(path.constData(), MNT_DETACH); }
    } unmount{QFile::encodeName(folder)};

    ScopedServices services;
    TRunGuard guard;
    int pauses = 0, resumes = 0;
    // The conditional yields the variable itself, so the increment reaches the right counter.
    guard.SetPauser([&](bool pause) { ++(pause ? pauses : resumes); });
    // 20 MB to write, with its margin 84 MB.
    guard.SetDiskNeed([&] { return TRunGuard::TDiskNeed{folder, 20 * 1024 * 1024, 0}; });
    TRunGuard::TOptions options;
    options.HoldOffSleep = false;
    guard.SetOptions(options);
    QSignalSpy changed(&guard, &TRunGuard::pausedChanged);
    guard.Begin("test");
    // Checks at once instead of waiting for the guard's timer, which shows that there is room
    // before the filler is written.
    guard.CheckDiskSpace();
    EXPECT_FALSE(guard.IsPaused());

    QFile filler(folder + "/filler");
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
    ASSERT_EQ(filler.write(QByteArray(30 * 1024 * 1024, 'x')), 30 * 1024 * 1024);
    // Closing writes out whatever QFile still buffers, so the free space has dropped before the
    // wait begins.
    filler.close();
    QTRY_VERIFY_WITH_TIMEOUT(guard.IsPausedForSpace(), 20000); // by its own timer
    EXPECT_EQ(pauses, 1);
    // The signal's second argument is the message, and the user must be shown that same text
    // exactly once.
    ASSERT_EQ(changed.size(), 1);
    const QString message = changed[0][1].toString();
    EXPECT_TRUE(message.contains(folder)) << message.toStdString();
    EXPECT_TRUE(message.contains("84 MB needed")) << message.toStdString();
    ASSERT_EQ(services.ui.messages.size(), 1);
    EXPECT_EQ(services.ui.messages[0].text, message);

    // The user's pause and resume meanwhile do not end the pause for space.
    guard.Pause();
    guard.Resume();
    EXPECT_TRUE(guard.IsPaused());
    // The pauser is called when the run changes between going and held, not for each reason, so a
    // second reason leaves the count at 1.
    EXPECT_EQ(pauses, 1);

    filler.remove();
    QTRY_VERIFY_WITH_TIMEOUT(!guard.IsPaused(), 20000);
    // One call in total also shows that the user's Resume above did not start the tools.
    EXPECT_EQ(resumes, 1);
    EXPECT_TRUE(Services::logs().MainLog.join('\n').contains("Space was freed in " + folder));
}

TEST(RunGuard, EndSendsOneNoticeAndRunsTheFinishingCommand) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ScopedServices services;
    TRunGuard guard;
    TRunGuard::TOptions options;
    options.HoldOffSleep = false;
    const QString result = dir.filePath("outcome.txt");
    // The shell puts the argument after the script into $0, so the result path gets in without
    // being part of the script text. The three variables come from the environment the guard gives
    // the command.
    options.FinishCommand =
        "/bin/sh -c \"echo $VANTRI_DONE $VANTRI_FAILED $VANTRI_EXIT_STATUS > $0\" \"" + result +
        "\"";
    guard.SetOptions(options);
    guard.Begin("test");
    TRunOutcome outcome;
    outcome.Kind = "conversion";
    outcome.Done = 38;
    outcome.Failed = 2;
    outcome.Total = 40;
    outcome.Status = TRunOutcome::SomeFailed;
    guard.End(outcome, "Vantri", "Vantri failed to convert 2 files. Please check logs.");
    // The second call must be ignored completely, as the single notice below shows.
    guard.End(outcome, "Vantri", "again"); // a run ends once
    ASSERT_EQ(services.ui.notices.size(), 1);
    EXPECT_EQ(services.ui.notices[0].caption, "Vantri: 38 done, 2 failed");
    // The command runs on its own after End returns, and the shell creates the file empty before
    // echo fills it. Waiting for a size above zero avoids reading too early.
    QTRY_VERIFY_WITH_TIMEOUT(QFile(result).size() > 0, 20000);
    QFile file(result);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Done, failed and exit status in that order; SomeFailed arrives as 1.
    EXPECT_EQ(file.readAll(), "38 2 1\n");
}
