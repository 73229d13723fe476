/*
 * Runs a list of console tools in order through a single process runner and decides whether the
 * run succeeded. Jobs are set while idle, then Start() launches the first step; each end of a
 * process arrives at StepEnded(), which starts the next step or hands over to Finish(). FRunning
 * guards this cycle, and FStopping turns the next step end into a stop. The state of the result
 * file is noted before the first step, so that cleaning up can tell whether the run touched it.
 */
#include "toolrun.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

TToolRun::TToolRun(QObject *parent) : QObject(parent) {
    // Blank lines do not replace the remembered text, but listeners still receive each line
    // untrimmed.
    connect(&FRunner, &TProcessRunner::lineRead, this, [this](const QString &line) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            FConsoleOutput = trimmed;
        emit lineRead(line);
    });
    connect(&FRunner, &TProcessRunner::finished, this, [this](int exitCode) {
        StepEnded(exitCode, FRunner.crashed(), FRunner.failedToStart());
    });
}

TToolRun::~TToolRun() {
    // The program is closing in the middle of a run: end the tool and leave no
    // half-written result behind.
    if (FRunner.isRunning())
        FRunner.kill();
    // Tested separately from the process, because a run can be active with no process alive, as
    // while a failed start waits for its timer.
    if (FRunning)
        RemovePartialResult();
}

// A call during a run is ignored, because the steps and the result path are still being read.
void TToolRun::SetJobs(const TEncodeJobList &jobs, const QString &resultPath,
                       const TOutputStreams &resultStreams) {
    if (FRunning)
        return;
    FJobs = jobs;
    FResultPath = resultPath;
    FResultStreams = resultStreams;
}

void TToolRun::SetJob(const TToolJob &job) {
    TEncodeJobList steps;
    for (const TToolStep &step : job.Steps) {
        TEncodeJob e;
        e.ProcessPath = step.Program;
        e.CommandLine = step.Arguments.Text();
        e.EncodingInformation = step.Caption;
        e.EncodingOutputFilePath = step.Output;
        e.SourceDuration = step.Duration;
        e.SourceFileName = job.SourceFileName;
        steps << e;
    }
    // For a job without steps, value() gives a default step instead of failing, and Start() then
    // refuses the empty list. Checks on earlier steps are not carried over.
    const TToolStep last = job.Steps.value(job.StepCount() - 1);
    SetJobs(steps, last.CheckFile, last.CheckStreams);
}

// After the last step FCurrent equals the number of steps, so the index is tested before use.
QString TToolRun::Info() const {
    return FRunning && FCurrent < FJobs.size() ? FJobs[FCurrent].EncodingInformation : QString();
}

bool TToolRun::Start() {
    if (FRunning || FJobs.isEmpty())
        return false;
    FRunner.clearLines();
    FExitCodes.clear();
    FConsoleOutput.clear();
    FResult = TToolResult();
    FStopping = false;
    // Has to happen before the first step, which may overwrite the file. RemovePartialResult()
    // compares against these values.
    const QFileInfo result(FResultPath);
    FResultExisted = !FResultPath.isEmpty() && result.exists();
    FResultSize = FResultExisted ? result.size() : -1;
    FResultMTime = FResultExisted ? result.lastModified().toMSecsSinceEpoch() : 0;
    // Set before the step starts, since StepEnded() ignores whatever arrives while this is false.
    FRunning = true;
    StartStep(0);
    return true;
}

void TToolRun::StartStep(int index) {
    FCurrent = index;
    const TEncodeJob &job = FJobs[index];
    FRunner.setProgram(job.ProcessPath);
    FRunner.setArguments(job.CommandLine);
    FConsoleOutput.clear();
    emit stepStarted(index);
    if (!FRunner.start()) {
        // Nothing started (a refused argument text, a missing program): the step
        // fails like a tool that ended at once, after the caller has returned.
        const QString why = FRunner.errorString();
        QTimer::singleShot(0, this, [this, why] {
            FConsoleOutput = why;
            StepEnded(-1, true, true);
        });
    }
}

void TToolRun::Stop() {
    if (!FRunning || FStopping)
        return;
    // Set before the tool is ended, so that the step's end counts as a stop whatever its exit
    // code. If no process is alive, the pending StepEnded() call closes the run.
    FStopping = true;
    if (FRunner.isRunning())
        FRunner.terminate(StopGraceMs);
}

// The order of the tests matters: a stop comes first, so a tool that exits with 0 while stopping
// neither starts the next step nor counts as done. A crash is recorded as -1 whatever code came
// with it.
void TToolRun::StepEnded(int exitCode, bool crashed, bool notStarted) {
    if (!FRunning)
        return;
    const int code = crashed ? -1 : exitCode;
    FExitCodes.append(code);
    if (FStopping) {
        Finish(TToolResult::Stopped, code);
        return;
    }
    if (code != 0) {
        FResult.FailedStep = FCurrent;
        FResult.NotStarted = notStarted;
        Finish(TToolResult::Failed, code);
        return;
    }
    if (FCurrent + 1 < FJobs.size()) {
        StartStep(FCurrent + 1);
        return;
    }
    // All steps have ended, so FilesDone() now reports the full count; the last step's index is
    // therefore one less.
    FCurrent = static_cast<int>(FJobs.size());
    if (!ResultIsGood()) {
        FResult.ResultMissing = true;
        Finish(TToolResult::Failed, 0);
        return;
    }
    if (!FResultPath.isEmpty()) {
        FResult.MissingStreams = MissingStreams(FResultPath, FResultStreams);
        if (!FResult.MissingStreams.isEmpty()) {
            // The last step made the result: it is the one that failed.
            FResult.FailedStep = static_cast<int>(FJobs.size()) - 1;
            Finish(TToolResult::Failed, 0);
            return;
        }
    }
    Finish(TToolResult::Done, 0);
}

bool TToolRun::ResultIsGood() const {
    if (FResultPath.isEmpty())
        return true;
    const QFileInfo info(FResultPath);
    return info.isFile() && info.size() > 0;
}

void TToolRun::RemovePartialResult() {
    if (FResultPath.isEmpty())
        return;
    const QFileInfo info(FResultPath);
    if (!info.isFile())
        return;
    // Both size and modification time must match for the file to count as untouched; a difference
    // in either means this run wrote it.
    if (FResultExisted && info.size() == FResultSize &&
        info.lastModified().toMSecsSinceEpoch() == FResultMTime)
        return; // the run never wrote it
    QFile::remove(FResultPath);
}

// The signal comes last: by then the result is complete, a partial file has been removed and
// FRunning is false, so a listener may call Start() from its handler.
void TToolRun::Finish(TToolResult::Outcome kind, int exitCode) {
    FRunning = false;
    FStopping = false;
    FResult.Kind = kind;
    FResult.ExitCode = exitCode;
    FResult.LastLines = TailLines(FRunner.lines());
    if (kind != TToolResult::Done)
        RemovePartialResult();
    emit finished();
}

QStringList TToolRun::TailLines(const QStringList &lines, int count) {
    QStringList tail;
    for (auto it = lines.crbegin(); it != lines.crend() && tail.size() < count; ++it) {
        const QString line = it->trimmed();
        if (!line.isEmpty())
            tail.prepend(line);
    }
    return tail;
}
