// A slot left alone: pause and resume of its tool, a stop while paused, the stall
// watchdog, and a job that runs out of disk space.
#include "run/jobslot.h"
#include "testutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/mount.h>

using namespace testutil;

namespace {

// The kind selects which watchdog limit applies to the step, so tests that do not care about
// stalls can leave it at 0.
TToolStep Shell(const QString &script, const QStringList &args = {}, int kind = 0) {
    TToolStep step;
    step.Program = QStringLiteral("/bin/sh");
    step.Arguments.Add({QStringLiteral("-c"), script, QStringLiteral("sh")});
    for (const QString &arg : args)
        step.Arguments.AddPath(arg);
    step.Kind = kind;
    return step;
}

TToolJob Job(QList<TToolStep> steps) {
    TToolJob job;
    job.Steps = std::move(steps);
    return job;
}

// Prints a counter ten times a second until stopped.
const QString Ticker =
    QStringLiteral("i=0; while :; do i=$((i+1)); echo \"tick $i\"; sleep 0.1; done");

} // namespace

TEST(JobSlotWalkAway, PauseHoldsTheToolAndStopWhilePausedEndsIt) {
    TJobSlot slot;
    slot.AddJob(Job({Shell(Ticker)}));
    slot.AddJob(Job({Shell(QStringLiteral("echo never"))}));
    QSignalSpy lines(&slot, &TJobSlot::lineRead);
    QSignalSpy finished(&slot, &TJobSlot::finished);
    ASSERT_TRUE(slot.Start());
    QTRY_VERIFY_WITH_TIMEOUT(lines.size() >= 3, 20000);

    slot.Pause();
    EXPECT_TRUE(slot.IsPaused());
    // Lets lines that were already on their way when the pause came be read first. The 800 ms
    // after that would bring about eight ticks from a tool that still ran.
    QTest::qWait(400);
    const qint64 atPause = lines.size();
    QTest::qWait(800);
    EXPECT_EQ(lines.size(), atPause);
    slot.Resume();
    EXPECT_FALSE(slot.IsPaused());
    QTRY_VERIFY_WITH_TIMEOUT(lines.size() > atPause + 2, 20000);

    slot.Pause();
    slot.Stop();
    // Ended by its SIGTERM, not by the kill after the grace time.
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20000);
    EXPECT_FALSE(slot.IsRunning());
    EXPECT_EQ(slot.Jobs()[0].Steps[0].End, TJobEnd::Stopped);
    // SIGTERM and not SIGKILL shows that the paused tool was able to act on the request to end, so
    // a stop must not leave it held.
    EXPECT_EQ(slot.Jobs()[0].Steps[0].ExitStatus, SIGTERM);
    EXPECT_EQ(slot.Jobs()[1].Steps[0].End, TJobEnd::NotRun) << "nothing more runs";
}

TEST(JobSlotWalkAway, PausedBetweenStepsTheNextStepWaitsForResume) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString second = dir.filePath("second");
    TJobSlot slot;
    // The first step pauses the slot as it ends (the way a pause lands between steps).
    slot.AddJob(Job(
        {Shell(QStringLiteral("echo first")), Shell(QStringLiteral("echo x > \"$1\""), {second})}));
    // Pausing from within the signal lands the pause while the first step is ending, with no tool
    // left to hold; what has to be held is the start of the next step.
    QObject::connect(&slot, &TJobSlot::lineRead, &slot, [&](const QString &line) {
        if (line == "first")
            slot.Pause();
    });
    QSignalSpy finished(&slot, &TJobSlot::finished);
    ASSERT_TRUE(slot.Start());
    QTRY_COMPARE_WITH_TIMEOUT(slot.Jobs()[0].Steps[0].End, TJobEnd::Exited, 20000);
    QTest::qWait(500);
    EXPECT_FALSE(QFile::exists(second)) << "the next step has not started";
    // No tool is running at this point, but the slot still counts as running because its job is
    // not over.
    EXPECT_TRUE(slot.IsRunning());
    slot.Resume();
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20000);
    EXPECT_TRUE(slot.Jobs()[0].Done());

    // Stopped while held between steps: the held step ends as stopped without running.
    TJobSlot held;
    held.AddJob(Job({Shell(QStringLiteral("echo first")),
                     Shell(QStringLiteral("echo x > \"$1\""), {second + "2"})}));
    QObject::connect(&held, &TJobSlot::lineRead, &held, [&](const QString &line) {
        if (line == "first")
            held.Pause();
    });
    QSignalSpy heldFinished(&held, &TJobSlot::finished);
    ASSERT_TRUE(held.Start());
    QTRY_COMPARE_WITH_TIMEOUT(held.Jobs()[0].Steps[0].End, TJobEnd::Exited, 20000);
    held.Stop();
    QTRY_COMPARE_WITH_TIMEOUT(heldFinished.size(), 1, 20000);
    // Stopped and not NotRun: the slot had already moved on to this step and was holding it,
    // unlike the jobs behind a stopped one.
    EXPECT_EQ(held.Jobs()[0].Steps[1].End, TJobEnd::Stopped);
    EXPECT_FALSE(QFile::exists(second + "2"));
}

TEST(JobSlotWalkAway, AStalledStepIsRunOnceMoreThenFailsItsJob) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const int hangingKind = 5;
    TJobSlot slot;
    // The limit is in seconds and belongs to one kind, as the failure text "stalled after 1 s" and
    // the third job show.
    slot.Watchdog().SetLimit(hangingKind, 1);
    // Hangs every time: prints one line and writes a partial file, then nothing.
    const QString out = dir.filePath("hangs.out");
    // exec puts sleep in the place of the shell, so the silent tool is the very process the slot
    // started.
    TToolStep hangs =
        Shell(QStringLiteral("echo start; echo part > \"$1\"; exec sleep 600"), {out}, hangingKind);
    hangs.Output = out;
    slot.AddJob(Job({hangs, Shell(QStringLiteral("echo never"))}));
    // Hangs the first time only.
    const QString marker = dir.filePath("tried");
    const QString out2 = dir.filePath("second.out");
    // The marker carries the first try over to the second. It is not the step's Output, so
    // clearing up after the stalled try must leave it alone.
    TToolStep hangsOnce =
        Shell(QStringLiteral("if [ -e \"$1\" ]; then echo ok > \"$2\"; else touch \"$1\"; "
                             "exec sleep 600; fi"),
              {marker, out2}, hangingKind);
    hangsOnce.Output = out2;
    hangsOnce.CheckFile = out2;
    slot.AddJob(Job({hangsOnce}));
    // Another kind is not watched this closely: quiet for two seconds, then done.
    slot.AddJob(Job({Shell(QStringLiteral("sleep 2; echo done"), {}, 1)}));

    QSignalSpy retried(&slot, &TJobSlot::stepRetried);
    QSignalSpy finished(&slot, &TJobSlot::finished);
    ASSERT_TRUE(slot.Start());
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 60000);

    // One retry for each of the two jobs that hang. The first job's second stall brings no third
    // try, and the quiet third job brings none at all.
    ASSERT_EQ(retried.size(), 2);
    EXPECT_EQ(retried[0][0].toInt(), 0);
    EXPECT_EQ(retried[0][2].toInt(), 1);
    EXPECT_EQ(retried[1][0].toInt(), 1);
    const TToolJob &first = slot.Jobs()[0];
    EXPECT_FALSE(first.Done());
    EXPECT_EQ(first.Steps[0].Failure, "sh stalled after 1 s");
    EXPECT_EQ(first.Steps[1].End, TJobEnd::Skipped);
    EXPECT_FALSE(QFile::exists(out)) << "the stalled step's partial output is removed";
    EXPECT_TRUE(slot.Jobs()[1].Done()) << "the second try of a step that hung once works";
    EXPECT_TRUE(slot.Jobs()[2].Done());
}

TEST(JobSlotWalkAway, AJobThatRunsOutOfSpaceLeavesNoPartialFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString mountPoint = dir.filePath("small");
    ASSERT_TRUE(QDir().mkpath(mountPoint));
    if (::mount("tmpfs", QFile::encodeName(mountPoint).constData(), "tmpfs", 0, "size=2m") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs root): " << strerror(errno);
    // Declared after the folder and before the slot, so the slot goes first, then the mount, and
    // the folder is removed last. MNT_DETACH takes the mount away even if something in it is still
    // in use.
    struct Unmount {
        QByteArray path;
        ~Unmount() { ::umount2(path.constData(), MNT_DETACH); }
    } unmount{QFile::encodeName(mountPoint)};

    const QString out = mountPoint + "/big.bin";
    // 4194304 bytes are 4 MiB against the 2 MiB of the mount, so the write breaks off partway and
    // leaves a file that is not empty. Only the exit code and the removal can then show the
    // failure.
    TToolStep fills = Shell(QStringLiteral("head -c 4194304 /dev/zero > \"$1\""), {out});
    fills.Output = out;
    fills.CheckFile = out;
    TJobSlot slot;
    slot.AddJob(Job({fills}));
    QSignalSpy finished(&slot, &TJobSlot::finished);
    ASSERT_TRUE(slot.Start());
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20000);
    EXPECT_FALSE(slot.Jobs()[0].Done());
    EXPECT_EQ(slot.Jobs()[0].Steps[0].End, TJobEnd::Exited);
    // The script's status is that of head, its last command. The exact code is left open, since it
    // is enough that the failed write is not reported as 0.
    EXPECT_NE(slot.Jobs()[0].Steps[0].ExitStatus, 0);
    EXPECT_FALSE(QFile::exists(out));
}
