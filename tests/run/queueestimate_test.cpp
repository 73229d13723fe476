// The whole-queue time left: running jobs at their own pace, waiting jobs on the slot
// that is free first, paused time left out.
#include "run/activeclock.h"
#include "run/queueestimate.h"

#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

namespace {
// Feeds hand-made job lists to the estimate and compares the seconds left, then checks how counts
// and durations are written out. These three helpers fill in the state, percent, seconds spent and
// weight of a job, so a table row reads like a queue. The clock test is separate and uses real
// sleeps, comparing the clock with a wall timer that keeps running through the pause.
TEstimateJob Waiting(double weight = 0) {
    return {TEstimateJob::Waiting, 0, 0, weight};
}
TEstimateJob Running(double percent, double seconds, double weight = 0) {
    return {TEstimateJob::Running, percent, seconds, weight};
}
TEstimateJob Finished(double seconds, double weight = 0) {
    return {TEstimateJob::Finished, 100, seconds, weight};
}
} // namespace

TEST(QueueEstimate, SecondsLeftTable) {
    const struct {
        const char *what;
        QList<TEstimateJob> jobs;
        int slotCount;
        // Seconds until the last slot is done, or -1 when no pace can be measured. For the odd
        // waiting job, 16 s at 80 % means 20 s in all and 4 left, while the other slot has 10
        // left; the waiting job starts after 4 and ends at 24.
        double left;
    } cases[] = {
        {"nothing measured yet", {Running(0, 3), Waiting()}, 1, -1},
        {"a job below one percent says nothing", {Running(0.5, 3), Waiting()}, 2, -1},
        {"everything finished", {Finished(10), Finished(12)}, 2, 0},
        {"an empty queue", {}, 4, 0},
        {"one slot: the rest of the running job and two more like the first",
         {Finished(10), Running(50, 5), Waiting(), Waiting()},
         1,
         5 + 10 + 10},
        {"two slots share the waiting jobs",
         {Running(50, 10), Running(50, 10), Waiting(), Waiting()},
         2,
         10 + 20},
        {"an odd waiting job goes to the slot free first",
         {Running(50, 10), Running(80, 16), Waiting()},
         2,
         4 + 20},
        {"more slots than jobs: the longest running job decides",
         {Running(25, 10), Running(90, 9)},
         3,
         30},
        {"idle slots take waiting jobs at once",
         {Finished(20), Waiting(), Waiting(), Waiting()},
         3,
         20},
        {"sizes: a job twice as long takes twice the time",
         {Finished(30, 60), Waiting(120)},
         1,
         60},
        {"sizes are ignored unless every job has one", {Finished(30, 60), Waiting(0)}, 1, 30},
        {"a running job with no progress yet counts as a measured job",
         {Finished(10), Running(0, 4), Waiting()},
         1,
         6 + 10},
    };
    // The tolerance only absorbs floating-point error from dividing by the percentages.
    for (const auto &c : cases)
        EXPECT_NEAR(QueueEstimate::SecondsLeft(c.jobs, c.slotCount), c.left, 1e-6) << c.what;
}

TEST(QueueEstimate, TextTable) {
    EXPECT_EQ(QueueEstimate::Text(12, 40, 870), "12/40 jobs, 0:14:30 left");
    // A negative time means unknown and drops the whole time part; Duration alone shows it as
    // zero.
    EXPECT_EQ(QueueEstimate::Text(0, 3, -1), "0/3 jobs");
    EXPECT_EQ(QueueEstimate::Text(1, 2, 0.4), "1/2 jobs, 0:00:00 left");
    // 10861 seconds; hours are not padded and don't wrap into days, as the next line shows.
    EXPECT_EQ(QueueEstimate::Duration(3 * 3600 + 61), "3:01:01");
    EXPECT_EQ(QueueEstimate::Duration(100 * 3600), "100:00:00");
    EXPECT_EQ(QueueEstimate::Duration(-5), "0:00:00");
}

TEST(ActiveClock, LeavesPausedTimeOut) {
    TActiveClock clock;
    EXPECT_EQ(clock.ElapsedMs(), 0);
    // Started before the clock, so its reading less the 200 ms pause is an upper bound for the
    // clock.
    QElapsedTimer wall;
    wall.start();
    clock.Start();
    QThread::msleep(60);
    clock.Pause();
    const qint64 atPause = clock.ElapsedMs();
    EXPECT_GE(atPause, 60);
    QThread::msleep(200);
    EXPECT_EQ(clock.ElapsedMs(), atPause) << "the clock stands still while paused";
    // If it restarted the pause or added time, the bounds after Resume would catch it.
    clock.Pause(); // a second pause changes nothing
    clock.Resume();
    QThread::msleep(30);
    EXPECT_GE(clock.ElapsedMs(), atPause + 30);
    EXPECT_LE(clock.ElapsedMs(), wall.elapsed() - 200) << "the pause is not counted";
    clock.Reset();
    EXPECT_EQ(clock.ElapsedMs(), 0);
}
