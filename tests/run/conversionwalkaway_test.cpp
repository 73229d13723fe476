// A conversion run left alone in a terminal: Ctrl+Z pauses the tools instead of the
// program, SIGCONT continues them, the run's time leaves the pause out, progress
// lines carry the time left, and the end sends one notice with the counts.
#include "runfixture.h"

#include "run/headlessrun.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>

using namespace testutil;

namespace {

qint64 SizeOf(const QString &path) {
    return QFileInfo(path).size();
}

} // namespace

TEST(ConversionWalkAway, CtrlZPausesTheToolsAndSigcontContinuesThem) {
    RunFixture f;
    f.host->Items << clipAudioOnly() << clipAudioOnly();
    f.host->Processes = 1;
    const QString ticks = f.host->Dir.filePath("ticks");
    // Each job ticks into a file for about two seconds, then writes its output.
    f.host->MakeStep = [&](int index) {
        TToolStep step;
        const QString out = f.host->OutDir + QStringLiteral("/item%1.out").arg(index);
        step.Program = QStringLiteral("/bin/sh");
        step.Kind = int(TProcessType::ffmpeg);
        step.Arguments = {QStringLiteral("-c"),
                          QStringLiteral("i=0; while [ $i -lt 20 ]; do i=$((i+1)); echo x >> '%1'; "
                                         "sleep 0.1; done; echo %2 > '%3'")
                              .arg(ticks)
                              .arg(index)
                              .arg(out)};
        step.Caption = QStringLiteral(" Encoding");
        step.Output = out;
        step.CheckFile = out;
        return step;
    };
    std::FILE *terminal = std::tmpfile();
    THeadlessRun headless(*f.run, terminal);
    QSignalSpy finished(&headless, &THeadlessRun::finished);
    ASSERT_TRUE(f.run->Start());
    headless.CheckStarted();
    ASSERT_TRUE(waitFor([&] { return SizeOf(ticks) > 10; }));

    ::raise(SIGTSTP); // would stop this whole program without the handler
    ASSERT_TRUE(waitFor([&] { return f.run->IsPaused(); }));
    QTest::qWait(400);
    const qint64 atPause = SizeOf(ticks);
    const int timeAtPause = f.run->TimePassed();
    QTest::qWait(2500);
    EXPECT_EQ(SizeOf(ticks), atPause) << "the tool is held";
    EXPECT_LE(f.run->TimePassed(), timeAtPause + 1) << "the run's time leaves the pause out";
    EXPECT_TRUE(testutil::printed(terminal).contains("Paused: the tools are held."));

    ::raise(SIGCONT);
    ASSERT_TRUE(waitFor([&] { return !f.run->IsPaused(); }));
    ASSERT_TRUE(waitFor([&] { return finished.count() == 1; }, 60000));
    EXPECT_EQ(finished.first().first().toInt(), THeadlessRun::AllFound);
    const QString printed = testutil::printed(terminal);
    EXPECT_TRUE(printed.contains("Continuing.")) << printed.toStdString();
    // After the first job the pace is known.
    EXPECT_TRUE(printed.contains(QRegularExpression("Progress: 1/2 jobs done, 0:00:0\\d left")))
        << printed.toStdString();
    ASSERT_EQ(f.services.ui.notices.size(), 1);
    EXPECT_EQ(f.services.ui.notices[0].caption, "Vantri: 2 done");
    EXPECT_EQ(f.services.ui.notices[0].text, "Vantri finished converting your files.");
    std::fclose(terminal);
}

TEST(ConversionWalkAway, StopWhilePausedEndsEveryTool) {
    RunFixture f;
    f.host->Items << clipAudioOnly() << clipAudioOnly();
    f.host->Processes = 2;
    f.host->MakeStep = [&](int index) {
        TToolStep step;
        step.Program = QStringLiteral("/bin/sh");
        step.Kind = int(TProcessType::ffmpeg);
        step.Arguments = {QStringLiteral("-c"), QStringLiteral("sleep 600")};
        step.Caption = QStringLiteral(" Encoding");
        step.Output = f.host->OutDir + QStringLiteral("/item%1.out").arg(index);
        return step;
    };
    ASSERT_TRUE(f.run->Start());
    ASSERT_TRUE(waitFor([&] { return f.encoders[0]->ProcessId() && f.encoders[1]->ProcessId(); }));
    f.run->Pause();
    EXPECT_TRUE(f.run->IsPaused());
    f.run->StopRun();
    // Ended by SIGTERM rather than by the kill after the grace time.
    ASSERT_TRUE(waitFor([&] { return !f.run->AnyProcessRunning(); }, 20000));
    EXPECT_FALSE(f.run->IsPaused());
}
