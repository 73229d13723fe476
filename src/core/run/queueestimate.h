#pragma once

#include <QList>
#include <QString>

// What the whole-queue estimate knows of one job.
struct TEstimateJob {
    enum TState { Waiting, Running, Finished };
    TState State = Waiting;
    // The job's own progress, 0 to 100 (running jobs).
    double Percent = 0;
    // Seconds the job has been running, paused time left out (running and finished jobs).
    double ActiveSeconds = 0;
    // The job's size in any unit shared by all jobs (the media duration); 0 when unknown.
    double Weight = 0;
};

// The time left for a whole queue of jobs spread over parallel slots, from the jobs'
// own progress and the rates measured so far: each running job ends at its own pace,
// and each waiting job goes to the slot that becomes free first, taking as long as
// the jobs measured so far took for their size. Finished jobs that failed count as
// finished.
namespace QueueEstimate {

// Seconds left; -1 while nothing has been measured yet (no job has progressed).
double SecondsLeft(const QList<TEstimateJob> &jobs, int slotCount);

// "0:14:30": hours without padding, minutes and seconds in two digits.
QString Duration(int seconds);

// "12/40 jobs, 0:14:30 left"; without the time while it is unknown ("12/40 jobs").
QString Text(int finished, int total, double secondsLeft);

} // namespace QueueEstimate
