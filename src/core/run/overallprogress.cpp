#include "overallprogress.h"

#include <algorithm>
#include <cmath>

namespace OverallProgress {

namespace {
// Hundredths of a job done, as a whole number, so that rounding never lifts a run
// to a full total before its last job has ended.
qint64 Hundredths(int finished, const QList<int> &runningPercents, int total) {
    if (total <= 0)
        return 0;
    qint64 done = qint64(std::clamp(finished, 0, total)) * 100;
    for (int p : runningPercents)
        done += std::clamp(p, 0, 100);
    const qint64 whole = qint64(total) * 100;
    // A running job's 100 % is not yet a finished job.
    if (finished < total)
        done = std::min(done, whole - 1);
    return std::min(done, whole);
}
} // namespace

double Fraction(int finished, const QList<int> &runningPercents, int total) {
    if (total <= 0)
        return 0.0;
    return double(Hundredths(finished, runningPercents, total)) / (double(total) * 100.0);
}

int Percent(int finished, const QList<int> &runningPercents, int total) {
    if (total <= 0)
        return 0;
    return int(Hundredths(finished, runningPercents, total) / total);
}

int PerMille(int finished, const QList<int> &runningPercents, int total) {
    if (total <= 0)
        return 0;
    return int(Hundredths(finished, runningPercents, total) * 10 / total);
}

QString Caption(int percent, const QString &title, const QString &timeLeft) {
    return QString::number(percent) + QStringLiteral("% - ") +
           (timeLeft.isEmpty() ? QString() : timeLeft + QStringLiteral(" - ")) + title;
}

} // namespace OverallProgress
