// First-frame benchmark (disabled in the suite; bench/player.sh runs it): the time
// from asking the player to play until MPlayer's first position line arrives,
// against a bare "mplayer -slave" with the same arguments read directly, alternating
// the two sides.
#include "external/commandline.h"
#include "player/player.h"
#include "player/playerparse.h"
#include "playerclip.h"
#include "testutil.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>

namespace {
// Takes the list by value, so sorting leaves the caller's run order alone. An even count averages
// the two middle values: 1, 2, 3, 4 gives 2.5. The list must hold at least one value.
double median(QList<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The clock starts before StartPlaying, so launching the process is part of the measured time. If
// no position arrives within 30 seconds the result is -1, which the test's check for a positive
// time turns into a failure.
double playerSide(const TPlayerEnvironment &env, const TPlayerOptions &options) {
    TPlayer player(env);
    player.Options = options;
    QElapsedTimer t;
    t.start();
    qint64 ms = -1;
    QObject::connect(&player, &TPlayer::positionRead, [&] {
        if (ms < 0)
            ms = t.elapsed();
    });
    EXPECT_TRUE(player.StartPlaying());
    testutil::waitFor([&] { return ms >= 0; }, 30000);
    player.Stop();
    // The process has to be gone before the other side is timed, or both would compete for the
    // machine.
    testutil::waitFor([&] { return !player.IsRunning() && player.ProcessId() == 0; }, 10000);
    return double(ms);
}

double bareSide(const QString &mplayer, const QStringList &args) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer t;
    qint64 ms = -1;
    QByteArray buffer;
    QObject::connect(&p, &QProcess::readyRead, [&] {
        // A read can end in the middle of a line, so the pieces are collected and the whole text
        // is parsed again until a position is found.
        buffer += p.readAll();
        if (ms >= 0)
            return;
        for (const QByteArray &piece : buffer.split('\n')) {
            // MPlayer redraws its status line with carriage returns, so splitting at newlines
            // alone would leave many positions in one piece.
            for (const QByteArray &line : piece.split('\r')) {
                int s = 0;
                if (ParsePlayerLine(QString::fromUtf8(line), &s) == TPlayerLineKind::Position) {
                    ms = t.elapsed();
                    return;
                }
            }
        }
    });
    t.start();
    p.start(mplayer, args);
    testutil::waitFor([&] { return ms >= 0; }, 30000);
    p.write("quit\n");
    if (!p.waitForFinished(3000))
        p.kill();
    p.waitForFinished(3000);
    return double(ms);
}
} // namespace

TEST(PlayerBench, DISABLED_FirstFrame) {
    TPlayerEnvironment env;
    env.MPlayerPath = testutil::installedMPlayer();
    TPlayerOptions options;
    options.FileName = playerclip::redClip();
    options.EndTime = 8;
    options.VideoAspectIndex = 0;
    // Build the same arguments for the bare side.
    TPlayer probe(env);
    // The command line is read from a player that was really started, so both sides run with
    // identical arguments.
    probe.Options = options;
    QStringList args;
    {
        probe.StartPlaying();
        ASSERT_TRUE(SplitCommandLine(probe.GetCommandLine(), &args));
        probe.Stop();
        testutil::waitFor([&] { return probe.ProcessId() == 0; }, 10000);
    }
    // An unset, unreadable or non-positive variable gives 5 runs.
    const int runs = qEnvironmentVariableIntValue("VANTRI_BENCH_RUNS") > 0
                         ? qEnvironmentVariableIntValue("VANTRI_BENCH_RUNS")
                         : 5;
    QList<double> player, bare, ratios;
    for (int i = 0; i < runs; ++i) {
        // Alternate which side goes first.
        double a, b;
        if (i % 2 == 0) {
            a = playerSide(env, options);
            b = bareSide(env.MPlayerPath, args);
        } else {
            b = bareSide(env.MPlayerPath, args);
            a = playerSide(env, options);
        }
        ASSERT_GT(a, 0);
        ASSERT_GT(b, 0);
        player << a;
        bare << b;
        // Dividing within a pair cancels slow changes in machine load better than comparing the
        // two medians would.
        ratios << a / b;
    }
    const double r = median(ratios);
    std::sort(ratios.begin(), ratios.end());
    std::printf("player first position (ms): median %.0f (%.0f..%.0f)\n", median(player),
                *std::min_element(player.begin(), player.end()),
                *std::max_element(player.begin(), player.end()));
    std::printf("bare mplayer first position (ms): median %.0f (%.0f..%.0f)\n", median(bare),
                *std::min_element(bare.begin(), bare.end()),
                *std::max_element(bare.begin(), bare.end()));
    std::printf("first frame ratio: %.3f (spread %.3f..%.3f, %d runs each)\n", r, ratios.first(),
                ratios.last(), runs);
}
