// How a tool run judges its steps: exit codes, the result file, stop, and what is
// removed afterwards. Small system programs stand in for the media tools.
#include "external/commandline.h"
#include "toolfixture.h"
#include "tools/toolmessages.h"
#include "tools/toolrun.h"

#include <QSignalSpy>

namespace {

// The arguments are one text here, so callers put a blank between them and wrap each path in
// Quoted().
TEncodeJob Step(const QString &program, const QString &arguments, const QString &info) {
    TEncodeJob job;
    job.ProcessPath = program;
    job.CommandLine = arguments;
    job.EncodingInformation = info;
    return job;
}

class ToolRunTest : public ToolFixture {
protected:
    // Starts the run and waits up to a minute for its end. The spy exists before Start so that a
    // quick step's signal is not missed.
    TToolResult RunToEnd(TToolRun &run) {
        QSignalSpy spy(&run, &TToolRun::finished);
        EXPECT_TRUE(run.Start());
        EXPECT_TRUE(spy.wait(60000));
        return run.Result();
    }
    QString Result() const { return Path("result.bin"); }
    // Copies a system file that is never empty, so the result is sure to hold data.
    TEncodeJob WriteResult() const {
        return Step("/usr/bin/cp", " " + Quoted("/etc/passwd") + " " + Quoted(Result()), "Copy");
    }
};

} // namespace

TEST_F(ToolRunTest, DoneOnlyWhenEveryStepExitedZeroAndTheResultHasData) {
    TToolRun run;
    // The second step writes nothing; the run still counts as done because the first one left data
    // in the result.
    run.SetJobs({WriteResult(), Step("/usr/bin/true", " ", "Check")}, Result());
    const TToolResult r = RunToEnd(run);
    EXPECT_EQ(r.Kind, TToolResult::Done);
    EXPECT_EQ(run.ExitCodes(), (QList<int>{0, 0}));
    EXPECT_GT(QFileInfo(Result()).size(), 0);
}

TEST_F(ToolRunTest, AFailingStepEndsTheRunAndItsPartialResultIsRemoved) {
    TToolRun run;
    // ls exits with 2 when a file named on its command line does not exist.
    run.SetJobs({WriteResult(), Step("/usr/bin/ls", " " + Quoted(Path("no such file")), "List"),
                 Step("/usr/bin/touch", " " + Quoted(Path("never")), "Touch")},
                Result());
    const TToolResult r = RunToEnd(run);
    EXPECT_EQ(r.Kind, TToolResult::Failed);
    // Steps are counted from 0 here and from 1 in the message, so index 1 is told as "step 2 of
    // 3".
    EXPECT_EQ(r.FailedStep, 1);
    EXPECT_EQ(r.ExitCode, 2);
    EXPECT_EQ(run.ExitCodes(), (QList<int>{0, 2}));
    EXPECT_FALSE(QFileInfo::exists(Path("never"))); // the third step never ran
    // The copy had succeeded, but a result of a run that failed later is removed as well.
    EXPECT_FALSE(QFileInfo::exists(Result()));
    const QString text = ToolMessages::FailureText("Copying", r, run.Jobs());
    EXPECT_TRUE(text.startsWith("Copying failed.\nList (step 2 of 3): ls ended with exit code 2."))
        << text.toStdString();
    EXPECT_TRUE(text.contains("No such file or directory")) << text.toStdString();
}

TEST_F(ToolRunTest, AnEmptyOrMissingResultIsAFailureThoughTheToolsExitedZero) {
    // touch leaves an empty file and true leaves none; both have to end in the same failure.
    for (const QString &maker :
         {QStringLiteral("/usr/bin/touch"), QStringLiteral("/usr/bin/true")}) {
        TToolRun run;
        run.SetJobs({Step(maker, " " + Quoted(Result()), "Make")}, Result());
        const TToolResult r = RunToEnd(run);
        EXPECT_EQ(r.Kind, TToolResult::Failed) << maker.toStdString();
        EXPECT_TRUE(r.ResultMissing);
        // The empty file that touch made is removed too.
        EXPECT_FALSE(QFileInfo::exists(Result()));
        EXPECT_TRUE(ToolMessages::FailureText("Making", r, run.Jobs())
                        .contains("The tools ended without writing the result."));
    }
}

TEST_F(ToolRunTest, AProgramThatCannotStartFailsTheRun) {
    TToolRun run;
    run.SetJobs({Step(Path("no-such-tool"), " -x", "Missing")}, Result());
    const TToolResult r = RunToEnd(run);
    EXPECT_EQ(r.Kind, TToolResult::Failed);
    // There is no exit code from a program that never ran, so -1 stands for it.
    EXPECT_EQ(r.ExitCode, -1);
    EXPECT_TRUE(ToolMessages::FailureText("Running", r, run.Jobs())
                    .contains("no-such-tool could not be started."));
    EXPECT_FALSE(run.IsRunning());
}

TEST_F(ToolRunTest, StopEndsTheRunningStepAndNothingAfterIt) {
    // The file is there before the run, and sleep does not write to it, so the stop has no reason
    // to remove it.
    WriteFile(Result(), "from an earlier run");
    TToolRun run;
    run.SetJobs({Step("/usr/bin/sleep", " 60", "Wait"),
                 Step("/usr/bin/touch", " " + Quoted(Path("never")), "Touch")},
                Result());
    QSignalSpy spy(&run, &TToolRun::finished);
    ASSERT_TRUE(run.Start());
    EXPECT_FALSE(run.Start()); // one run at a time
    run.Stop();
    ASSERT_TRUE(spy.wait(30000));
    EXPECT_EQ(run.Result().Kind, TToolResult::Stopped);
    EXPECT_FALSE(QFileInfo::exists(Path("never")));
    // A file the run never wrote is left as it was.
    QFile f(Result());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("from an earlier run"));
}

TEST(ToolMessagesTest, WholeNumbersAndTails) {
    EXPECT_TRUE(ToolMessages::IsWholeNumber("5"));
    EXPECT_TRUE(ToolMessages::IsWholeNumber("0", 0));
    EXPECT_FALSE(ToolMessages::IsWholeNumber("0", 1));
    // The whole text has to be digits, with no sign, blank or point. Ten digits are refused for
    // their length, although 1234567890 would fit in 32 bits.
    for (const char *bad : {"", " 5", "5 ", "-5", "5.0", "5 -x", "1234567890"})
        EXPECT_FALSE(ToolMessages::IsWholeNumber(QString::fromLatin1(bad))) << bad;
    // Empty and blank lines do not count towards the two that are asked for, so the last two with
    // text are b and c.
    EXPECT_EQ(TToolRun::TailLines({"a", "", "b", "c", "  "}, 2), (QStringList{"b", "c"}));
}

TEST_F(ToolRunTest, DestroyedMidRunItLeavesNoPartialResult) {
    // A step that writes part of the result and then keeps running.
    auto run = std::make_unique<TToolRun>();
    // -re makes FFmpeg write at playing speed, so the step lasts about a minute, and
    // -flush_packets sends data to the file early. MPEG-TS is written as a stream, so the file
    // grows from the start.
    run->SetJobs(
        {Step(testutil::installedFFmpeg(),
              " -re -f lavfi -i testsrc=duration=60:size=160x120 -flush_packets 1 -f mpegts " +
                  Quoted(Result()),
              "Write")},
        Result());
    ASSERT_TRUE(run->Start());
    // Only once the file holds data is there a partial result that could be left behind.
    ASSERT_TRUE(testutil::waitFor([&] { return QFileInfo(Result()).size() > 0; }, 30000));
    ASSERT_TRUE(run->IsRunning());
    // No Stop comes first: destroying the object has to end the tool and remove its file.
    run.reset();
    EXPECT_FALSE(QFileInfo::exists(Result()));
}
