// A tool window's slot and how a run is told: exit codes, the result file, stop, what
// is removed afterwards and the failure message. Small system programs stand in for
// the media tools.
#include "toolfixture.h"
#include "tools/toolkind.h"
#include "tools/toolmessages.h"

#include <QSignalSpy>

#include <memory>

namespace {

// An empty output means that the step promises no file, and then there is none to check either.
TToolStep Step(const QString &program, const QStringList &arguments, const QString &caption,
               const QString &output = QString()) {
    TToolStep step;
    step.Program = program;
    // Added one at a time, so each stays a single argument whatever blanks or quotes it holds;
    // nothing is quoted here.
    for (const QString &arg : arguments)
        step.Arguments.AddPath(arg);
    step.Caption = caption;
    step.Output = output;
    // The file a step writes is also the file that is checked after it exits.
    step.CheckFile = output;
    return step;
}

TToolJob Job(const QList<TToolStep> &steps) {
    TToolJob job;
    job.Steps = steps;
    return job;
}

class ToolSlotTest : public ToolFixture {
protected:
    // Runs the job in a tool window's slot to its end.
    void RunToEnd(TJobSlot &slot, const TToolJob &job) {
        // The slot is prepared and given its job before Start. It belongs to the caller, who reads
        // exit codes and messages from it after the run.
        ToolMessages::SetUpSlot(slot);
        slot.AddJob(job);
        QSignalSpy spy(&slot, &TJobSlot::finished);
        EXPECT_TRUE(slot.Start());
        EXPECT_TRUE(spy.wait(60000));
    }
    // Builds the text a user would see from the first job's steps and the last console lines, so
    // it is only of use once the run has ended.
    QString Failure(const QString &what, const TJobSlot &slot) const {
        return ToolMessages::FailureText(what, slot.Jobs().first(),
                                         ToolMessages::TailLines(slot.ConsoleLines()));
    }
    QString Result() const { return Path("result.bin"); }
    // The copied system file always has data, and naming Result() as the output makes the slot
    // check it and remove it on failure.
    TToolStep WriteResult() const {
        return Step("/usr/bin/cp", {"/etc/passwd", Result()}, "Copy", Result());
    }
};

} // namespace

TEST_F(ToolSlotTest, DoneOnlyWhenEveryStepExitedZeroAndTheResultHasData) {
    TJobSlot slot;
    // The second step names no output, so its exit code alone decides about it.
    RunToEnd(slot, Job({WriteResult(), Step("/usr/bin/true", {}, "Check")}));
    EXPECT_TRUE(ToolMessages::RunDone(slot));
    EXPECT_EQ(ExitCodes(slot), (QList<int>{0, 0}));
    EXPECT_GT(QFileInfo(Result()).size(), 0);
}

TEST_F(ToolSlotTest, AFailingStepEndsTheRunAndItsPartialResultIsRemoved) {
    TJobSlot slot;
    // It writes part of the result, then fails.
    const TToolStep list =
        Step("/bin/sh", {"-c", "echo partial > \"$0\"; ls \"$1\"", Result(), Path("no such file")},
             "List", Result());
    // With sh -c the arguments after the script become $0 and $1, here the result and the missing
    // file. The script's exit code is that of ls, its last command: 2.
    RunToEnd(slot, Job({WriteResult(), list, Step("/usr/bin/touch", {Path("never")}, "Touch")}));
    EXPECT_FALSE(ToolMessages::RunDone(slot));
    // Counted from 0, while the message below counts from 1 and says "step 2 of 3".
    EXPECT_EQ(slot.Jobs().first().FailedStep(), 1);
    EXPECT_EQ(ExitCodes(slot), (QList<int>{0, 2}));
    EXPECT_FALSE(QFileInfo::exists(Path("never"))); // the third step never ran
    // Both the copy and the failed step had written this file; nothing of either stays.
    EXPECT_FALSE(QFileInfo::exists(Result()));
    const QString text = Failure("Copying", slot);
    // The program named is the one the slot started, sh, and not the ls inside the script. The
    // words of ls still follow from the console lines.
    EXPECT_TRUE(text.startsWith("Copying failed.\nList (step 2 of 3): sh ended with exit code 2."))
        << text.toStdString();
    EXPECT_TRUE(text.contains("No such file or directory")) << text.toStdString();
}

TEST_F(ToolSlotTest, AnEmptyOrMissingResultIsAFailureThoughTheToolsExitedZero) {
    for (const QString &maker :
         {QStringLiteral("/usr/bin/touch"), QStringLiteral("/usr/bin/true")}) {
        TJobSlot slot;
        // touch leaves an empty file and true none at all. Both exit 0, so the check of the output
        // is what fails the run.
        RunToEnd(slot, Job({Step(maker, {Result()}, "Make", Result())}));
        EXPECT_FALSE(ToolMessages::RunDone(slot)) << maker.toStdString();
        EXPECT_EQ(ExitCodes(slot), QList<int>{0});
        EXPECT_FALSE(QFileInfo::exists(Result()));
        EXPECT_TRUE(
            Failure("Making", slot).contains("The tools ended without writing the result."));
    }
}

TEST_F(ToolSlotTest, AResultWithoutTheStreamsItWasMadeForNamesThem) {
    TJobSlot slot;
    TToolStep copy = WriteResult();
    // The copy is plain text with neither stream. Both are asked for, so the message has to name
    // both and not stop at the first.
    copy.CheckStreams.Video = true;
    copy.CheckStreams.Audio = true;
    RunToEnd(slot, Job({copy}));
    EXPECT_FALSE(ToolMessages::RunDone(slot));
    EXPECT_TRUE(Failure("Copying", slot)
                    .startsWith("Copying failed.\nCopy: cp ended without an error, but the result "
                                "holds no video and no audio."))
        << Failure("Copying", slot).toStdString();
}

TEST_F(ToolSlotTest, AProgramThatCannotStartFailsTheRun) {
    TJobSlot slot;
    RunToEnd(slot, Job({Step(Path("no-such-tool"), {"-x"}, "Missing")}));
    EXPECT_FALSE(ToolMessages::RunDone(slot));
    // ExitCodes gives -1 for a step that was tried but did not exit by itself; steps that were
    // never reached are left out.
    EXPECT_EQ(ExitCodes(slot), QList<int>{-1});
    EXPECT_TRUE(Failure("Running", slot).contains("no-such-tool could not be started."));
    EXPECT_FALSE(slot.IsRunning());
}

TEST_F(ToolSlotTest, StopEndsTheRunningStepAndNothingAfterIt) {
    WriteFile(Result(), "from an earlier run");
    TJobSlot slot;
    ToolMessages::SetUpSlot(slot);
    // The step names the result as its output although sleep never touches it. The clean-up must
    // therefore tell a file the run wrote from one that was there before.
    slot.AddJob(Job({Step("/usr/bin/sleep", {"60"}, "Wait", Result()),
                     Step("/usr/bin/touch", {Path("never")}, "Touch")}));
    QSignalSpy spy(&slot, &TJobSlot::finished);
    ASSERT_TRUE(slot.Start());
    EXPECT_FALSE(slot.Start()); // one run at a time
    slot.Stop();
    ASSERT_TRUE(spy.wait(30000));
    // A stopped run is neither done nor failed by a tool, so it is recorded separately.
    EXPECT_TRUE(slot.WasStopped());
    EXPECT_FALSE(ToolMessages::RunDone(slot));
    EXPECT_FALSE(QFileInfo::exists(Path("never")));
    // A file the run never wrote is left as it was.
    QFile f(Result());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("from an earlier run"));
}

TEST(ToolMessagesTest, WholeNumbersTailsAndProgress) {
    EXPECT_TRUE(ToolMessages::IsWholeNumber("5"));
    EXPECT_TRUE(ToolMessages::IsWholeNumber("0", 0));
    EXPECT_FALSE(ToolMessages::IsWholeNumber("0", 1));
    // Only digits pass, and not ten of them, even though this number would fit in 32 bits.
    for (const char *bad : {"", " 5", "5 ", "-5", "5.0", "5 -x", "1234567890"})
        EXPECT_FALSE(ToolMessages::IsWholeNumber(QString::fromLatin1(bad))) << bad;
    // Lines that are empty or blank are passed over before the last two are taken.
    EXPECT_EQ(ToolMessages::TailLines({"a", "", "b", "c", "  "}, 2), (QStringList{"b", "c"}));

    TToolStep ffmpeg;
    ffmpeg.Kind = int(TToolKind::FFmpeg);
    // The length in seconds against which FFmpeg's time is measured: 5 of 10 seconds are 50
    // percent.
    ffmpeg.Duration = 10;
    TToolStep convert;
    convert.Kind = int(TToolKind::ImageMagick);
    // -1 means that a line tells no progress. FFmpeg prints a time, which needs the step's length;
    // ImageMagick prints the percentage itself, 42 in this row.
    const struct {
        const TToolStep *step;
        const char *line;
        int percent;
    } cases[] = {
        {&ffmpeg, "frame=   50 fps=0.0 q=-0.0 size=  1kB time=00:00:05.00 bitrate=N/A", 50},
        {&ffmpeg, "Input #0, mov,mp4,m4a,3gp,3g2,mj2, from 'a.mp4':", -1},
        {&ffmpeg, "", -1},
        {&convert, "Load/Image/work[00003.png]: 50 of 120, 42% complete", 42},
        {&convert, "convert: unable to open image `/w/*.png'", -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ToolMessages::ToolStepPercent(*c.step, QString::fromLatin1(c.line)), c.percent)
            << c.line;
}

TEST_F(ToolSlotTest, DestroyedMidRunItLeavesNoPartialResult) {
    // A step that writes part of the result and then keeps running.
    auto slot = std::make_unique<TJobSlot>();
    // Set up by hand, because RunToEnd would wait for the end and this slot is destroyed before
    // it.
    ToolMessages::SetUpSlot(*slot);
    TToolStep write;
    write.Program = testutil::installedFFmpeg();
    write.Arguments = {
        "-re", "-f", "lavfi", "-i", "testsrc=duration=60:size=160x120", "-flush_packets",
        "1",   "-f", "mpegts"};
    write.Arguments.AddPath(Result());
    // Output alone names the file to remove. No CheckFile is set, since the run never gets as far
    // as a check.
    write.Output = Result();
    slot->AddJob(Job({write}));
    ASSERT_TRUE(slot->Start());
    // Waits for real data, as without it the last check would pass even if nothing were cleaned
    // up.
    ASSERT_TRUE(testutil::waitFor([&] { return QFileInfo(Result()).size() > 0; }, 30000));
    ASSERT_TRUE(slot->IsRunning());
    // Comes before the slot is destroyed, while its jobs and their output names can still be read;
    // afterwards the file has to be gone.
    ToolMessages::AbandonSlot(*slot);
    slot.reset();
    EXPECT_FALSE(QFileInfo::exists(Result()));
}
