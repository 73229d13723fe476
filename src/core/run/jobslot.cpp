/*
 * Runs a list of tool jobs, one step at a time, in a single runner. StartStep launches a tool,
 * HandleLine takes its output, HandleEnd judges its end, and Advance starts the next step or
 * reports finished. FJob and FStep name the current step, and FRunning stays true in the gaps
 * between steps. A failed start, a stall and a stop also arrive at HandleEnd, so the results are
 * recorded and the leftovers removed in one place.
 */
#include "jobslot.h"

#include "outputcheck.h"

#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <utility>

TJobSlot::TJobSlot(QObject *parent) : QObject(parent) {
    FRunner.setReadInterval(ReadIntervalMs);
    connect(&FRunner, &TProcessRunner::lineRead, this, &TJobSlot::HandleLine);
    connect(&FRunner, &TProcessRunner::finished, this, [this](int) { HandleEnd(); });
    connect(&FWatchdog, &TStallWatchdog::stalled, this, &TJobSlot::HandleStall);
}

TJobSlot::~TJobSlot() {
    // The program ends while a tool runs: the runner kills and reaps it. A stopped
    // step's output goes as the end of the stop would have removed it.
    FRunner.disconnect(this);
    if (!FRunning || !FRunner.isRunning())
        return;
    // The runner's signals are cut off by now, so HandleEnd will not see this kill and the removal
    // has to happen here.
    FRunner.kill();
    if (FStopped && FRemoveOnStop && FJob < FJobs.size() && FStep < FJobs[FJob].StepCount()) {
        const QString path = FJobs[FJob].Steps[FStep].Output;
        if (!path.isEmpty() && QFileInfo(path).isFile())
            QFile::remove(path);
    }
}

void TJobSlot::SetIdlePriority(bool idle) {
    // Takes effect with the next step, as StartStep asks FIdle while it sets up the tool. A null
    // FIdle means normal priority.
    if (idle)
        FIdle = [](const TToolStep &) { return true; };
    else
        FIdle = nullptr;
}

void TJobSlot::AddJob(const TToolJob &job) {
    FJobs.append(job);
}

bool TJobSlot::Clear() {
    // Refused during a run, because FJob and FStep still index into the list.
    if (FRunning)
        return false;
    FJobs.clear();
    FJob = 0;
    FStep = 0;
    FStopped = false;
    FRemoveOnStop = false;
    FPercent = 0;
    FLastLine.clear();
    FStartFailure.clear();
    FStartFailed = false;
    FStepLineStart = 0;
    FStallRetries.clear();
    FStalledSeconds = 0;
    FHeld = false;
    // A slot that was idle when its run was paused and then stopped is not paused
    // for the next run.
    FPaused = false;
    FRunner.clearLines();
    return true;
}

bool TJobSlot::Start() {
    // FJob is not reset, so a new start goes on behind the jobs that have ended: with 3 jobs and
    // FJob at 2 it runs the last one. A stopped job has been passed as well and is not repeated.
    if (FRunning || FJob >= FJobs.size())
        return false;
    FStopped = false;
    FRemoveOnStop = false;
    FStep = 0;
    StartStep();
    return true;
}

void TJobSlot::Stop() {
    if (!FRunning || FStopped)
        return;
    // Set before the tool is ended, because HandleEnd looks at it to tell a stop from a failure.
    // Whether to remove the output is asked now and kept for that moment.
    FStopped = true;
    FRemoveOnStop = FRemoveStopped && FRemoveStopped();
    FWatchdog.Stop();
    if (FHeld) {
        // Paused between steps: the next step ends as stopped without running.
        FHeld = false;
        FPaused = false;
        StartStep();
        return;
    }
    FPaused = false;
    // A step that could not be started ends on its own in a moment; a step that is
    // ending already (its end is being reported) has nothing left to stop.
    if (FRunner.isRunning())
        FRunner.terminate(StopGraceMs);
}

void TJobSlot::Pause() {
    if (FPaused)
        return;
    // Also kept when no tool runs: Advance then holds back the next step, and StartStep pauses a
    // tool it was just launching.
    FPaused = true;
    FWatchdog.Pause();
    FRunner.pause();
}

void TJobSlot::Resume() {
    if (!FPaused)
        return;
    FPaused = false;
    FWatchdog.Resume();
    FRunner.resume();
    // Advance found the slot paused and started nothing, so there is no tool to continue and the
    // waiting step begins now.
    if (FHeld) {
        FHeld = false;
        StartStep();
    }
}

void TJobSlot::HandleStall(int seconds) {
    if (!FRunning || FStopped || !FRunner.isRunning())
        return;
    // Kept for HandleEnd, which takes a value above 0 as a stall. The terminate call only begins
    // the end.
    FStalledSeconds = seconds;
    FRunner.terminate(StopGraceMs);
}

int TJobSlot::StepsEnded() const {
    int count = 0;
    // Skipped steps count as ended and stopped ones do not: when the first of three steps fails,
    // the job counts 3. A step set back for a retry is NotRun again and drops out.
    for (const TToolJob &job : FJobs)
        for (const TToolStep &step : job.Steps)
            if (step.End != TJobEnd::NotRun && step.End != TJobEnd::Stopped)
                ++count;
    return count;
}

int TJobSlot::StepCount() const {
    int count = 0;
    for (const TToolJob &job : FJobs)
        count += job.StepCount();
    return count;
}

int TJobSlot::FirstWaitingJob() const {
    // During a run FJob is being worked on, otherwise it has yet to begin. With 5 jobs and FJob 2
    // running, jobs 3 and 4 wait.
    return FRunning ? FJob + 1 : FJob;
}

int TJobSlot::WaitingJobs() const {
    // When the last job is stopped, FJob already equals the job count while FRunning is still true
    // during stepEnded. The difference is then -1, hence the floor of 0.
    return std::max(0, int(FJobs.size()) - FirstWaitingJob());
}

TToolJob TJobSlot::TakeLastWaitingJob() {
    if (WaitingJobs() == 0)
        return {};
    // Taken from the back, so that the indexes of ended and running jobs, which the signals carry,
    // stay valid.
    return FJobs.takeLast();
}

QString TJobSlot::FailureHow(const TToolStep &step) {
    // Cuts the leading tool name: for a tool named ffmpeg, "ffmpeg ended with exit code 1" becomes
    // "ended with exit code 1". A text that begins otherwise, such as one from the hook, comes
    // back whole.
    const QString tool = StepToolName(step) + QLatin1Char(' ');
    return step.Failure.startsWith(tool) ? step.Failure.mid(tool.size()) : step.Failure;
}

bool TJobSlot::WriteFiles(const TToolJob &job, QString *error) {
    for (const TFileToWrite &entry : job.FilesToWrite) {
        QFile file(entry.Path);
        const QByteArray data = entry.Content.toUtf8();
        // The flush belongs to the check, since writes are buffered and a full disk may show only
        // there. The first failure ends the loop, and files written before it stay.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(data) != data.size() || !file.flush()) {
            *error = QStringLiteral("cannot write ") + entry.Path + QStringLiteral(": ") +
                     file.errorString();
            return false;
        }
    }
    return true;
}

void TJobSlot::StartStep() {
    TToolJob &job = FJobs[FJob];
    FRunning = true;
    FPercent = 0;
    FLastLine.clear();
    FStartFailed = false;
    FStartFailure.clear();
    FStepLineStart = int(FRunner.lines().size());
    // Such a job emits neither stepStarted nor jobEnded; Advance may come straight back here for
    // the next one.
    if (job.Steps.isEmpty()) {
        // Nothing to run: the job has no result either way.
        ++FJob;
        FStep = 0;
        Advance();
        return;
    }
    const TToolStep &step = job.Steps[FStep];
    // The state of the output before the tool can touch it. RemoveOutput compares against it to
    // tell an old file from a new one.
    const QFileInfo before(step.Output);
    FOutputExisted = !step.Output.isEmpty() && before.exists();
    FOutputModified = FOutputExisted ? before.lastModified() : QDateTime();
    FOutputSize = FOutputExisted ? before.size() : -1;

    QString failure;
    // The job's files are written before its first step, also when that step is retried. A failure
    // waits until stepStarted is out, so that followers see the step begin before it ends.
    if (FStep == 0)
        WriteFiles(job, &failure);
    emit stepStarted(FJob, FStep);
    if (FStopped) {
        // Stopped before its tool started: it ends as stopped in a moment.
        FailStartLater(QStringLiteral("stopped"));
        return;
    }
    if (!failure.isEmpty()) {
        FailStartLater(failure);
        return;
    }
    // Looked up again, because a receiver of stepStarted may have added jobs, and an append can
    // move the list's elements.
    const TToolStep &current = FJobs[FJob].Steps[FStep];
    QString program = current.Program;
    QStringList args = current.Arguments.Values();
    bool keepStdin = !current.Stdin.isEmpty();
    if (FWrapper) {
        FWrapper(current, &program, &args);
        // A wrapper gets stdin kept open only if it really changed the command.
        if (FWrapperKeepsStdin &&
            (program != current.Program || args != current.Arguments.Values()))
            keepStdin = true;
    }
    // A name with a slash is a path and can be checked now, which gives an exact reason. A bare
    // name goes to the runner unchecked.
    if (program.contains(QLatin1Char('/'))) {
        const QFileInfo tool(program);
        if (!tool.exists()) {
            FailStartLater(program + QStringLiteral(" does not exist"));
            return;
        }
        if (!tool.isFile() || !tool.isExecutable()) {
            FailStartLater(program + QStringLiteral(" is not an executable file"));
            return;
        }
    }
    FRunner.setProgram(program);
    FRunner.setArgumentList(args);
    FRunner.setIdlePriority(FIdle && FIdle(current));
    FRunner.setKeepStdinOpen(keepStdin);
    if (!FRunner.start()) {
        FailStartLater(FRunner.errorString());
        return;
    }
    // Closing after the text gives the tool its end of input. Stdin kept open only for a wrapper
    // is not closed here.
    if (!current.Stdin.isEmpty()) {
        FRunner.writeInput(current.Stdin.toUtf8());
        FRunner.closeStdin();
    }
    FStalledSeconds = 0;
    FWatchdog.Watch(current.Kind, current.Output);
    // A pause asked for while the step was being started (by whoever follows
    // stepStarted) holds the tool from its start.
    if (FPaused) {
        FRunner.pause();
        FWatchdog.Pause();
    }
}

void TJobSlot::FailStartLater(const QString &why) {
    // Nothing runs: the step ends like a tool that failed at once, after the caller
    // has returned, so that the slot never waits for ever.
    FStartFailed = true;
    FStartFailure = why;
    QTimer::singleShot(0, this, [this] {
        // HandleEnd clears the mark, so if the runner's own finished signal has ended the step
        // first, this does nothing.
        if (FStartFailed)
            HandleEnd();
    });
}

void TJobSlot::HandleLine(const QString &line) {
    FLastLine = line;
    // Each line counts as a sign of life and is passed on; only the parsing below needs a parser
    // and a step that has not been stopped.
    FWatchdog.Feed();
    emit lineRead(line);
    if (!FRunning || FStopped || !FParser || FJob >= FJobs.size() ||
        FStep >= FJobs[FJob].StepCount())
        return;
    const int value = FParser(FJobs[FJob].Steps[FStep], line);
    if (value < 0)
        return;
    // A value of 130 is reported as 100, and a repeated one not at all. As FPercent starts at 0, a
    // first 0 stays silent too. Lower values do pass: 60 after 70 is emitted.
    const int percent = qBound(0, value, 100);
    if (percent == FPercent)
        return;
    FPercent = percent;
    emit progress(FJob, percent);
}

// Takes the first case that fits: not started, killed by a signal, non-zero exit code, failed
// output check. Done is set only behind them all, so each early return leaves a failure text.
void TJobSlot::RecordEnd(TToolStep &step) {
    step.Done = false;
    step.Failure.clear();
    const QString tool = StepToolName(step);
    if (FStartFailed || FRunner.failedToStart()) {
        step.End = TJobEnd::NotStarted;
        step.ExitStatus = 0;
        QString why = FStartFailure;
        if (why.isEmpty()) {
            // The runner said why in the last line it delivered.
            const QStringList lines = FRunner.lines().mid(FStepLineStart);
            why = lines.isEmpty() ? QString() : lines.last();
        }
        step.Failure = tool + QStringLiteral(" could not be started") +
                       (why.isEmpty() ? QString() : QStringLiteral(" (") + why + QLatin1Char(')'));
        return;
    }
    if (FRunner.crashed()) {
        step.End = TJobEnd::Killed;
        step.ExitStatus = FRunner.exitSignal();
        step.Failure = tool + QStringLiteral(" was ") + StepEndText(step);
        return;
    }
    step.End = TJobEnd::Exited;
    step.ExitStatus = FRunner.exitCode();
    if (step.ExitStatus != 0) {
        step.Failure =
            tool + QStringLiteral(" ended with exit code ") + QString::number(step.ExitStatus);
        return;
    }
    // Exit code 0 is not enough for a step that names a CheckFile. The tests go from missing to
    // empty to lacking streams, so the most basic reason is the one reported.
    if (!step.CheckFile.isEmpty()) {
        const QFileInfo out(step.CheckFile);
        const QString exited = tool + QStringLiteral(" exited with code 0, but ");
        if (!out.isFile()) {
            step.Failure = exited + QStringLiteral("did not write ") + step.CheckFile;
            return;
        }
        if (out.size() == 0) {
            step.Failure = exited + QStringLiteral("wrote nothing into ") + step.CheckFile;
            return;
        }
        if (step.CheckStreams.Any()) {
            const QStringList missing = MissingStreams(step.CheckFile, step.CheckStreams);
            if (!missing.isEmpty()) {
                step.Failure = exited + QStringLiteral("wrote no ") +
                               missing.join(QStringLiteral(" and ")) + QStringLiteral(" into ") +
                               step.CheckFile;
                return;
            }
        }
    }
    step.Done = true;
}

void TJobSlot::RemoveOutput(int job, int step) {
    const QString path = FJobs[job].Steps[step].Output;
    if (path.isEmpty())
        return;
    const QFileInfo now(path);
    // Only what this step wrote goes: a file that was there before and that the
    // tool left alone is not its output.
    if (!now.isFile())
        return;
    if (FOutputExisted && now.lastModified() == FOutputModified && now.size() == FOutputSize)
        return;
    QFile file(path);
    if (file.remove())
        emit outputRemoved(job, step, path, QString());
    else
        emit outputRemoved(job, step, path, file.errorString());
}

void TJobSlot::RemoveTempFiles(const TToolJob &job) {
    for (const QString &path : job.TempFiles)
        if (QFileInfo(path).isFile())
            QFile::remove(path);
}

void TJobSlot::HandleEnd() {
    // Both the runner and the timer of FailStartLater lead here; a call without a current step is
    // ignored.
    if (!FRunning || FJob >= FJobs.size() || FStep >= FJobs[FJob].StepCount())
        return;
    const int jobIndex = FJob;
    const int stepIndex = FStep;
    FWatchdog.Stop();
    // Read and cleared in one go, so that a stall is not held against a later step.
    const int stalled = std::exchange(FStalledSeconds, 0);
    if (FStopped) {
        TToolStep &step = FJobs[jobIndex].Steps[stepIndex];
        step.End = TJobEnd::Stopped;
        step.Done = false;
        step.ExitStatus = FStartFailed        ? 0
                          : FRunner.crashed() ? FRunner.exitSignal()
                                              : FRunner.exitCode();
        FStartFailed = false;
        // FJob moves on first, so that the next Start does not repeat the stopped job. FRunning
        // stays true until the cleanup is over, which makes Clear and Start refuse a receiver of
        // stepEnded.
        ++FJob;
        FStep = 0;
        emit stepEnded(jobIndex, stepIndex);
        if (FRemoveOnStop)
            RemoveOutput(jobIndex, stepIndex);
        RemoveTempFiles(FJobs[jobIndex]);
        FRunning = false;
        emit finished();
        return;
    }
    RecordEnd(FJobs[jobIndex].Steps[stepIndex]);
    FStartFailed = false;
    if (stalled > 0) {
        TToolStep &step = FJobs[jobIndex].Steps[stepIndex];
        // The counters grow on demand: for job 2 an empty list becomes three zeros.
        while (FStallRetries.size() <= jobIndex)
            FStallRetries.append(0);
        // One retry for each job, not for each step: if step 0 stalled and was repeated, a stall
        // in step 1 fails the job.
        if (FStallRetries[jobIndex] == 0) {
            // Once more from the same step: what it wrote so far goes first.
            ++FStallRetries[jobIndex];
            RemoveOutput(jobIndex, stepIndex);
            step.End = TJobEnd::NotRun;
            step.ExitStatus = 0;
            step.Failure.clear();
            emit stepRetried(jobIndex, stepIndex, stalled);
            // FJob and FStep have not moved, so this starts the same step again, or holds it while
            // the slot is paused.
            Advance();
            return;
        }
        // Overrides what RecordEnd found, even if the tool answered the terminate call with exit
        // code 0.
        step.Done = false;
        step.Failure = StepToolName(step) + QStringLiteral(" stalled after %1 s").arg(stalled);
    }
    // The hook is asked only about a step that has otherwise succeeded, and sees that step's lines
    // alone.
    if (FJobs[jobIndex].Steps[stepIndex].Done && FHook) {
        QString error;
        const QStringList lines = FRunner.lines().mid(FStepLineStart);
        // The hook may change the job's steps: nothing refers into them across it.
        if (!FHook(FJobs[jobIndex], stepIndex, lines, &error)) {
            TToolStep &step = FJobs[jobIndex].Steps[stepIndex];
            step.Done = false;
            step.Failure =
                error.isEmpty()
                    ? StepToolName(step) + QStringLiteral(" ended, but its result was refused")
                    : error;
        }
    }
    TToolJob &job = FJobs[jobIndex];
    const bool done = job.Steps[stepIndex].Done;
    if (!done) {
        for (int i = stepIndex + 1; i < job.StepCount(); ++i) {
            job.Steps[i].End = TJobEnd::Skipped;
            job.Steps[i].Done = false;
        }
    }
    // Counted after the hook, so that steps it has appended still run.
    const bool jobOver = !done || stepIndex + 1 >= job.StepCount();
    // Whoever follows the step sees how it ended before what it left is removed.
    emit stepEnded(jobIndex, stepIndex);
    if (!done)
        RemoveOutput(jobIndex, stepIndex);
    // Indexed anew, since a receiver of stepEnded may have added jobs and so moved the elements.
    if (jobOver)
        RemoveTempFiles(FJobs[jobIndex]);
    if (jobOver) {
        emit jobEnded(jobIndex);
        // Moves only after jobEnded, so a job added by a receiver of that signal is still found by
        // Advance in this run.
        FJob = jobIndex + 1;
        FStep = 0;
    } else {
        FStep = stepIndex + 1;
    }
    Advance();
}

void TJobSlot::Advance() {
    // A Stop called by a receiver of stepEnded or jobEnded finds no tool to end and takes effect
    // here.
    if (!FStopped && FJob < FJobs.size()) {
        if (FPaused) {
            FHeld = true; // started by Resume, or ended by Stop
            return;
        }
        StartStep();
        return;
    }
    // Dropped before the signal, so that a receiver of finished can already call Clear or Start.
    FRunning = false;
    FPercent = 0;
    emit finished();
}
