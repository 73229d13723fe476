// The overall fraction of a run: finished jobs whole, running jobs by their percentage.
#include "run/overallprogress.h"

#include <gtest/gtest.h>

// Puts each row of one table through Percent, PerMille and Fraction, so the three must agree on
// the same inputs, and prints the row's label when one is off. The rows include impossible input,
// such as a negative total or more finished jobs than the total. The second test pins the exact
// text of the caption.
TEST(OverallProgress, FinishedJobsAndRunningPercentagesTable) {
    const struct {
        const char *what;
        int finished;
        QList<int> running;
        int total;
        // Cut down, not rounded: (2 + 0.99) / 3 is 0.9967 and gives 99. While a job is unfinished
        // it stays at 99 or less.
        int percent;
        int perMille;
    } cases[] = {
        {"one long job at 6 %", 0, {6}, 1, 6, 60},
        {"nothing started", 0, {}, 3, 0, 0},
        {"one of four done, two running", 1, {50, 30}, 4, 45, 450},
        {"two of three done, last at 99 %", 2, {99}, 3, 99, 996},
        {"a running job at 100 % is not finished", 0, {100}, 1, 99, 990},
        {"everything finished", 3, {}, 3, 100, 1000},
        {"a stale running report after the end", 3, {40}, 3, 100, 1000},
        {"percentages out of range are clamped", 0, {-20, 250}, 2, 50, 500},
        {"finished beyond the total", 5, {}, 3, 100, 1000},
        {"no jobs", 0, {}, 0, 0, 0},
        {"negative total", 1, {10}, -1, 0, 0},
        {"many jobs, tiny step", 0, {1}, 1000, 0, 0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(OverallProgress::Percent(c.finished, c.running, c.total), c.percent) << c.what;
        EXPECT_EQ(OverallProgress::PerMille(c.finished, c.running, c.total), c.perMille) << c.what;
        const double f = OverallProgress::Fraction(c.finished, c.running, c.total);
        EXPECT_GE(f, 0.0) << c.what;
        EXPECT_LE(f, 1.0) << c.what;
        // One unit of slack because perMille drops its fraction: 996.67 here against 996 in the
        // table.
        EXPECT_NEAR(f * 1000.0, double(c.perMille), 1.0) << c.what;
    }
}

TEST(OverallProgress, CaptionNamesThePercentBeforeTheTitle) {
    EXPECT_EQ(OverallProgress::Caption(6, "Vantri"), "6% - Vantri");
    EXPECT_EQ(OverallProgress::Caption(0, "My Tool"), "0% - My Tool");
    // The whole queue's time left comes between them once it is known.
    EXPECT_EQ(OverallProgress::Caption(42, "Vantri", "0:14:30 left"),
              "42% - 0:14:30 left - Vantri");
    // A null time drops its separator as well.
    EXPECT_EQ(OverallProgress::Caption(42, "Vantri", QString()), "42% - Vantri");
}
