/*
 * Estimates the remaining time of a queue by simulating its slots. A first pass over the jobs
 * derives the seconds needed per unit of weight, a second finds when each slot becomes free, and a
 * third puts the waiting jobs on the slots in list order. The slot that ends last gives the
 * answer. Text and Duration only format the result.
 */
#include "queueestimate.h"

#include <algorithm>
#include <cmath>

namespace QueueEstimate {

namespace {
// A job below this percentage says too little about its own pace.
constexpr double MinPercent = 1.0;
} // namespace

// With one slot and no sizes, a job at 50 % after 60 s and one waiting job: the rate is 120 s a
// job, the slot is free in 60 s, and the waiting job brings the answer to 180 s.
double SecondsLeft(const QList<TEstimateJob> &jobs, int slotCount) {
    // Sizes are used only when every job has one; otherwise every job counts as 1.
    const bool sized = std::all_of(jobs.begin(), jobs.end(),
                                   [](const TEstimateJob &job) { return job.Weight > 0; });
    const auto weight = [sized](const TEstimateJob &job) { return sized ? job.Weight : 1.0; };

    double measuredSeconds = 0;
    double measuredWeight = 0;
    int running = 0;
    bool anyLeft = false;
    for (const TEstimateJob &job : jobs) {
        if (job.State == TEstimateJob::Finished) {
            if (job.ActiveSeconds > 0) {
                measuredSeconds += job.ActiveSeconds;
                measuredWeight += weight(job);
            }
            continue;
        }
        anyLeft = true;
        if (job.State == TEstimateJob::Running) {
            ++running;
            if (job.Percent >= MinPercent && job.ActiveSeconds > 0) {
                // Projects the running job to its full length: 30 s at 25 % count as 120 s.
                measuredSeconds += job.ActiveSeconds * 100.0 / std::min(job.Percent, 100.0);
                measuredWeight += weight(job);
            }
        }
    }
    // Comes before the test for measurements, so that a finished queue gives 0 and not "unknown".
    if (!anyLeft)
        return 0;
    if (measuredWeight <= 0)
        return -1;
    const double secondsPerWeight = measuredSeconds / measuredWeight;

    // When each slot becomes free: running jobs first, then idle slots at once.
    QList<double> freeAt;
    for (const TEstimateJob &job : jobs) {
        if (job.State != TEstimateJob::Running)
            continue;
        // A job too young to have a pace of its own gets the average for its weight, less the time
        // already spent and never below 0.
        const double percent = std::clamp(job.Percent, 0.0, 100.0);
        if (percent >= MinPercent && job.ActiveSeconds > 0)
            freeAt << job.ActiveSeconds * (100.0 - percent) / percent;
        else
            freeAt << std::max(0.0, secondsPerWeight * weight(job) - job.ActiveSeconds);
    }
    // At least one slot is assumed, so freeAt is never empty and the minimum and maximum below
    // always exist.
    for (int i = running; i < std::max(slotCount, 1); ++i)
        freeAt << 0.0;
    for (const TEstimateJob &job : jobs) {
        if (job.State != TEstimateJob::Waiting)
            continue;
        auto first = std::min_element(freeAt.begin(), freeAt.end());
        *first += secondsPerWeight * weight(job);
    }
    return *std::max_element(freeAt.begin(), freeAt.end());
}

QString Duration(int seconds) {
    seconds = std::max(0, seconds);
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString Text(int finished, int total, double secondsLeft) {
    QString text = QStringLiteral("%1/%2 jobs").arg(finished).arg(total);
    if (secondsLeft >= 0)
        text += QStringLiteral(", ") + Duration(int(std::lround(secondsLeft))) +
                QStringLiteral(" left");
    return text;
}

} // namespace QueueEstimate
