#pragma once

#include <QList>
#include <QString>

// The overall progress of a run of jobs: each finished job counts whole and each
// running job counts by its own percentage, so the total moves within a long file
// rather than only when a job ends.
namespace OverallProgress {

// The part done, 0.0 to 1.0: (finished + the running jobs' percentages / 100) over
// total. Percentages are clamped to 0..100; a total of 0 or less gives 0. The result
// never passes 1, even when the counts disagree for a moment.
double Fraction(int finished, const QList<int> &runningPercents, int total);

// The fraction in whole percent, rounded down (never 100 before everything is done).
int Percent(int finished, const QList<int> &runningPercents, int total);

// The same in thousandths, for bars that move smoothly.
int PerMille(int finished, const QList<int> &runningPercents, int total);

// The window caption during a run: "42% - " + title, or with the whole queue's time
// left once it is known: "42% - 0:14:30 left - " + title.
QString Caption(int percent, const QString &title, const QString &timeLeft = QString());

} // namespace OverallProgress
