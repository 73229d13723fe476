/*
 * Runs TMyProcess against real child processes (ffmpeg, printf and sh) and checks what it leaves
 * behind: job results, rows in the progress list, main log lines and files on disk. A test gives
 * the slot a job list with SetEncodeJobs, calls Start, and then waits on a condition, because the
 * jobs run one after another while the test carries on. Signals from the list are connected before
 * Start, since the first row can appear during that call. The main log is shared through
 * Services::logs(), so tests that check it note its size first and read only the lines added
 * later.
 */
#include "app/services.h"
#include "external/commandline.h"
#include "logs/logs.h"
#include "run/myprocess.h"
#include "run/progresslist.h"
#include "testutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

using namespace testutil;

namespace {

QString Ffmpeg() {
    return installDir() + QStringLiteral("/FFmpeg/ffmpeg");
}

// An FFmpeg job writing `seconds` of a small test picture to out; realtime makes
// it take about that long.
TEncodeJob TestPictureJob(const QString &out, int seconds, bool realtime, const QString &info) {
    TEncodeJob job;
    job.ProcessPath = Ffmpeg();
    job.ProcessType = TProcessType::ffmpeg;
    // With -re ffmpeg reads its input at playing speed, so a 60 second job is still running when a
    // test stops it; without it %1 becomes empty and the clip is written as fast as possible. -y
    // keeps ffmpeg from asking about an existing file. The path is filled in last, so a percent
    // sign in it can't be taken for a placeholder.
    job.CommandLine = QStringLiteral(" -y %1-f lavfi -i testsrc=duration=%2:size=160x120:rate=25 "
                                     "-c:v mpeg4 %3")
                          .arg(realtime ? QStringLiteral("-re ") : QString())
                          .arg(seconds)
                          .arg(Quoted(out));
    // No such file has to exist: the picture comes from lavfi, and this name only feeds captions
    // and messages.
    job.SourceFileName = QStringLiteral("/media/clip ") + info + QStringLiteral(".mp4");
    job.SourceDuration = seconds;
    job.EncodingInformation = info;
    job.EncodingOutputFilePath = out;
    return job;
}

// A job that prints the given lines and ends (a fixture for line sampling).
TEncodeJob PrintJob(const QStringList &lines, TProcessType type) {
    TEncodeJob job;
    job.ProcessPath = QStringLiteral("/usr/bin/printf");
    job.ProcessType = type;
    // printf repeats its format until the arguments run out, so one "%s\n" puts each entry of
    // lines on a line of its own.
    QString text = QStringLiteral(" \"%s\\n\"");
    for (const QString &l : lines)
        text += QLatin1Char(' ') + Quoted(l);
    job.CommandLine = text;
    job.SourceFileName = QStringLiteral("/x/printed.txt");
    job.EncodingInformation = QStringLiteral(" Encoding");
    return job;
}

bool ProcessAlive(qint64 pid) {
    return processAlive(pid);
}

// Member order matters: services exist before the slot and the list and go away after them, and
// list outlives slot, which holds a pointer to it.
struct SlotFixture {
    ScopedServices services;
    TProgressList list;
    TMyProcess slot;
    QTemporaryDir dir;
    SlotFixture() { slot.SetProgressList(&list); }
    QString Path(const QString &name) const { return dir.filePath(name); }
};

TEST(EncoderSlot, TwoPassRunsBothJobsAgainstTheRangeDuration) {
    SlotFixture f;
    const QString passlog = f.Path(QStringLiteral("pass"));
    const QString out = f.Path(QStringLiteral("out.mp4"));
    // Both passes share the input, the bit rate and the passlog prefix. Pass 1 writes its
    // statistics under that prefix and pass 2 reads them, so the second job works only if the
    // first has ended.
    const QString src = QStringLiteral(" -y -f lavfi -i testsrc=duration=2:size=160x120:rate=25 "
                                       "-c:v libx264 -b:v 200k -passlogfile ") +
                        Quoted(passlog);
    TEncodeJob pass1;
    pass1.ProcessPath = Ffmpeg();
    pass1.CommandLine = src + QStringLiteral(" -pass 1 -f null /dev/null");
    pass1.SourceFileName = QStringLiteral("/media/long.mkv");
    // Far from the two seconds really encoded, so a 600 seen later can only come from the job and
    // not from the media.
    pass1.SourceDuration = 600;
    pass1.EncodingInformation = QStringLiteral(" 1st pass of 2");
    pass1.EncodingOutputFilePath = QStringLiteral("/dev/null");
    // The copy keeps the tool, source name and duration of pass 1; only the command, the caption
    // and the output differ.
    TEncodeJob pass2 = pass1;
    pass2.CommandLine = src + QStringLiteral(" -pass 2 ") + Quoted(out);
    pass2.EncodingInformation = QStringLiteral(" 2nd pass of 2");
    pass2.EncodingOutputFilePath = out;

    f.slot.ResetValues();
    f.slot.SetEncodeJobs({pass1, pass2});
    QSignalSpy finished(&f.slot, &TMyProcess::jobFinished);
    QList<int> durations;
    QList<QString> states;
    // The slot is read at the moment a row is added, which captures the duration each job starts
    // with. After the run CurrentDuration is back at 0, so it could not be checked then.
    QObject::connect(&f.list, &TProgressList::rowAdded, [&](int row) {
        durations.append(f.slot.CurrentDuration());
        states.append(
            f.list.data(f.list.index(row, TProgressList::StateColumn), Qt::DisplayRole).toString());
    });
    f.slot.Start();
    // Checked without waiting: Start has to launch the first process before it returns.
    EXPECT_EQ(f.slot.EncoderStatus(), TEncoderStatus::esEncoding);
    EXPECT_NE(f.slot.ProcessID(), 0);
    ASSERT_TRUE(waitFor([&] { return f.slot.EncoderStatus() == TEncoderStatus::esDone; }));

    EXPECT_EQ(durations, (QList<int>{600, 600}));
    EXPECT_EQ(states, (QList<QString>{" 1st pass of 2", " 2nd pass of 2"}));
    EXPECT_EQ(f.slot.FilesDone(), 2);
    // The index moved once for each pass, as both count as FFmpeg jobs; a MEncoder job would have
    // left it where it was.
    EXPECT_EQ(f.slot.DurationIndex(), 2);
    EXPECT_EQ(finished.count(), 2);
    // Once everything is done the slot describes no current job: no process, no file name, no
    // duration.
    EXPECT_EQ(f.slot.ProcessID(), 0);
    EXPECT_EQ(f.slot.CurrentFile(), QString());
    EXPECT_EQ(f.slot.CurrentDuration(), 0);
    ASSERT_EQ(f.list.rowCount(), 2);
    for (int row = 0; row < 2; ++row) {
        // The caption is the file name alone, so /media/long.mkv shows as long.mkv. Columns 1 and
        // 2 hold the state and the percentage.
        EXPECT_EQ(f.list.data(f.list.index(row, 0), Qt::DisplayRole).toString(), "long.mkv");
        EXPECT_EQ(f.list.data(f.list.index(row, 1), Qt::DisplayRole).toString(), "Done");
        EXPECT_EQ(f.list.data(f.list.index(row, 2), Qt::DisplayRole).toString(), "100");
        EXPECT_EQ(f.list.data(f.list.index(row, 0), TProgressList::StateImageRole).toInt(), 2);
    }
    EXPECT_EQ(probe(out).videoStreams, 1);
    // The console of both passes is kept for the slot's log.
    EXPECT_GE(f.slot.GetConsoleOutput().filter(QStringLiteral("frame=")).size(), 2);
}

TEST(EncoderSlot, FfmpegAfterAnotherToolIsMeasuredAgainstAnEarlierJob) {
    // Only finished FFmpeg jobs move the duration index: after a MEncoder job the
    // FFmpeg job reads the duration of job 0.
    SlotFixture f;
    // A single printed line is too few to be sampled, so this job's percentage plays no part here.
    TEncodeJob menc = PrintJob({QStringLiteral("Pos: 1.0s (50%)")}, TProcessType::mencoder);
    menc.SourceDuration = 0;
    TEncodeJob ff = TestPictureJob(f.Path(QStringLiteral("a.mp4")), 1, false, " Encoding");
    ff.SourceDuration = 77;
    f.slot.SetEncodeJobs({menc, ff});
    // Starts at -1 so that a second row that never came can be told from the expected 0.
    int durationSeenBySecond = -1;
    QObject::connect(&f.list, &TProgressList::rowAdded, [&](int row) {
        if (row == 1)
            durationSeenBySecond = f.slot.CurrentDuration();
    });
    f.slot.Start();
    ASSERT_TRUE(waitFor([&] { return f.slot.EncoderStatus() == TEncoderStatus::esDone; }));
    // 0 is the MEncoder job's duration. Had that job moved the index, the FFmpeg job would have
    // read its own 77.
    EXPECT_EQ(durationSeenBySecond, 0);
    // The index stayed at 0 after the MEncoder job and went to 1 after the FFmpeg job, while
    // FilesDone counted both.
    EXPECT_EQ(f.slot.DurationIndex(), 1);
    EXPECT_EQ(f.slot.FilesDone(), 2);
}

TEST(EncoderSlot, StopDuringSecondOfThreeJobs) {
    for (const bool deleteUnfinished : {true, false}) {
        SCOPED_TRACE(deleteUnfinished ? "delete unfinished" : "keep unfinished");
        SlotFixture f;
        // The slot asks this callback what to do with the output of a job that was stopped; the
        // loop tries both answers.
        f.slot.SetDeleteUnfinishedQuery([=] { return deleteUnfinished; });
        const QString out1 = f.Path(QStringLiteral("one.mp4"));
        const QString out2 = f.Path(QStringLiteral("two.mp4"));
        const QString out3 = f.Path(QStringLiteral("three.mp4"));
        // The outer jobs finish quickly, while the middle one takes about a minute in real time,
        // which leaves ample room to stop it halfway.
        f.slot.SetEncodeJobs({TestPictureJob(out1, 1, false, QStringLiteral(" Encoding")),
                              TestPictureJob(out2, 60, true, QStringLiteral(" Encoding")),
                              TestPictureJob(out3, 1, false, QStringLiteral(" Encoding"))});
        f.slot.Start();
        // Waiting for bytes in two.mp4 matters as much as the count: if the file did not exist
        // yet, its absence after the stop would not show that it was deleted.
        ASSERT_TRUE(waitFor([&] { return f.slot.FilesDone() == 1 && QFileInfo(out2).size() > 0; }));
        const qint64 pid = f.slot.ProcessID();
        ASSERT_TRUE(ProcessAlive(pid));
        // Taken after the first job has finished, so that only lines caused by the stop are
        // compared below.
        const int logLines = Services::logs().MainLog.size();

        f.slot.Stop();
        // The status changes within the Stop call, but the process may take a while to end, hence
        // the separate wait for ProcessID to reach 0.
        EXPECT_EQ(f.slot.EncoderStatus(), TEncoderStatus::esStopped);
        ASSERT_TRUE(waitFor([&] { return f.slot.ProcessID() == 0; }, 10000));
        EXPECT_FALSE(ProcessAlive(pid));
        // Lets events still in the queue run, so that a late change of status or a start of the
        // third job would show up in the checks that follow.
        QCoreApplication::processEvents();

        // The stopped job is not counted as done, and its row drops to 0 percent instead of
        // keeping its last value.
        EXPECT_EQ(f.slot.FilesDone(), 1);
        EXPECT_EQ(f.slot.EncoderStatus(), TEncoderStatus::esStopped);
        ASSERT_EQ(f.list.rowCount(), 2) << "the third job must never start";
        EXPECT_EQ(f.list.data(f.list.index(1, 1), Qt::DisplayRole).toString(), "Stopped");
        EXPECT_EQ(f.list.data(f.list.index(1, 2), Qt::DisplayRole).toString(), "0");
        EXPECT_EQ(f.list.data(f.list.index(1, 0), TProgressList::StateImageRole).toInt(), 3);
        EXPECT_EQ(f.list.data(f.list.index(0, 1), Qt::DisplayRole).toString(), "Done");
        EXPECT_FALSE(QFileInfo::exists(out3));
        EXPECT_TRUE(QFileInfo::exists(out1));
        // Only the unfinished file depends on the answer; one.mp4 was complete and stays in both
        // rounds.
        EXPECT_EQ(QFileInfo::exists(out2), !deleteUnfinished);
        const QStringList added = Services::logs().MainLog.mid(logLines);
        if (deleteUnfinished) {
            // Deleting gives exactly one log line, with the bare file name after the time stamp.
            // Keeping the file logs nothing.
            ASSERT_EQ(added.size(), 1);
            EXPECT_TRUE(added[0].endsWith(QStringLiteral("] Deleted unfinished file: two.mp4")))
                << added[0].toStdString();
        } else {
            EXPECT_TRUE(added.isEmpty());
        }
        // A stopped slot does not start again on its own.
        QTest::qWait(300);
        EXPECT_EQ(f.list.rowCount(), 2);
    }
}

TEST(EncoderSlot, StartRefusals) {
    SlotFixture f;
    f.slot.Start();
    EXPECT_EQ(f.slot.StartRefusal(), TMyProcess::TStartRefusal::NoJobs);

    // Start twice: the second call only reports that a process exists.
    f.slot.ResetValues();
    // Runs for about three seconds in real time, so the second Start surely meets a live process.
    f.slot.SetEncodeJobs({TestPictureJob(f.Path("y.mp4"), 3, true, " Encoding")});
    f.slot.Start();
    const qint64 pid = f.slot.ProcessID();
    f.slot.Start();
    EXPECT_EQ(f.slot.StartRefusal(), TMyProcess::TStartRefusal::AlreadyRunning);
    // The same process ID and a single row show that the refused call left the running job alone
    // and started nothing.
    EXPECT_EQ(f.slot.ProcessID(), pid);
    EXPECT_EQ(f.list.rowCount(), 1);
    f.slot.Stop();
    // The process must have ended before the fixture goes, because it writes into the fixture's
    // temporary directory.
    ASSERT_TRUE(waitFor([&] { return f.slot.ProcessID() == 0; }, 30000));
}

TEST(EncoderSlot, ArgumentTextThatCannotBeSplitEndsTheJobInsteadOfHanging) {
    SlotFixture f;
    TEncodeJob bad = TestPictureJob(f.Path("a.mp4"), 1, false, " Encoding");
    // The quote is never closed, so no argument list can be made and no process is launched.
    bad.CommandLine = QStringLiteral(" -i \"unterminated");
    TEncodeJob good = TestPictureJob(f.Path("b.mp4"), 1, false, " Encoding");
    // Puts this job in an item of its own. Later jobs of a failed item are skipped, so sharing one
    // with the bad job would keep b.mp4 from being written.
    good.FileListIndex = 1;
    f.slot.SetEncodeJobs({bad, good});
    f.slot.Start();
    // This wait is the real check against hanging: without a process there is no exit to move the
    // slot on, so it has to do that itself.
    ASSERT_TRUE(waitFor([&] { return f.slot.EncoderStatus() == TEncoderStatus::esDone; }));
    EXPECT_EQ(f.slot.FilesDone(), 2);
    // A job that never started is still counted in FilesDone, but its Done flag stays false.
    EXPECT_EQ(f.slot.EncodeJobs()[0].End, TJobEnd::NotStarted);
    EXPECT_FALSE(f.slot.EncodeJobs()[0].Done);
    EXPECT_TRUE(f.slot.EncodeJobs()[1].Done);
    EXPECT_TRUE(QFileInfo::exists(f.Path("b.mp4")));
}

// A job of a shell script, as item `item`, checked against `check` when given.
TEncodeJob ShellJob(const QString &script, int item, const QString &check = QString()) {
    TEncodeJob job;
    job.ProcessPath = QStringLiteral("/bin/sh");
    job.ProcessType = TProcessType::ffmpeg;
    // The script sits between double quotes in the command text, so scripts passed in use single
    // quotes around paths; a double quote would end the argument too early.
    job.CommandLine = QStringLiteral(" -c \"") + script + QStringLiteral("\"");
    job.SourceFileName = QStringLiteral("/media/item%1.mkv").arg(item);
    job.FileListIndex = item;
    job.EncodingInformation = QStringLiteral(" Encoding");
    job.EncodingOutputFilePath = check;
    // Without a check path, exit code 0 is enough for the job to be done; with one, the file must
    // also exist and hold data.
    job.CheckFilePath = check;
    return job;
}

// Every way a tool run can end: the job records it, a job that is not done fails
// its item (row "Failed", the item's later job skipped, the main log naming the file,
// the tool, how it ended and its last lines), and the slot goes on with the next item.
TEST(EncoderSlot, EveryJobRecordsHowItsToolEndedAndAFailedItemIsPassedOver) {
    struct Case {
        const char *name;
        // A function and not a finished job, because the paths depend on the temporary directory
        // of a fixture that is made anew for each case.
        std::function<TEncodeJob(SlotFixture &)> job;
        TJobEnd end;
        // The exit code after Exited, the signal number after Killed, and 0 when the tool was not
        // started.
        int status;
        bool done;
        QString logged; // in the "Conversion failed" line
        QString tail;   // one of the tool's last lines, as logged
    };
    const QList<Case> cases = {
        {"exit code",
         [](SlotFixture &) {
             return ShellJob(QStringLiteral("echo first; echo Conversion broke; exit 3"), 0);
         },
         TJobEnd::Exited, 3, false, "sh (Encoding) ended with exit code 3.",
         "    Conversion broke"},
        {"killed by a signal",
         [](SlotFixture &) { return ShellJob(QStringLiteral("echo dying; kill -9 $$"), 0); },
         TJobEnd::Killed, 9, false, "sh (Encoding) was killed by signal 9.", "    dying"},
        {"missing tool",
         [](SlotFixture &f) {
             TEncodeJob job = ShellJob(QStringLiteral("exit 0"), 0);
             // The temporary directory is new and empty, so this path can't exist by chance.
             job.ProcessPath = f.Path(QStringLiteral("no-such-tool"));
             return job;
         },
         TJobEnd::NotStarted, 0, false, "no-such-tool (Encoding) could not be started", ""},
        {"tool that is not executable",
         [](SlotFixture &f) {
             TEncodeJob job = ShellJob(QStringLiteral("exit 0"), 0);
             job.ProcessPath = f.Path(QStringLiteral("plain-file"));
             // QFile creates the file without execute permission, so a perfectly good script still
             // can't be launched. It is closed, and its text flushed, when the function returns.
             QFile plain(job.ProcessPath);
             EXPECT_TRUE(plain.open(QIODevice::WriteOnly));
             plain.write("#!/bin/sh\nexit 0\n");
             return job;
         },
         TJobEnd::NotStarted, 0, false, "plain-file (Encoding) could not be started", ""},
        {"exit 0 without its output",
         [](SlotFixture &f) {
             // The tool succeeds but never creates none.mkv: End is Exited and the status 0, yet
             // Done is false. The exit code alone therefore does not decide the result.
             return ShellJob(QStringLiteral("exit 0"), 0, f.Path(QStringLiteral("none.mkv")));
         },
         TJobEnd::Exited, 0, false, "exited with code 0, but did not write", ""},
        {"exit 0 with an empty output",
         [](SlotFixture &f) {
             // The shell's ":" does nothing, and the redirection creates a file of zero bytes.
             // This is told apart from a missing file in the log text.
             const QString out = f.Path(QStringLiteral("empty.mkv"));
             return ShellJob(QStringLiteral(": > '") + out + QStringLiteral("'"), 0, out);
         },
         TJobEnd::Exited, 0, false, "exited with code 0, but wrote nothing into", ""},
        {"exit 0 with its output",
         [](SlotFixture &f) {
             // The counterpart that passes: the same kind of job leaves a few bytes in its output,
             // so item 0 goes on to its second job.
             const QString out = f.Path(QStringLiteral("good.mkv"));
             return ShellJob(QStringLiteral("echo data > '") + out + QStringLiteral("'"), 0, out);
         },
         TJobEnd::Exited, 0, true, "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SlotFixture f;
        const QString next = f.Path(QStringLiteral("next.txt"));
        const QString later = f.Path(QStringLiteral("later.txt"));
        // Jobs 0 and 1 belong to item 0 and job 2 to item 1. If job 0 fails, job 1 must be skipped
        // and job 2 must still run.
        f.slot.SetEncodeJobs({c.job(f),
                              ShellJob(QStringLiteral("echo x > '") + later + "'", 0, later),
                              ShellJob(QStringLiteral("echo x > '") + next + "'", 1, next)});
        const int from = Services::logs().MainLog.size();
        f.slot.Start();
        ASSERT_TRUE(waitFor([&] { return f.slot.EncoderStatus() == TEncoderStatus::esDone; }));
        const TEncodeJobList jobs = f.slot.EncodeJobs();
        EXPECT_EQ(jobs[0].End, c.end);
        EXPECT_EQ(jobs[0].ExitStatus, c.status);
        EXPECT_EQ(jobs[0].Done, c.done);
        // Done, failed and skipped jobs all count: with a failing first job that is 1 + 1 + 1 = 3.
        EXPECT_EQ(f.slot.FilesDone(), 3) << "every job is accounted for";
        // Items are counted here, not jobs: a failed job and the skipped one after it belong to
        // the same item and give 1.
        EXPECT_EQ(f.slot.FailedItems(), c.done ? 0 : 1);
        // The next item is converted either way.
        EXPECT_TRUE(jobs[2].Done);
        EXPECT_TRUE(QFileInfo::exists(next));
        const QStringList log = Services::logs().MainLog.mid(from);
        if (c.done) {
            EXPECT_EQ(jobs[1].End, TJobEnd::Exited);
            EXPECT_TRUE(QFileInfo::exists(later));
            ASSERT_EQ(f.list.rowCount(), 3);
            EXPECT_EQ(f.list.data(f.list.index(0, 1), Qt::DisplayRole).toString(), "Done");
            EXPECT_TRUE(log.filter(QStringLiteral("Conversion failed")).isEmpty());
            continue;
        }
        EXPECT_EQ(jobs[1].End, TJobEnd::Skipped);
        EXPECT_FALSE(QFileInfo::exists(later)) << "the item's later job must not run";
        // A skipped job gets no row, so row 1 is already the job of item 1.
        ASSERT_EQ(f.list.rowCount(), 2);
        EXPECT_EQ(f.list.data(f.list.index(0, 1), Qt::DisplayRole).toString(), "Failed");
        EXPECT_EQ(f.list.data(f.list.index(0, 0), TProgressList::StateImageRole).toInt(),
                  TProgressList::ImageFailed);
        EXPECT_EQ(f.list.data(f.list.index(1, 1), Qt::DisplayRole).toString(), "Done");
        const QStringList failed =
            log.filter(QStringLiteral("] Conversion failed: /media/item0.mkv: "));
        ASSERT_EQ(failed.size(), 1) << log.join('\n').toStdString();
        // The tool appears by file name and the stage without its leading blank, so /bin/sh with "
        // Encoding" reads "sh (Encoding)".
        EXPECT_TRUE(failed[0].contains(c.logged)) << failed[0].toStdString();
        // Cases with an empty tail have a tool that printed nothing or never ran, so there are no
        // last lines to look for.
        if (!c.tail.isEmpty()) {
            EXPECT_EQ(log.filter(QStringLiteral("] Last lines of sh:")).size(), 1);
            EXPECT_EQ(log.filter(QStringLiteral("] ") + c.tail).size(), 1)
                << log.join('\n').toStdString();
        }
    }
}

// Items that have not started can move to a slot that has finished its own; the
// moved item's jobs run there, with their rows, and nothing runs twice.
TEST(EncoderSlot, WaitingItemsMoveToASlotThatHasFinished) {
    SlotFixture f;
    // Both slots write to the same list. Declared after the fixture, this slot is destroyed before
    // the list it points to.
    TMyProcess other;
    other.SetProgressList(&f.list);
    // The first job loops until this file exists, which holds the slot on item 0 for as long as
    // the test needs, with no guessed delays.
    const QString gate = f.Path(QStringLiteral("gate"));
    const QString log = f.Path(QStringLiteral("ran.txt"));
    const auto mark = [&](int item, int job) {
        return ShellJob(QStringLiteral("echo %1.%2 >> '%3'").arg(item).arg(job).arg(log), item);
    };
    f.slot.SetEncodeJobs(
        {ShellJob(QStringLiteral("while [ ! -e '") + gate + "' ]; do sleep 0.05; done", 0),
         mark(1, 1), mark(1, 2), mark(2, 1), mark(2, 2)});
    // Five jobs but three items: 0, 1 and 2. Waiting is counted by item.
    EXPECT_EQ(f.slot.WaitingItems(), 3) << "nothing has started yet";
    f.slot.Start();
    ASSERT_TRUE(waitFor([&] { return f.slot.ProcessID() != 0; }));
    EXPECT_EQ(f.slot.WaitingItems(), 2) << "the item in progress does not wait";

    other.SetEncodeJobs({mark(3, 1)});
    other.Start();
    ASSERT_TRUE(waitFor([&] { return other.EncoderStatus() == TEncoderStatus::esDone; }));
    // The last item leaves whole, with both of its jobs, so an item is never split between two
    // slots.
    const TEncodeJobList taken = f.slot.TakeLastWaitingItem();
    ASSERT_EQ(taken.size(), 2);
    EXPECT_EQ(taken[0].FileListIndex, 2);
    EXPECT_EQ(taken[1].FileListIndex, 2);
    EXPECT_EQ(f.slot.WaitingItems(), 1);
    // Five jobs less the two that were taken.
    EXPECT_EQ(f.slot.CommandCount(), 3);
    other.AddItemJobs(taken);
    // No Start is needed after AddItemJobs. The status may still be esDone from item 3, so the
    // count is awaited too: 3.1, 2.1 and 2.2 make 3.
    ASSERT_TRUE(waitFor(
        [&] { return other.EncoderStatus() == TEncoderStatus::esDone && other.FilesDone() == 3; }));
    EXPECT_EQ(f.slot.FilesDone(), 0) << "the first slot is still on its first item";

    // Opening for writing creates the file, which ends the shell loop of item 0.
    QFile(gate).open(QIODevice::WriteOnly);
    ASSERT_TRUE(waitFor([&] { return f.slot.EncoderStatus() == TEncoderStatus::esDone; }));
    EXPECT_EQ(f.slot.FilesDone(), 3);
    EXPECT_EQ(f.slot.TakeLastWaitingItem().size(), 0) << "nothing waits any more";
    QFile ran(log);
    ASSERT_TRUE(ran.open(QIODevice::ReadOnly));
    QStringList lines = QString::fromLatin1(ran.readAll()).split('\n', Qt::SkipEmptyParts);
    // Sorting removes the order in which the two slots happened to write. Since the whole list is
    // compared, a job that ran twice would show as an extra line.
    lines.sort();
    EXPECT_EQ(lines, (QStringList{"1.1", "1.2", "2.1", "2.2", "3.1"}));
    // The moved item's rows are the taking slot's: 3.1 then both jobs of item 2.
    QStringList captions;
    for (int row = 0; row < f.list.rowCount(); ++row)
        captions << f.list.data(f.list.index(row, 0), Qt::DisplayRole).toString();
    EXPECT_EQ(captions.count("item2.mkv"), 2);
    EXPECT_EQ(captions.count("item1.mkv"), 2);
}

TEST(EncoderSlot, SamplesEveryFifthLineAndNeverLowersThePercentage) {
    SlotFixture f;
    // The percentages each sampled line would give, in order.
    QStringList shown;
    // Notes the percentage column each time a row changes, so shown holds every value the list
    // went through, in order.
    QObject::connect(&f.list, &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex &from, const QModelIndex &) {
                         shown.append(
                             f.list.data(f.list.index(from.row(), 2), Qt::DisplayRole).toString());
                     });
    const auto pos = [](int p) { return QStringLiteral("Pos: 1.2s 29f (%1%) 0.00fps").arg(p); };
    // Four lines: no sample at all.
    f.slot.SetEncodeJobs({PrintJob({pos(10), pos(20), pos(30), pos(40)}, TProcessType::mencoder)});
    f.slot.Start();
    ASSERT_TRUE(waitFor([&] { return f.slot.EncoderStatus() == TEncoderStatus::esDone; }));
    EXPECT_EQ(f.slot.ConsoleOutput(), QString());
    // The one change is the jump to 100 at the end of the job.
    EXPECT_EQ(shown, QStringList{"100"});

    // Ten lines: the 5th (40%) and the 10th (37%) are sampled; 37 does not replace 40.
    shown.clear();
    f.slot.ResetValues();
    QStringList lines;
    // The 90s are decoys: sampling any line but the 5th and the 10th would put a 90 into shown.
    // The 10th is padded with blanks to test trimming.
    for (int i = 1; i <= 10; ++i)
        lines << (i == 5 ? pos(40) : i == 10 ? QStringLiteral("  ") + pos(37) + "  " : pos(90));
    f.slot.SetEncodeJobs({PrintJob(lines, TProcessType::mencoder)});
    f.slot.Start();
    ASSERT_TRUE(waitFor([&] { return f.slot.EncoderStatus() == TEncoderStatus::esDone; }));
    // The text of the latest sample is kept even though its lower percentage was not shown.
    EXPECT_EQ(f.slot.ConsoleOutput(), pos(37)) << "sampled lines are trimmed";
    EXPECT_EQ(shown, (QStringList{"40", "100"}));

    // The counter runs on across the jobs of one run: 3 + 3 lines sample the 5th.
    shown.clear();
    f.slot.ResetValues();
    f.slot.SetEncodeJobs({PrintJob({pos(1), pos(2), pos(3)}, TProcessType::mencoder),
                          PrintJob({pos(4), pos(55), pos(6)}, TProcessType::mencoder)});
    f.slot.Start();
    ASSERT_TRUE(waitFor([&] { return f.slot.EncoderStatus() == TEncoderStatus::esDone; }));
    EXPECT_EQ(shown, (QStringList{"100", "55", "100"}));
}

TEST(EncoderSlot, PercentageByToolKind) {
    struct Case {
        TProcessType type;
        QString line;
        int duration;
        int expected;
    };
    // FFmpeg progress is time over duration: 10 of 40 seconds gives 25, and a duration of 0 gives
    // no percentage. For MEncoder and MP4Box the figure comes from the line itself, 16 and 95,
    // while the renaming tool's "(50%)" is ignored.
    const Case cases[] = {
        {TProcessType::ffmpeg, "frame= 1 fps=0 size= 1kB time=00:00:10.00 bitrate= 9.0kbits/s", 40,
         25},
        {TProcessType::ffmpeg, "frame= 1 fps=0 size= 1kB time=00:00:10.00 bitrate= 9.0kbits/s", 0,
         0},
        {TProcessType::mencoder, "Pos:   1.2s     29f (16%)  0.00fps", 0, 16},
        {TProcessType::mp4box, "ISO File Writing: |=================== | (95/100)", 0, 95},
        {TProcessType::renametool, "(50%)", 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        SlotFixture f;
        // The line under test comes fifth, so it is sampled; the total of nine stays short of a
        // second sample at ten.
        TEncodeJob job = PrintJob({"1", "2", "3", "4", c.line, "6", "7", "8", "9"}, c.type);
        job.SourceDuration = c.duration;
        f.slot.SetEncodeJobs({job});
        QStringList shown;
        QObject::connect(
            &f.list, &QAbstractItemModel::dataChanged,
            [&](const QModelIndex &from, const QModelIndex &) {
                shown.append(f.list.data(f.list.index(from.row(), 2), Qt::DisplayRole).toString());
            });
        f.slot.Start();
        ASSERT_TRUE(waitFor([&] { return f.slot.EncoderStatus() == TEncoderStatus::esDone; }));
        // An expected 0 means that the row does not change before the final 100, so only one value
        // is recorded.
        const QStringList expected =
            c.expected > 0 ? QStringList{QString::number(c.expected), "100"} : QStringList{"100"};
        EXPECT_EQ(shown, expected);
    }
}

} // namespace
