/*
 * Runs small jobs through a job slot with real child processes (FFmpeg, sh, printf) and checks
 * what the user gets to see of them. The fixture passes the tools' output lines to a sampler that
 * yields percentages, while the rows object carries the slot's events into the progress list. A
 * test adds jobs, starts the slot, waits for its finished signal and then reads cells, files and
 * log lines. The main log is reached through the services, so tests remember its length first and
 * look at what was added. A second run in the same fixture needs the slot, sampler and list
 * cleared before it.
 */
#include "app/services.h"
#include "encode/processtype.h"
#include "logs/logs.h"
#include "run/conversionrun.h"
#include "run/encoderprogress.h"
#include "run/encoderrows.h"
#include "run/jobslot.h"
#include "run/progresslist.h"
#include "testutil.h"

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace testutil;

// The conversion's use of a job slot: its rows in the progress list, its progress
// sampling and its failure lines in the main log.
namespace {

QString Ffmpeg() {
    return installDir() + QStringLiteral("/FFmpeg/ffmpeg");
}

// The source name is a label for the row and the log and need not exist on disk, since the tool's
// real input is in the step's arguments. Callers may append further steps to the returned job.
TToolJob OneStepJob(const TToolStep &step, int item, const QString &source) {
    TToolJob job;
    job.Steps = {step};
    job.Item = item;
    job.SourceFileName = source;
    return job;
}

// An FFmpeg step writing `seconds` of a small test picture to out; realtime makes it
// take about that long.
TToolStep TestPicture(const QString &out, int seconds, bool realtime) {
    TToolStep step;
    step.Program = Ffmpeg();
    step.Kind = int(TProcessType::ffmpeg);
    step.Arguments.Add(QStringLiteral("-y"));
    // -re applies to the input that follows it, so it has to be added before -i. It makes FFmpeg
    // read the picture at its own frame rate instead of as fast as it can.
    if (realtime)
        step.Arguments.Add(QStringLiteral("-re"));
    step.Arguments.Add({"-f", "lavfi", "-i",
                        QStringLiteral("testsrc=duration=%1:size=160x120:rate=25").arg(seconds),
                        "-c:v", "mpeg4"});
    step.Arguments.AddPath(out);
    step.Caption = QStringLiteral(" Encoding");
    // FFmpeg reports a time and no percentage, so the step's length is what turns its output into
    // one.
    step.Duration = seconds;
    step.Output = out;
    return step;
}

// A step printing the given lines (a fixture for the sampling).
TToolStep Print(const QStringList &lines, TProcessType type, int duration = 0) {
    TToolStep step;
    step.Program = QStringLiteral("/usr/bin/printf");
    step.Kind = int(type);
    step.Duration = duration;
    // printf gets a literal backslash-n and repeats the format for as long as arguments remain, so
    // each argument becomes one output line.
    step.Arguments.Add(QStringLiteral("%s\\n"));
    for (const QString &line : lines)
        step.Arguments.AddPath(line);
    step.Caption = QStringLiteral(" Encoding");
    return step;
}

// A step of a shell script, checked against `check` when given.
TToolStep Shell(const QString &script, const QString &check = QString()) {
    TToolStep step;
    step.Program = QStringLiteral("/bin/sh");
    step.Kind = int(TProcessType::ffmpeg);
    step.Arguments.Add({QStringLiteral("-c"), script});
    step.Caption = QStringLiteral(" Encoding");
    // With a check file, exit code 0 is not enough for success: the file must be there too. Left
    // empty, the exit status decides.
    step.Output = check;
    step.CheckFile = check;
    return step;
}

struct SlotFixture {
    ScopedServices services;
    TProgressList list;
    TJobSlot slot;
    TEncoderProgress sampling;
    // Binds to the slot and the list, so both must be declared above it. Members are built in the
    // order of declaration and destroyed in reverse.
    TEncoderRows rows{slot, list};
    QTemporaryDir dir;
    bool removeStopped = false;
    SlotFixture() {
        slot.SetProgressParser([this](const TToolStep &step, const QString &line) {
            return sampling.Parse(step, line);
        });
        // Reads the flag when the slot asks, so a test can still set it after the fixture is
        // built.
        slot.SetRemoveStoppedOutput([this] { return removeStopped; });
    }
    QString Path(const QString &name) const { return dir.filePath(name); }
    QString Cell(int row, int column) const {
        return list.data(list.index(row, column), Qt::DisplayRole).toString();
    }
    int Image(int row) const {
        return list.data(list.index(row, 0), TProgressList::StateImageRole).toInt();
    }
    // The spy is in place before the start, so a finish that comes early is not missed. Returns
    // false if the slot does not start or the wait runs out; a failed job still counts as reaching
    // the end.
    bool RunToEnd() {
        QSignalSpy finished(&slot, &TJobSlot::finished);
        if (!slot.Start())
            return false;
        return waitFor([&] { return finished.count() > 0 && !slot.IsRunning(); });
    }
    // Readies the fixture for another run. The sampler has to be reset as well, or the lines of
    // the run before would shift which line is the fifth. A failed ASSERT here leaves this
    // function but not the test that called it.
    void Restart() {
        ASSERT_TRUE(slot.Clear());
        sampling.Reset();
        list.Clear();
    }
};

// One job with two steps gives two rows, both under the name of the same source.
TEST(EncoderSlot, TwoPassRowsAndConsole) {
    SlotFixture f;
    const QString passlog = f.Path(QStringLiteral("pass"));
    const QString out = f.Path(QStringLiteral("out.mp4"));
    TToolStep pass1;
    pass1.Program = Ffmpeg();
    pass1.Kind = int(TProcessType::ffmpeg);
    pass1.Arguments.Add({"-y", "-f", "lavfi", "-i", "testsrc=duration=2:size=160x120:rate=25",
                         "-c:v", "libx264", "-b:v", "200k", "-passlogfile"});
    // Supplies the value for the -passlogfile option that ends the list above, so nothing may be
    // added between the two.
    pass1.Arguments.AddPath(passlog);
    // Copied before the pass numbers and outputs are added, so both passes share input, codec,
    // bitrate and statistics file. The second pass reads what the first wrote there.
    TToolStep pass2 = pass1;
    pass1.Arguments.Add({"-pass", "1", "-f", "null", "/dev/null"});
    pass1.Caption = QStringLiteral(" 1st pass of 2");
    pass1.Output = QStringLiteral("/dev/null");
    pass2.Arguments.Add({"-pass", "2"});
    pass2.Arguments.AddPath(out);
    pass2.Caption = QStringLiteral(" 2nd pass of 2");
    pass2.Output = out;
    TToolJob job = OneStepJob(pass1, 0, QStringLiteral("/media/long.mkv"));
    job.Steps.append(pass2);
    f.slot.AddJob(job);
    ASSERT_TRUE(f.RunToEnd());

    EXPECT_TRUE(f.slot.Jobs()[0].Done());
    ASSERT_EQ(f.list.rowCount(), 2);
    for (int row = 0; row < 2; ++row) {
        EXPECT_EQ(f.Cell(row, 0), "long.mkv");
        EXPECT_EQ(f.Cell(row, 1), "Done");
        EXPECT_EQ(f.Cell(row, 2), "100");
        EXPECT_EQ(f.Image(row), TProgressList::ImageDone);
    }
    EXPECT_EQ(probe(out).videoStreams, 1);
    // The console of both passes is kept for the slot's log.
    EXPECT_GE(f.slot.ConsoleLines().filter(QStringLiteral("frame=")).size(), 2);
}

TEST(EncoderSlot, StopDuringSecondOfThreeJobs) {
    for (const bool removeUnfinished : {true, false}) {
        SCOPED_TRACE(removeUnfinished ? "delete unfinished" : "keep unfinished");
        SlotFixture f;
        f.removeStopped = removeUnfinished;
        const QString out1 = f.Path(QStringLiteral("one.mp4"));
        const QString out2 = f.Path(QStringLiteral("two.mp4"));
        const QString out3 = f.Path(QStringLiteral("three.mp4"));
        f.slot.AddJob(OneStepJob(TestPicture(out1, 1, false), 0, "/media/one.mkv"));
        // Sixty seconds at real-time pace keep this job running until the stop arrives.
        f.slot.AddJob(OneStepJob(TestPicture(out2, 60, true), 1, "/media/two.mkv"));
        f.slot.AddJob(OneStepJob(TestPicture(out3, 1, false), 2, "/media/three.mkv"));
        QSignalSpy finished(&f.slot, &TJobSlot::finished);
        ASSERT_TRUE(f.slot.Start());
        // Waits until the second output has bytes, so that there is an unfinished file to delete
        // or to keep.
        ASSERT_TRUE(
            waitFor([&] { return f.slot.StepsEnded() == 1 && QFileInfo(out2).size() > 0; }));
        const qint64 pid = f.slot.ProcessId();
        ASSERT_TRUE(processAlive(pid));
        // Taken just before the stop, so that the lines after it belong to the stop.
        const int logLines = Services::logs().MainLog.size();

        f.slot.Stop();
        ASSERT_TRUE(waitFor([&] { return finished.count() == 1; }, 10000));
        EXPECT_FALSE(processAlive(pid));

        // The stopped step does not count as ended; the 1 is still the first job's step.
        EXPECT_EQ(f.slot.StepsEnded(), 1);
        ASSERT_EQ(f.list.rowCount(), 2) << "the third job must never start";
        EXPECT_EQ(f.Cell(1, 1), "Stopped");
        EXPECT_EQ(f.Cell(1, 2), "0");
        EXPECT_EQ(f.Image(1), TProgressList::ImageStopped);
        EXPECT_EQ(f.Cell(0, 1), "Done");
        EXPECT_FALSE(QFileInfo::exists(out3));
        EXPECT_TRUE(QFileInfo::exists(out1));
        EXPECT_EQ(QFileInfo::exists(out2), !removeUnfinished);
        const QStringList added = Services::logs().MainLog.mid(logLines);
        // A stop is not logged as a failure: deleting the file adds one line, keeping it adds
        // none.
        if (removeUnfinished) {
            ASSERT_EQ(added.size(), 1);
            EXPECT_TRUE(added[0].endsWith(QStringLiteral("] Deleted unfinished file: two.mp4")))
                << added[0].toStdString();
        } else {
            EXPECT_TRUE(added.isEmpty());
        }
        // Leaves time for a delayed start of the third job to show up as a third row.
        QTest::qWait(300);
        EXPECT_EQ(f.list.rowCount(), 2) << "a stopped slot does not start again on its own";
    }
}

// A failed step: its row shows "Failed" at the percentage it had, the main log names
// the file, the tool, the step's caption, how it ended and the tool's last lines.
TEST(EncoderSlot, AFailedStepIsShownAndLogged) {
    struct Case {
        const char *name;
        // A function rather than a ready step, because some steps need paths in the temporary
        // directory of the fixture, which is created anew for each case.
        std::function<TToolStep(SlotFixture &)> step;
        bool done;
        // Matched as a substring. Entries that end in "/" stop where the path begins, since the
        // temporary directory differs from run to run.
        QString logged;   // in the "Conversion failed" line
        QStringList tail; // the tool's last lines, as logged
    };
    const QList<Case> cases = {
        {"exit code",
         [](SlotFixture &) {
             return Shell(QStringLiteral("for i in 1 2 3 4 5 6; do echo line $i; done; echo; "
                                         "echo Conversion broke; exit 3"));
         },
         false,
         "sh (Encoding) ended with exit code 3.",
         {"    line 3", "    line 4", "    line 5", "    line 6", "    Conversion broke"}},
        {"killed by a signal",
         [](SlotFixture &) { return Shell(QStringLiteral("echo dying; kill -9 $$")); },
         false,
         "sh (Encoding) was killed by signal 9.",
         {"    dying"}},
        {"missing tool",
         [](SlotFixture &f) {
             // The script would succeed if it ran, so the failure can come only from the program
             // path that replaces the shell.
             TToolStep step = Shell(QStringLiteral("exit 0"));
             step.Program = f.Path(QStringLiteral("no-such-tool"));
             return step;
         },
         false,
         "no-such-tool (Encoding) could not be started (/",
         {}},
        {"exit 0 without its output",
         [](SlotFixture &f) {
             // The shell succeeds but never creates the file named as its check, which makes the
             // step a failure.
             return Shell(QStringLiteral("exit 0"), f.Path(QStringLiteral("none.mkv")));
         },
         false,
         "sh (Encoding) exited with code 0, but did not write /",
         {}},
        {"done",
         [](SlotFixture &f) {
             const QString out = f.Path(QStringLiteral("good.mkv"));
             return Shell(QStringLiteral("echo data > '") + out + QStringLiteral("'"), out);
         },
         true,
         "",
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SlotFixture f;
        const QString next = f.Path(QStringLiteral("next.txt"));
        f.slot.AddJob(OneStepJob(c.step(f), 0, QStringLiteral("/media/item0.mkv")));
        // Follows the tested job in the same slot, to show that a failure ends its own job and not
        // the run.
        f.slot.AddJob(OneStepJob(Shell(QStringLiteral("echo x > '") + next + "'", next), 1,
                                 QStringLiteral("/media/item1.mkv")));
        const int from = Services::logs().MainLog.size();
        ASSERT_TRUE(f.RunToEnd());
        ASSERT_EQ(f.list.rowCount(), 2);
        EXPECT_EQ(f.Cell(1, 1), "Done") << "the next item is converted either way";
        const QStringList log = Services::logs().MainLog.mid(from);
        const QStringList failed = log.filter(QStringLiteral("] Conversion failed: "));
        if (c.done) {
            EXPECT_EQ(f.Cell(0, 1), "Done");
            EXPECT_TRUE(failed.isEmpty());
            continue;
        }
        EXPECT_EQ(f.Cell(0, 1), "Failed");
        EXPECT_EQ(f.Image(0), TProgressList::ImageFailed);
        ASSERT_EQ(failed.size(), 1) << log.join('\n').toStdString();
        EXPECT_TRUE(failed[0].contains(QStringLiteral("] Conversion failed: /media/item0.mkv: ") +
                                       c.logged))
            << failed[0].toStdString();
        // Stays at -1 when the log has no header for a tool's last lines, as expected of a tool
        // that printed nothing.
        int at = -1;
        for (int i = 0; i < log.size() && at < 0; ++i)
            if (log[i].contains(QStringLiteral("] Last lines of ")))
                at = i;
        if (c.tail.isEmpty()) {
            EXPECT_LT(at, 0);
            continue;
        }
        ASSERT_GE(at, 0);
        EXPECT_TRUE(log[at].endsWith(QStringLiteral("] Last lines of sh:")));
        QStringList tail;
        // Drops everything up to the first "] ", which is the log's own prefix. The four spaces of
        // indent after it are kept and are part of the comparison.
        for (const QString &line : log.mid(at + 1, c.tail.size()))
            tail << line.section(QStringLiteral("] "), 1);
        EXPECT_EQ(tail, c.tail);
    }
}

TEST(EncoderSlot, SamplesEveryFifthLineAndNeverLowersThePercentage) {
    SlotFixture f;
    QStringList shown;
    // Records the percentage cell at each change of an existing row. Inserting a row sends a
    // different signal, so a new row's starting value is not in the list.
    QObject::connect(
        &f.list, &QAbstractItemModel::dataChanged,
        [&](const QModelIndex &from, const QModelIndex &) { shown.append(f.Cell(from.row(), 2)); });
    const auto pos = [](int p) { return QStringLiteral("Pos: 1.2s 29f (%1%) 0.00fps").arg(p); };
    // Four lines: no sample at all.
    f.slot.AddJob(OneStepJob(Print({pos(10), pos(20), pos(30), pos(40)}, TProcessType::mencoder), 0,
                             "/x/printed.txt"));
    ASSERT_TRUE(f.RunToEnd());
    EXPECT_EQ(f.sampling.SampledLine(), QString());
    // The 100 comes from the step's end, not from a sample.
    EXPECT_EQ(shown, QStringList{"100"});

    // Ten lines: the 5th (40%) and the 10th (37%) are sampled; 37 does not replace 40.
    shown.clear();
    f.Restart();
    QStringList lines;
    // The other eight lines say 90, so a sample taken at a wrong place would show up as 90. The
    // tenth is padded with spaces to test the trimming.
    for (int i = 1; i <= 10; ++i)
        lines << (i == 5 ? pos(40) : i == 10 ? QStringLiteral("  ") + pos(37) + "  " : pos(90));
    f.slot.AddJob(OneStepJob(Print(lines, TProcessType::mencoder), 0, "/x/printed.txt"));
    ASSERT_TRUE(f.RunToEnd());
    // The sampler keeps the latest sampled line even when its percentage is too low to be shown.
    EXPECT_EQ(f.sampling.SampledLine(), pos(37)) << "sampled lines are trimmed";
    EXPECT_EQ(shown, (QStringList{"40", "100"}));

    // The count runs on across the steps of one run: 3 + 3 lines sample the 5th.
    shown.clear();
    f.Restart();
    f.slot.AddJob(
        OneStepJob(Print({pos(1), pos(2), pos(3)}, TProcessType::mencoder), 0, "/x/a.txt"));
    f.slot.AddJob(
        OneStepJob(Print({pos(4), pos(55), pos(6)}, TProcessType::mencoder), 1, "/x/b.txt"));
    ASSERT_TRUE(f.RunToEnd());
    EXPECT_EQ(shown, (QStringList{"100", "55", "100"}));
}

TEST(EncoderSlot, PercentageByToolKind) {
    struct Case {
        TProcessType type;
        QString line;
        int duration;
        int expected;
    };
    // The time of 10 s is what counts here: of 40 s it is 25 percent, of 8 s it is 125.
    const QString ffmpegLine =
        QStringLiteral("frame= 1 fps=0 size= 1kB time=00:00:10.00 bitrate= 9.0kbits/s");
    const Case cases[] = {
        {TProcessType::ffmpeg, ffmpegLine, 40, 25},
        // Measured against the step's own duration: none known, nothing to say.
        {TProcessType::ffmpeg, ffmpegLine, 0, -1},
        // A source's fraction of a second past its length: the slot keeps it to 100.
        {TProcessType::ffmpeg, ffmpegLine, 8, 125},
        {TProcessType::mencoder, "Pos:   1.2s     29f (16%)  0.00fps", 0, 16},
        {TProcessType::mp4box, "ISO File Writing: |=================== | (95/100)", 0, 95},
        {TProcessType::renametool, "(50%)", 0, -1},
        {TProcessType::imagemagick, "(50%)", 0, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        TToolStep step;
        step.Kind = int(c.type);
        step.Duration = c.duration;
        // The plain calculation does not limit its result, and -1 means that the line gives no
        // percentage. The last two kinds give -1 although their line contains one.
        EXPECT_EQ(EncoderPercent(step, c.line), c.expected);
    }
    // Through a slot: the row shows the sampled percentage, kept to 100.
    SlotFixture f;
    QStringList shown;
    QObject::connect(
        &f.list, &QAbstractItemModel::dataChanged,
        [&](const QModelIndex &from, const QModelIndex &) { shown.append(f.Cell(from.row(), 2)); });
    // The fifth of nine lines carries the time, 10 s of an 8 s step, and its 125 is shown as 100.
    // No tenth line follows, so the second 100 comes from the step's end.
    f.slot.AddJob(OneStepJob(
        Print({"1", "2", "3", "4", ffmpegLine, "6", "7", "8", "9"}, TProcessType::ffmpeg, 8), 0,
        "/x/printed.txt"));
    ASSERT_TRUE(f.RunToEnd());
    EXPECT_EQ(shown, (QStringList{"100", "100"}));
}

// A step that names no program (nothing to run) fails as a tool that cannot be started,
// and the steps after it in the job are skipped.
TEST(EncoderSlot, AStepWithoutAProgramCannotBeStarted) {
    SlotFixture f;
    TToolJob job = OneStepJob(Print({QStringLiteral("a")}, TProcessType::ffmpeg), 3,
                              QStringLiteral("/media/item3.mkv"));
    job.Steps[0].Program.clear();
    // This step could run by itself, so its Skipped state can only stem from the failure before
    // it.
    job.Steps << Print({QStringLiteral("b")}, TProcessType::ffmpeg);
    f.slot.AddJob(job);
    // The slot still sends its finished signal when a tool could not be started, so waiting for
    // the end works here too.
    ASSERT_TRUE(f.RunToEnd());
    EXPECT_EQ(f.slot.Jobs()[0].Steps[0].End, TJobEnd::NotStarted);
    EXPECT_EQ(f.slot.Jobs()[0].Steps[1].End, TJobEnd::Skipped);
    EXPECT_FALSE(f.slot.Jobs()[0].Done());
}

} // namespace
