/*
 * Runs real child processes, mostly small shell scripts, through a job slot and checks both what
 * the slot records about them and what is left on disk. The helpers build steps and jobs; a
 * fixture gives a test its own temporary folder and slot. A test queues its jobs, installs the
 * hooks and signal spies it needs, starts the slot and waits until finished has come. The results
 * are then read from the slot's own job list, because the slot fills in End, ExitStatus, Done and
 * Failure there.
 */
#include "run/jobslot.h"
#include "testutil.h"

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace testutil;

namespace {

// A missing file gives a marker text instead of nothing, so a comparison can tell it from an empty
// file and a failed check shows the cause.
QByteArray ReadBytes(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<missing>";
    return file.readAll();
}

QString ReadText(const QString &path) {
    return QString::fromUtf8(ReadBytes(path));
}

// Must return void, because ASSERT_TRUE leaves the function with a plain return. A failure ends
// only this helper; the calling test goes on and fails at its later checks.
void WriteText(const QString &path, const QByteArray &data) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(data);
}

// A step running a shell script; extra arguments become $1, $2, ...
TToolStep Shell(const QString &script, const QStringList &args = {}) {
    TToolStep step;
    step.Program = QStringLiteral("/bin/sh");
    // With -c the word after the script becomes $0, so the second "sh" is needed for args to begin
    // at $1. The tool name in failure messages follows Program instead: a case below that changes
    // only Program expects the new name.
    step.Arguments.Add({QStringLiteral("-c"), script, QStringLiteral("sh")});
    for (const QString &arg : args)
        step.Arguments.AddPath(arg);
    step.Caption = QStringLiteral("Working");
    return step;
}

// A step that writes a line into path and checks it.
TToolStep Writes(const QString &path) {
    // Output and CheckFile do different work. Output is the file removed when the step fails;
    // CheckFile is the file that must exist and hold something before an exit code of 0 counts as
    // done. Tests below set just one of them to try each rule alone.
    TToolStep step = Shell(QStringLiteral("echo x > \"$1\""), {path});
    step.Output = path;
    step.CheckFile = path;
    return step;
}

TToolJob Job(QList<TToolStep> steps, int item) {
    TToolJob job;
    job.Steps = std::move(steps);
    // The caller's own number for the job, not its place in the slot: the progress test gives 3
    // and is told of job 0.
    job.Item = item;
    job.Caption = QStringLiteral("item %1").arg(item);
    return job;
}

// The slot is declared after the folder and so is destroyed first, while the files its jobs use
// still have a place to be.
struct SlotFixture {
    QTemporaryDir dir;
    TJobSlot slot;
    QString Path(const QString &name) const { return dir.filePath(name); }
    bool RunToEnd(int timeoutMs = 30000) {
        // A new spy for each call, made before Start, so that an early finish is counted and a
        // finish from a former run is not. This lets a test call RunToEnd again on a slot that was
        // stopped.
        QSignalSpy finished(&slot, &TJobSlot::finished);
        if (!slot.Start())
            return false;
        return waitFor([&] { return finished.count() > 0 && !slot.IsRunning(); }, timeoutMs);
    }
};

// Every way a step can end: each records its tool's end; one that is not done fails
// its job (later steps skipped and not run, what it wrote removed, Failure naming
// the tool and how it ended) and the slot goes on with the next job.
TEST(JobSlot, EveryStepRecordsHowItEndedAndAFailedJobIsPassedOver) {
    struct Case {
        const char *name;
        // A function rather than a finished step, since the paths depend on the temporary folder
        // of the fixture made for that case.
        std::function<TToolStep(SlotFixture &)> step;
        TJobEnd end;
        // Read together with end: the exit code for Exited, the signal number for Killed, and 0
        // where no tool ran.
        int status;
        bool done;
        // A piece of the expected message. Where a path follows, the piece stops at its leading
        // slash, as the temporary folder has another name in each run.
        QString failure;
    };
    const QList<Case> cases = {
        {"done", [](SlotFixture &f) { return Writes(f.Path(QStringLiteral("out.mkv"))); },
         TJobEnd::Exited, 0, true, ""},
        {"exit code after writing part of its output",
         [](SlotFixture &f) {
             // Writes something before it fails, so that there is a partial file for the slot to
             // remove.
             TToolStep step = Shell(QStringLiteral("echo part > \"$1\"; echo broke; exit 3"),
                                    {f.Path(QStringLiteral("out.mkv"))});
             step.Output = f.Path(QStringLiteral("out.mkv"));
             step.CheckFile = step.Output;
             return step;
         },
         TJobEnd::Exited, 3, false, "sh ended with exit code 3"},
        {"killed by a signal",
         [](SlotFixture &) { return Shell(QStringLiteral("echo dying; kill -9 $$")); },
         TJobEnd::Killed, 9, false, "sh was killed by signal 9"},
        {"missing program",
         [](SlotFixture &f) {
             TToolStep step = Shell(QStringLiteral("exit 0"));
             step.Program = f.Path(QStringLiteral("no-such-tool"));
             return step;
         },
         TJobEnd::NotStarted, 0, false, "no-such-tool could not be started (/"},
        {"missing program found through PATH",
         [](SlotFixture &) {
             TToolStep step = Shell(QStringLiteral("exit 0"));
             // Has no slash, so it is looked up through PATH; the name must be one that no
             // installed program has.
             step.Program = QStringLiteral("vantri-no-such-tool");
             return step;
         },
         TJobEnd::NotStarted, 0, false, "vantri-no-such-tool could not be started ("},
        {"program that is not executable",
         [](SlotFixture &f) {
             TToolStep step = Shell(QStringLiteral("exit 0"));
             step.Program = f.Path(QStringLiteral("plain-file"));
             // The content is a working script and only the execute permission is lacking, so
             // nothing else can be the reason for the failure.
             WriteText(step.Program, "#!/bin/sh\nexit 0\n");
             return step;
         },
         TJobEnd::NotStarted, 0, false, "plain-file is not an executable file)"},
        {"exit 0 without its output",
         [](SlotFixture &f) {
             TToolStep step = Shell(QStringLiteral("exit 0"));
             // Sets no Output, so this case tries the check for existence alone and the removal
             // check at the end of the loop passes it by.
             step.CheckFile = f.Path(QStringLiteral("none.mkv"));
             return step;
         },
         TJobEnd::Exited, 0, false, "sh exited with code 0, but did not write /"},
        {"exit 0 with an empty output",
         [](SlotFixture &f) {
             // The redirection creates the file with no bytes in it and the shell exits with 0, so
             // neither the exit code nor the file's existence is enough to pass.
             TToolStep step =
                 Shell(QStringLiteral(": > \"$1\""), {f.Path(QStringLiteral("empty.mkv"))});
             step.Output = f.Path(QStringLiteral("empty.mkv"));
             step.CheckFile = step.Output;
             return step;
         },
         TJobEnd::Exited, 0, false, "sh exited with code 0, but wrote nothing into /"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SlotFixture f;
        const QString later = f.Path(QStringLiteral("later.txt"));
        const QString next = f.Path(QStringLiteral("next.txt"));
        // Kept apart from the queued job, so that its Output can still be looked up after the run.
        const TToolStep first = c.step(f);
        f.slot.AddJob(Job({first, Writes(later)}, 0));
        f.slot.AddJob(Job({Writes(next)}, 1));
        QSignalSpy jobEnded(&f.slot, &TJobSlot::jobEnded);
        QSignalSpy started(&f.slot, &TJobSlot::stepStarted);
        ASSERT_TRUE(f.RunToEnd());
        const QList<TToolJob> &jobs = f.slot.Jobs();
        const TToolStep &step = jobs[0].Steps[0];
        EXPECT_EQ(step.End, c.end);
        EXPECT_EQ(step.ExitStatus, c.status);
        EXPECT_EQ(step.Done, c.done);
        EXPECT_TRUE(step.Failure.contains(c.failure)) << step.Failure.toStdString();
        EXPECT_EQ(jobs[0].Done(), c.done);
        // The next job runs either way; both jobs end.
        EXPECT_TRUE(jobs[1].Done());
        EXPECT_EQ(ReadText(next), "x\n");
        ASSERT_EQ(jobEnded.count(), 2);
        EXPECT_EQ(jobEnded[0][0].toInt(), 0);
        // Skipped steps count as ended. A done case runs all three steps; a failed one has one
        // failed, one skipped and one done in the next job, which again makes 3.
        EXPECT_EQ(f.slot.StepsEnded(), 3);
        if (c.done) {
            EXPECT_EQ(jobs[0].Steps[1].End, TJobEnd::Exited);
            EXPECT_TRUE(QFileInfo::exists(later));
            EXPECT_EQ(started.count(), 3);
            continue;
        }
        EXPECT_EQ(jobs[0].FailedStep(), 0);
        EXPECT_EQ(jobs[0].Steps[1].End, TJobEnd::Skipped);
        EXPECT_FALSE(QFileInfo::exists(later)) << "a failed job's later step must not run";
        // The failed step and the next job's step. This also holds for the cases that end as
        // NotStarted, so stepStarted is sent even when the program then cannot be started.
        EXPECT_EQ(started.count(), 2);
        if (!first.Output.isEmpty()) {
            EXPECT_FALSE(QFileInfo::exists(first.Output))
                << "what a failed step wrote is no result";
        }
    }
}

// Output names a file that was there before the step, and the script exits without touching it.
// Removal therefore has to depend on whether the step wrote the file, not on the failure alone;
// otherwise a user's file would be lost.
TEST(JobSlot, AFailedStepLeavesAFileItDidNotWrite) {
    SlotFixture f;
    const QString kept = f.Path(QStringLiteral("kept.mkv"));
    WriteText(kept, "the user's own file");
    QTest::qWait(20); // a rewrite would show in the modification time
    TToolStep step = Shell(QStringLiteral("exit 1"));
    step.Output = kept;
    f.slot.AddJob(Job({step}, 0));
    QSignalSpy removed(&f.slot, &TJobSlot::outputRemoved);
    ASSERT_TRUE(f.RunToEnd());
    EXPECT_FALSE(f.slot.Jobs()[0].Done());
    EXPECT_EQ(ReadText(kept), "the user's own file");
    EXPECT_EQ(removed.count(), 0);
}

// The streams check reads the file: a video-only file made for video and audio fails.
TEST(JobSlot, OutputMustHoldTheStreamsItIsMadeFor) {
    struct Case {
        const char *name;
        // The only thing that differs between the two cases. The command is the same, so a
        // different result can come only from the streams asked for.
        TOutputStreams needs;
        bool done;
        QString failure;
    };
    const Case cases[] = {
        {"video", {.Video = true}, true, ""},
        {"video and audio",
         {.Video = true, .Audio = true},
         false,
         "ffmpeg exited with code 0, but wrote no audio into /"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SlotFixture f;
        const QString out = f.Path(QStringLiteral("picture only.mkv"));
        TToolStep step;
        step.Program = installedFFmpeg();
        // The lavfi test source makes one second of picture with no input file and no sound, which
        // is what the second case needs to lack audio.
        step.Arguments.Add({"-v", "error", "-y", "-f", "lavfi", "-i",
                            "testsrc=duration=1:size=162x90:rate=10", "-c:v", "mpeg4"});
        step.Arguments.AddPath(out);
        step.Output = out;
        step.CheckFile = out;
        step.CheckStreams = c.needs;
        f.slot.AddJob(Job({step}, 0));
        ASSERT_TRUE(f.RunToEnd(60000));
        const TToolStep &ended = f.slot.Jobs()[0].Steps[0];
        // The tool itself succeeds in both cases, so End and ExitStatus cannot tell them apart;
        // only Done and Failure show the refused file.
        EXPECT_EQ(ended.End, TJobEnd::Exited);
        EXPECT_EQ(ended.ExitStatus, 0);
        EXPECT_EQ(ended.Done, c.done);
        if (c.failure.isEmpty())
            EXPECT_EQ(ended.Failure, QString());
        else
            EXPECT_TRUE(ended.Failure.startsWith(c.failure)) << ended.Failure.toStdString();
        // A file that lacks a needed stream is removed like any other failed output, although the
        // tool exited with 0.
        EXPECT_EQ(QFileInfo::exists(out), c.done);
    }
}

// A tool that ignores SIGTERM, with a child of its own: the stop kills the whole group
// after the grace time; the step is Stopped (not failed) and nothing more starts.
TEST(JobSlot, StopKillsAToolThatIgnoresTerminationWithItsChildren) {
    for (const bool remove : {true, false}) {
        SCOPED_TRACE(remove ? "remove stopped output" : "keep stopped output");
        SlotFixture f;
        const QString out = f.Path(QStringLiteral("partial.mkv"));
        const QString childFile = f.Path(QStringLiteral("child"));
        const QString never = f.Path(QStringLiteral("never.txt"));
        // An ignored signal stays ignored in the programs a shell starts, so the sleep does not
        // react to SIGTERM either. The partial output is written before the child's process id,
        // which makes that id the sign that everything is in place.
        TToolStep stubborn = Shell(
            QStringLiteral("trap '' TERM; echo partial > \"$1\"; sleep 60 & echo $! > \"$2\"; "
                           "wait; wait; echo survived"),
            {out, childFile});
        stubborn.Output = out;
        f.slot.SetRemoveStoppedOutput([remove] { return remove; });
        f.slot.AddJob(Job({stubborn, Writes(never)}, 0));
        f.slot.AddJob(Job({Writes(never)}, 1));
        QSignalSpy finished(&f.slot, &TJobSlot::finished);
        QSignalSpy jobEnded(&f.slot, &TJobSlot::jobEnded);
        ASSERT_TRUE(f.slot.Start());
        // Before the file is there ReadText gives its marker text, and an empty file gives no
        // digits; both convert to 0, so the wait goes on until a real process id can be read.
        ASSERT_TRUE(waitFor([&] { return ReadText(childFile).trimmed().toLongLong() > 0; }));
        const qint64 pid = f.slot.ProcessId();
        const qint64 child = ReadText(childFile).trimmed().toLongLong();
        // Both must be seen alive before the stop, or the later check that they are gone would
        // prove nothing.
        ASSERT_TRUE(processAlive(pid));
        ASSERT_TRUE(processAlive(child));

        f.slot.Stop();
        EXPECT_TRUE(f.slot.IsRunning()) << "the stopped tool is still ending";
        // The tool ends only by the kill that follows the grace time, so the wait has to be longer
        // than StopGraceMs.
        ASSERT_TRUE(waitFor([&] { return finished.count() == 1; }, TJobSlot::StopGraceMs + 10000));
        EXPECT_FALSE(f.slot.IsRunning());
        EXPECT_TRUE(f.slot.WasStopped());
        EXPECT_TRUE(waitFor([&] { return !processAlive(pid) && !processAlive(child); }, 5000));
        const QList<TToolJob> &jobs = f.slot.Jobs();
        EXPECT_EQ(jobs[0].Steps[0].End, TJobEnd::Stopped);
        EXPECT_TRUE(jobs[0].Steps[0].Failure.isEmpty());
        // NotRun marks steps that a stop kept from starting; Skipped is for the steps after a
        // failed one. Confusing the two would report stopped work as failed.
        EXPECT_EQ(jobs[0].Steps[1].End, TJobEnd::NotRun);
        EXPECT_EQ(jobs[1].Steps[0].End, TJobEnd::NotRun);
        EXPECT_EQ(jobEnded.count(), 0) << "a stopped job is not reported as ended";
        // The shell could print this only by getting past both waits, which means the kill had not
        // reached it.
        EXPECT_FALSE(f.slot.ConsoleLines().contains(QStringLiteral("survived")));
        EXPECT_EQ(QFileInfo::exists(out), !remove);
        // Gives a step started by mistake time to write its file. The check must come before the
        // restart below, because the second job then writes this same file.
        QTest::qWait(200);
        EXPECT_FALSE(QFileInfo::exists(never)) << "nothing starts after a stop";
        // Started again, the slot goes on with the job after the stopped one.
        ASSERT_TRUE(f.RunToEnd());
        EXPECT_TRUE(f.slot.Jobs()[1].Done());
        // The flag belongs to the latest run, so a new start that ends normally clears it.
        EXPECT_FALSE(f.slot.WasStopped());
    }
}

TEST(JobSlot, StdinIsWrittenAndClosedArgumentsArePassedAsTheyAre) {
    SlotFixture f;
    const QString fromStdin = f.Path(QStringLiteral("stdin.txt"));
    const QString args = f.Path(QStringLiteral("args.txt"));
    const QString noInput = f.Path(QStringLiteral("none.txt"));
    // cat reads until its input ends, so this step can finish only if the slot closes the input
    // after writing the text.
    TToolStep reads = Shell(QStringLiteral("cat > \"$1\""), {fromStdin});
    reads.Stdin = QStringLiteral("first line\nsecond ünïcode line\n");
    // A name holding double quotes, blanks and a leading dash stays one argument.
    TToolStep prints =
        Shell(QStringLiteral("printf '[%s]\\n' \"$@\" > \"$1\""),
              {args, QStringLiteral("say \"hi\".mkv"), QStringLiteral("-y a  b"), QString()});
    // Without Stdin the tool gets no input: cat ends at once.
    TToolStep noStdin = Shell(QStringLiteral("cat > \"$1\""), {noInput});
    f.slot.AddJob(Job({reads, prints, noStdin}, 0));
    ASSERT_TRUE(f.RunToEnd());
    EXPECT_TRUE(f.slot.Jobs()[0].Done());
    EXPECT_EQ(ReadText(fromStdin), QStringLiteral("first line\nsecond ünïcode line\n"));
    // printf repeats its format for each argument, so every argument stands in its own brackets.
    // $1 is both the target file and the first one printed, and the empty last argument must
    // appear as [] and not be dropped.
    EXPECT_EQ(ReadText(args), QStringLiteral("[%1]\n[say \"hi\".mkv]\n[-y a  b]\n[]\n").arg(args));
    // An empty text here means that the file exists and is empty; a missing one would give the
    // marker text.
    EXPECT_EQ(ReadText(noInput), QString());
}

// The progress parser's percentages, kept within 0..100; lines that say nothing
// leave the percentage as it is.
TEST(JobSlot, ProgressFollowsTheParser) {
    SlotFixture f;
    f.slot.SetProgressParser([](const TToolStep &step, const QString &line) {
        // The parser itself looks at the kind, so "at 50" from the second step, whose kind is not
        // 7, also gets -1 and reports nothing.
        if (step.Kind != 7 || !line.startsWith(QLatin1String("at ")))
            return -1;
        return line.mid(3).toInt();
    });
    // Six lines from the loop and one of noise. After the first three characters are cut off they
    // give 10, 0 for x because it is not a number, 40, -5, 40 and 250.
    TToolStep step = Shell(QStringLiteral("for p in 10 'x' 40 -5 40 250; do echo \"at $p\"; done; "
                                          "echo noise"));
    step.Kind = 7;
    TToolStep other = Shell(QStringLiteral("echo 'at 50'"));
    f.slot.AddJob(Job({step, other}, 3));
    QList<int> percents;
    QList<int> jobsSeen;
    QObject::connect(&f.slot, &TJobSlot::progress, [&](int job, int percent) {
        jobsSeen << job;
        percents << percent;
    });
    QSignalSpy lines(&f.slot, &TJobSlot::lineRead);
    ASSERT_TRUE(f.RunToEnd());
    // "at x" gives 0; a negative answer says nothing, so 40 stays and comes once; 250
    // is kept to 100; the other step's kind has no parser.
    EXPECT_EQ(percents, (QList<int>{10, 0, 40, 100}));
    // The signal carries the job's place in the slot, 0, and not its Item, 3; one entry for each
    // of the four reports.
    EXPECT_EQ(jobsSeen, QList<int>(4, 0));
    // Seven lines from the first step and one from the second: lineRead comes for lines without
    // progress too.
    EXPECT_EQ(lines.count(), 8);
    EXPECT_EQ(f.slot.LastLine(), QStringLiteral("at 50"));
    EXPECT_EQ(f.slot.Percent(), 0) << "nothing runs";
}

// The hook sees each done step's lines and may add steps to the job (a probe that
// decides what comes next) or refuse the step.
TEST(JobSlot, StepHookExpandsOrFailsTheJob) {
    SlotFixture f;
    const QString made = f.Path(QStringLiteral("made.txt"));
    QList<int> hooked;
    f.slot.SetStepHook([&](TToolJob &job, int step, const QStringList &lines, QString *error) {
        // Packs job and step into one number: step 1 of item 0 gives 1, step 0 of item 1 gives 10.
        hooked << job.Item * 10 + step;
        if (job.Item == 1) {
            *error = QStringLiteral("probe found nothing");
            return false;
        }
        // The added step comes to this hook as well, as step 1. Without this condition each added
        // step would add another and the job would never end.
        if (step == 0) {
            // The probe's answer becomes the next step's argument.
            const QString format = lines.filter(QStringLiteral("format=")).value(0).mid(7);
            // The slot must look at the step count again after the hook, since the list grows
            // while the job runs. Here format is "webm", the text after the seven characters of
            // "format=".
            job.Steps.append(Shell(QStringLiteral("echo \"$2\" > \"$1\""), {made, format}));
        }
        return true;
    });
    f.slot.AddJob(Job({Shell(QStringLiteral("echo probing; echo format=webm"))}, 0));
    f.slot.AddJob(Job({Shell(QStringLiteral("echo none")), Writes(f.Path("never.txt"))}, 1));
    ASSERT_TRUE(f.RunToEnd());
    const QList<TToolJob> &jobs = f.slot.Jobs();
    ASSERT_EQ(jobs[0].StepCount(), 2);
    EXPECT_TRUE(jobs[0].Done());
    EXPECT_EQ(ReadText(made), "webm\n");
    // The hook is called for the added step, but not for the step skipped after item 1 was
    // refused.
    EXPECT_EQ(hooked, (QList<int>{0, 1, 10}));
    // A refusal leaves the tool's own end as it was, Exited, and changes only Done and Failure.
    EXPECT_EQ(jobs[1].Steps[0].End, TJobEnd::Exited);
    EXPECT_FALSE(jobs[1].Steps[0].Done);
    EXPECT_EQ(jobs[1].Steps[0].Failure, QStringLiteral("probe found nothing"));
    EXPECT_EQ(jobs[1].Steps[1].End, TJobEnd::Skipped);
}

// A wrapper decides what runs (a remote slot puts ssh in front); the step's own
// program and arguments reach it unchanged.
TEST(JobSlot, CommandWrapperRunsTheStepAsItSays) {
    SlotFixture f;
    const QString seen = f.Path(QStringLiteral("seen.txt"));
    f.slot.SetCommandWrapper([&](const TToolStep &, QString *program, QStringList *args) {
        // The program goes in first and the file second, so the file ends up in front: the script
        // sees it as $1, shifts it away, and "$@" is then the step's program with its arguments.
        args->prepend(*program);
        args->prepend(seen);
        *args = QStringList{QStringLiteral("-c"),
                            QStringLiteral("out=$1; shift; printf '<%s>' "
                                           "\"$@\" > \"$out\"; \"$@\""),
                            QStringLiteral("wrap")} +
                *args;
        *program = QStringLiteral("/bin/sh");
    });
    TToolStep step;
    step.Program = QStringLiteral("/bin/echo");
    step.Arguments.AddPath(QStringLiteral("it's \"here\""));
    f.slot.AddJob(Job({step}, 0));
    ASSERT_TRUE(f.RunToEnd());
    EXPECT_TRUE(f.slot.Jobs()[0].Done());
    // Each argument stands in its own angle brackets, so a split at the blank or a lost quote
    // would show.
    EXPECT_EQ(ReadText(seen), QStringLiteral("</bin/echo><it's \"here\">"));
    // The wrapped command really ran and its output came back through the slot's console.
    EXPECT_TRUE(f.slot.ConsoleLines().contains(QStringLiteral("it's \"here\"")));
}

// Files a job needs are written before its first step; its temporary files go after
// its last step, done or failed.
TEST(JobSlot, FilesToWriteBeforeAndTempFilesRemovedAfterTheJob) {
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "failed job" : "done job");
        SlotFixture f;
        const QString list = f.Path(QStringLiteral("rename list.txt"));
        const QString copy = f.Path(QStringLiteral("copy.txt"));
        const QString temp = f.Path(QStringLiteral("temp.dat"));
        const QString checked = f.Path(QStringLiteral("checked.txt"));
        // Fails if the list is not there yet. It also creates the temporary file that the second
        // step has to find still in place.
        TToolJob job = Job({Shell(QStringLiteral("cat \"$1\" > \"$2\"; echo t > \"$3\"; "
                                                 "test -e \"$3\""),
                                  {list, copy, temp}),
                            Shell(fails ? QStringLiteral("exit 2")
                                        : QStringLiteral("test -e \"$1\" && echo ok > \"$2\""),
                                  {temp, checked})},
                           0);
        job.FilesToWrite = {{list, QStringLiteral("\uFEFFfinal.mkv\r\nnew.mkv\r\n")}};
        job.TempFiles = {temp};
        f.slot.AddJob(job);
        ASSERT_TRUE(f.RunToEnd());
        EXPECT_EQ(f.slot.Jobs()[0].Done(), !fails);
        // Compared as bytes, so the byte order mark and the CR LF line ends must come through
        // unchanged. The literal is split because the f of final would otherwise be read as
        // another hex digit of the last escape.
        EXPECT_EQ(ReadBytes(copy), QByteArray("\xEF\xBB\xBF"
                                              "final.mkv\r\nnew.mkv\r\n"));
        EXPECT_EQ(QFileInfo::exists(checked), !fails) << "the temporary file lasts the job";
        EXPECT_FALSE(QFileInfo::exists(temp));
    }
    // A file that cannot be written fails the job before its tool starts.
    SlotFixture f;
    TToolJob job = Job({Writes(f.Path(QStringLiteral("never.txt")))}, 0);
    // Opening a file for writing does not create its parent folders, so this write has to fail.
    job.FilesToWrite = {{f.Path(QStringLiteral("no/such/folder/list.txt")), QStringLiteral("x")}};
    f.slot.AddJob(job);
    ASSERT_TRUE(f.RunToEnd());
    const TToolStep &step = f.slot.Jobs()[0].Steps[0];
    // The failure is recorded on the job's first step, though its own program was never at fault.
    EXPECT_EQ(step.End, TJobEnd::NotStarted);
    EXPECT_TRUE(step.Failure.contains(QStringLiteral("cannot write ")))
        << step.Failure.toStdString();
    EXPECT_FALSE(QFileInfo::exists(f.Path(QStringLiteral("never.txt"))));
}

// Jobs that have not started move to a slot that has run out of work; nothing runs
// twice, and AddJob plus Start on the idle slot goes on with them.
TEST(JobSlot, WaitingJobsMoveToAnIdleSlot) {
    SlotFixture f;
    TJobSlot other;
    // Holds the first job until the test creates this file, so the other jobs are still waiting
    // when they are counted and moved.
    const QString gate = f.Path(QStringLiteral("gate"));
    const QString ran = f.Path(QStringLiteral("ran.txt"));
    // Each job appends its own number, so the file shows at the end which jobs ran and how often.
    const auto mark = [&](int item) {
        return Job({Shell(QStringLiteral("echo %1 >> \"$1\"").arg(item), {ran})}, item);
    };
    f.slot.AddJob(Job({Shell(QStringLiteral("while [ ! -e \"$1\" ]; do sleep 0.05; done"), {gate}),
                       Shell(QStringLiteral("echo 0 >> \"$1\""), {ran})},
                      0));
    f.slot.AddJob(mark(1));
    f.slot.AddJob(mark(2));
    EXPECT_EQ(f.slot.WaitingJobs(), 3) << "nothing has started yet";
    ASSERT_TRUE(f.slot.Start());
    EXPECT_EQ(f.slot.WaitingJobs(), 2) << "the running job does not wait";
    EXPECT_FALSE(f.slot.Start()) << "a running slot does not start twice";

    other.AddJob(mark(3));
    QSignalSpy otherFinished(&other, &TJobSlot::finished);
    ASSERT_TRUE(other.Start());
    ASSERT_TRUE(waitFor([&] { return otherFinished.count() == 1; }));
    EXPECT_FALSE(other.Start()) << "nothing left to start";

    // Taken from the end of the queue: item 2 goes and item 1, which is next in line, stays.
    const TToolJob taken = f.slot.TakeLastWaitingJob();
    EXPECT_EQ(taken.Item, 2);
    EXPECT_EQ(f.slot.WaitingJobs(), 1);
    other.AddJob(taken);
    ASSERT_TRUE(other.Start());
    // The same spy covers both runs of this slot, hence a count of 2.
    ASSERT_TRUE(waitFor([&] { return otherFinished.count() == 2; }));
    EXPECT_TRUE(other.Jobs()[1].Done());

    // Opening for writing creates the empty file, and the temporary QFile closes it at the end of
    // the statement.
    QFile(gate).open(QIODevice::WriteOnly);
    QSignalSpy finished(&f.slot, &TJobSlot::finished);
    ASSERT_TRUE(waitFor([&] { return finished.count() == 1; }));
    // The job that was taken has left this slot's list; its one step is not counted below either:
    // two steps of the first job and one of item 1 make 3.
    EXPECT_EQ(f.slot.Jobs().size(), 2);
    EXPECT_EQ(f.slot.StepsEnded(), 3);
    // With nothing waiting, the call gives back a job without steps, which is how a caller can
    // tell.
    EXPECT_EQ(f.slot.TakeLastWaitingJob().StepCount(), 0) << "nothing waits any more";
    QStringList lines = ReadText(ran).split('\n', Qt::SkipEmptyParts);
    // Two slots write this file independently, so the order is not fixed. Four different numbers
    // show that each job ran exactly once.
    lines.sort();
    EXPECT_EQ(lines, (QStringList{"0", "1", "2", "3"}));
}

} // namespace
