// Pausing a tool's whole process group, and the watchdog that notices a tool that
// has stopped working.
#include "external/processrunner.h"
#include "run/stallwatchdog.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>

namespace {

// A tool that prints a counter ten times a second and has a child of its own that
// appends to a file at the same pace.
QString WriteTicker(const QTemporaryDir &dir) {
    const QString path = dir.filePath("ticker.sh");
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write("#!/bin/sh\n"
               "( while :; do echo x >> \"$1\"; sleep 0.1; done ) &\n"
               "i=0\n"
               "while :; do i=$((i+1)); echo \"tick $i\"; sleep 0.1; done\n");
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

qint64 SizeOf(const QString &path) {
    return QFileInfo(path).size();
}

} // namespace

TEST(ProcessPause, StopsAndContinuesTheWholeGroup) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString childFile = dir.filePath("child.txt");
    TProcessRunner runner;
    runner.setProgram(WriteTicker(dir));
    runner.setArguments("\"" + childFile + "\"");
    QSignalSpy lines(&runner, &TProcessRunner::lineRead);
    QSignalSpy finished(&runner, &TProcessRunner::finished);
    ASSERT_TRUE(runner.start());
    QTRY_VERIFY_WITH_TIMEOUT(lines.size() >= 3 && SizeOf(childFile) > 0, 20000);
    EXPECT_FALSE(runner.resume()) << "nothing to continue";

    ASSERT_TRUE(runner.pause());
    EXPECT_TRUE(runner.isPaused());
    QTest::qWait(400); // lines already under way arrive
    const qint64 linesAtPause = lines.size();
    const qint64 sizeAtPause = SizeOf(childFile);
    QTest::qWait(800);
    EXPECT_EQ(lines.size(), linesAtPause) << "the tool prints nothing while paused";
    EXPECT_EQ(SizeOf(childFile), sizeAtPause) << "the tool's own child is paused too";
    EXPECT_TRUE(runner.isRunning());

    ASSERT_TRUE(runner.resume());
    QTRY_VERIFY_WITH_TIMEOUT(lines.size() > linesAtPause + 2 && SizeOf(childFile) > sizeAtPause,
                             20000);

    // Stop while paused: the tool gets its SIGTERM at once instead of after a
    // continue that never comes, well before the kill after the grace time.
    ASSERT_TRUE(runner.pause());
    runner.terminate(60000);
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20000);
    EXPECT_TRUE(runner.crashed());
    EXPECT_EQ(runner.exitSignal(), SIGTERM);
    EXPECT_FALSE(runner.isPaused());
    const qint64 sizeAtEnd = SizeOf(childFile);
    QTest::qWait(500);
    EXPECT_EQ(SizeOf(childFile), sizeAtEnd) << "the whole group has ended";
}

TEST(StallWatchdog, QuietStepIsReportedOnceAfterItsLimit) {
    TStallWatchdog watchdog;
    watchdog.SetDefaultLimit(2);
    watchdog.SetLimit(7, 0); // kind 7 is not watched
    EXPECT_EQ(watchdog.Limit(1), 2);
    EXPECT_EQ(watchdog.Limit(7), 0);
    QSignalSpy stalled(&watchdog, &TStallWatchdog::stalled);

    watchdog.Watch(7, QString());
    EXPECT_FALSE(watchdog.IsWatching());

    QElapsedTimer clock;
    clock.start();
    watchdog.Watch(1, QString());
    QTRY_COMPARE_WITH_TIMEOUT(stalled.size(), 1, 20000);
    EXPECT_GE(clock.elapsed(), 2000);
    EXPECT_EQ(stalled[0][0].toInt(), 2);
    EXPECT_FALSE(watchdog.IsWatching());
    QTest::qWait(1500);
    EXPECT_EQ(stalled.size(), 1) << "reported once";
}

TEST(StallWatchdog, LinesOutputGrowthAndPausesAreNoStall) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString output = dir.filePath("out.bin");
    TStallWatchdog watchdog;
    watchdog.SetDefaultLimit(2);
    QSignalSpy stalled(&watchdog, &TStallWatchdog::stalled);

    // Lines keep it quiet.
    watchdog.Watch(1, output);
    for (int i = 0; i < 10; ++i) {
        QTest::qWait(400);
        watchdog.Feed();
    }
    EXPECT_EQ(stalled.size(), 0);

    // A growing output file keeps it quiet too.
    QFile file(output);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    for (int i = 0; i < 8; ++i) {
        file.write("data");
        file.flush();
        QTest::qWait(500);
    }
    EXPECT_EQ(stalled.size(), 0);

    // Paused time does not count.
    watchdog.Pause();
    QTest::qWait(3000);
    EXPECT_EQ(stalled.size(), 0);
    EXPECT_LT(watchdog.QuietSeconds(), 2.0);
    watchdog.Resume();
    QTRY_COMPARE_WITH_TIMEOUT(stalled.size(), 1, 20000);
}
