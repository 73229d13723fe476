/*
 * Works through a list of encode jobs with a single process runner, mirroring each job in a
 * progress row and the log. StartJob launches a tool, HandleOutputLine samples what it prints, and
 * HandleTermination judges the result, advances FCommandIndex and launches the next job, so the
 * chain is driven by the runner's finished signal. A tool that can't be launched enters the same
 * chain through a zero-delay timer, with FStartFailed marking the wait. Jobs sharing a
 * FileListIndex form one item and must be adjacent, because skipping, counting and handing over
 * items all scan neighbouring entries.
 */
#include "myprocess.h"

#include "outputcheck.h"

#include "logs/logs.h"
#include "media/timetext.h"
#include "progresslist.h"

#include "app/services.h"
#include "app/userinterface.h"

#include <QFile>
#include <QFileInfo>
#include <QTimer>

TMyProcess::TMyProcess(QObject *parent) : QObject(parent) {
    connect(&FProcess, &TProcessRunner::lineRead, this, &TMyProcess::HandleOutputLine);
    // The signal's argument is dropped because RecordEnd asks the runner itself whether the tool
    // failed to start, crashed or exited.
    connect(&FProcess, &TProcessRunner::finished, this, [this](int) { HandleTermination(); });
}

TMyProcess::~TMyProcess() {
    // The program ends while a stopped tool has not reported its end yet: the tool is
    // killed now (the runner reaps it), and its unfinished output goes as the end of
    // the stop would have done it.
    if (!FStoppedByUser || !FProcess.isRunning())
        return;
    // Without this, the kill could deliver finished to HandleTermination while the object is being
    // destroyed.
    FProcess.disconnect(this);
    FProcess.kill();
    // FCommandIndex still names the stopped job, since only a job that ends without a stop
    // advances it.
    if (FDeleteOnStop && FCommandIndex < FEncodeJobs.size()) {
        const QString path = FEncodeJobs[FCommandIndex].EncodingOutputFilePath;
        if (!path.isEmpty() && QFileInfo(path).isFile() && QFile::remove(path))
            AddToLog(0, QStringLiteral("Deleted unfinished file: ") + QFileInfo(path).fileName());
    }
}

// Once the last job has ended, FCommandIndex equals the list size, so this and the similar getters
// below need a fallback value.
QString TMyProcess::CurrentFile() const {
    return FCommandIndex < FEncodeJobs.size() ? FEncodeJobs[FCommandIndex].SourceFileName
                                              : QString();
}

TProcessType TMyProcess::CurrentProcessType() const {
    return FCommandIndex < FEncodeJobs.size() ? FEncodeJobs[FCommandIndex].ProcessType
                                              : TProcessType::ffmpeg;
}

// FDurationIndex advances only past ffmpeg jobs, run or skipped, so it can lag behind
// FCommandIndex. Either index past the end gives 0.
int TMyProcess::CurrentDuration() const {
    if (FCommandIndex >= FEncodeJobs.size() || FDurationIndex >= FEncodeJobs.size())
        return 0;
    return FEncodeJobs[FDurationIndex].SourceDuration;
}

QString TMyProcess::Info() const {
    return FCommandIndex < FEncodeJobs.size() ? FEncodeJobs[FCommandIndex].EncodingInformation
                                              : QString();
}

QString TMyProcess::ExeName() const {
    return FCommandIndex < FEncodeJobs.size() ? FEncodeJobs[FCommandIndex].ProcessPath : QString();
}

int TMyProcess::FileIndex() const {
    return FCommandIndex < FEncodeJobs.size() ? FEncodeJobs[FCommandIndex].FileListIndex : -1;
}

void TMyProcess::ResetValues() {
    FEncodeJobs.clear();
    FCommandIndex = 0;
    FDurationIndex = 0;
    FTerminateCounter = 0;
    FConsoleOutput.clear();
    FStartRefusal = TStartRefusal::None;
    // Goes together with FJobLineStart = 0 below, which is a position in these lines.
    FProcess.clearLines();
    FStoppedByUser = false;
    // Also disarms a start failure still queued by StartJob: its timer callback finds the flag
    // down and returns.
    FStartFailed = false;
    FStartFailure.clear();
    FJobLineStart = 0;
    FItem = 0;
}

void TMyProcess::Start() {
    // A queued start failure counts as running, because its HandleTermination is still to come and
    // will move the slot on.
    if (FProcess.isRunning() || FStartFailed) {
        FStartRefusal = TStartRefusal::AlreadyRunning;
        return;
    }
    if (FEncodeJobs.isEmpty()) {
        FStartRefusal = TStartRefusal::NoJobs;
        return;
    }
    // A missing first tool fails its item like any tool that cannot be started;
    // the slot goes on with its next item instead of waiting for ever.
    if (!FEncodeJobs.first().ProcessPath.isEmpty() &&
        !QFileInfo::exists(FEncodeJobs.first().ProcessPath)) {
        FStartRefusal = TStartRefusal::ToolMissing;
        // StartJob finds the same missing file and queues the failure, so the refusal reason is
        // set although the job still gets its row and its result.
        StartJob(0);
        return;
    }
    FStartRefusal = TStartRefusal::None;
    StartJob(0);
}

void TMyProcess::StartJob(int index) {
    const TEncodeJob &job = FEncodeJobs[index];
    FProcess.setProgram(job.ProcessPath);
    FProcess.setArguments(job.CommandLine);
    // MEncoder is asked for idle priority in its command lines on other systems;
    // here the scheduler does it.
    FProcess.setIdlePriority(job.ProcessType == TProcessType::mencoder);
    // Set before the launch so that FirstWaitingJob already treats this item as in progress and it
    // can't be handed to another slot.
    FEncoderStatus = TEncoderStatus::esEncoding;
    // The runner keeps the lines of earlier jobs too. With 40 lines kept, this job's own begin at
    // position 40, which is where LogFailure cuts.
    FJobLineStart = static_cast<int>(FProcess.lines().size());
    AddRow(job);
    FStartFailure.clear();
    const QFileInfo tool(job.ProcessPath);
    // An empty path skips both file checks and leaves the verdict to the runner's start.
    if (!job.ProcessPath.isEmpty() && !tool.exists())
        FStartFailure = job.ProcessPath + QStringLiteral(" does not exist");
    else if (!job.ProcessPath.isEmpty() && (!tool.isFile() || !tool.isExecutable()))
        FStartFailure = job.ProcessPath + QStringLiteral(" is not an executable file");
    else if (!FProcess.start())
        FStartFailure = FProcess.errorString();
    if (!FStartFailure.isEmpty()) {
        // Nothing runs: the job ends like a tool that failed at once, so that the
        // slot does not wait for ever.
        FConsoleOutput = FStartFailure;
        FStartFailed = true;
        // Deferred to the event loop so that Start returns before any signal is emitted, and a run
        // of unstartable jobs doesn't nest StartJob and HandleTermination ever deeper. With this
        // object as context, the callback is dropped if the slot is destroyed first.
        QTimer::singleShot(0, this, [this] {
            if (!FStartFailed)
                return;
            // Lowered before the call, since HandleTermination may start another job that fails at
            // once and raises the flag again.
            FStartFailed = false;
            HandleTermination();
        });
    }
}

void TMyProcess::AddRow(const TEncodeJob &job) {
    // Reset first, so that without a list the later row updates do nothing instead of reaching the
    // previous job's row.
    FItem = 0;
    if (FProgressList)
        FItem =
            FProgressList->AddRow(QFileInfo(job.SourceFileName).fileName(), job.EncodingInformation,
                                  QStringLiteral("0"), TProgressList::ImageRunning);
}

void TMyProcess::SetRowText(const QString &state, const QString &percent, int image) {
    if (FItem != 0 && FProgressList)
        FProgressList->SetRowText(FItem, state, percent, image);
}

// Only requests the end; the row, the job's End and processEnded follow in HandleTermination.
// During a queued start failure the flag set here makes that call take the stopped branch.
// FStoppedByUser stays set until ResetValues.
void TMyProcess::Stop() {
    if (!FProcess.isRunning() && !FStartFailed)
        return;
    FProcess.terminate(StopGraceMs);
    FEncoderStatus = TEncoderStatus::esStopped;
    FStoppedByUser = true;
    // The destructor uses this kept answer, while DeleteUnfinishedFile asks the query again when
    // the tool ends.
    FDeleteOnStop = FDeleteUnfinished && FDeleteUnfinished();
}

int TMyProcess::GetCurrentPercent() const {
    if (FConsoleOutput.isEmpty() || !FProcess.isRunning())
        return 0;
    QString text;
    switch (CurrentProcessType()) {
    case TProcessType::ffmpeg:
        text = GetFFmpegPosition(FConsoleOutput, CurrentDuration());
        break;
    case TProcessType::mencoder:
        text = GetMencoderPosition(FConsoleOutput);
        break;
    case TProcessType::mp4box:
        text = GetMp4Progress(FConsoleOutput);
        break;
    case TProcessType::renametool:
    case TProcessType::imagemagick:
        // These tools give no percentage: the text stays empty, fails to convert and yields 0.
        break;
    }
    bool ok = false;
    const int value = text.toInt(&ok);
    // A source's fraction of a second past its whole-second length can take the
    // tool's time past the duration.
    return ok ? qBound(0, value, 100) : 0;
}

void TMyProcess::HandleOutputLine(const QString &line) {
    ++FTerminateCounter;
    // The counter runs on across jobs. If one job ends at count 7, the next job's first sample is
    // its third line, at count 10.
    if (FTerminateCounter % 5 != 0)
        return;
    FConsoleOutput = line.trimmed();
    if (FItem == 0 || !FProgressList)
        return;
    bool ok = false;
    const int shown = FProgressList->Percent(FItem).toInt(&ok);
    const int now = GetCurrentPercent();
    // The row's percentage only rises: with 40 shown, a sample of 35 changes nothing. A cell that
    // doesn't hold a number is left alone.
    if (ok && shown < now)
        FProgressList->SetPercent(FItem, QString::number(now));
}

// Serves both stopped and failed jobs, and must run before FCommandIndex moves on, because the
// path comes from the current job.
void TMyProcess::DeleteUnfinishedFile() {
    if (FCommandIndex >= FEncodeJobs.size() || !FDeleteUnfinished || !FDeleteUnfinished())
        return;
    const QString path = FEncodeJobs[FCommandIndex].EncodingOutputFilePath;
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    QFile file(path);
    if (file.remove())
        AddToLog(0, QStringLiteral("Deleted unfinished file: ") + QFileInfo(path).fileName());
    else
        Services::ui().showMessage(QStringLiteral("Error"), file.errorString(), TMsgKind::Error);
}

void TMyProcess::RecordEnd(TEncodeJob &job) {
    // Cleared up front so that every early return below leaves the job not done, with Failure
    // giving the reason.
    job.Done = false;
    job.Failure.clear();
    // Tested first, because a tool that never ran has no exit code or signal to judge.
    if (FProcess.failedToStart() || !FStartFailure.isEmpty()) {
        job.End = TJobEnd::NotStarted;
        job.ExitStatus = 0;
        QString why = FStartFailure;
        if (why.isEmpty()) {
            // The runner said why in the last line it delivered.
            const QStringList lines = FProcess.lines();
            why = lines.isEmpty() ? QString() : lines.last();
        }
        job.Failure = QStringLiteral("could not be started") +
                      (why.isEmpty() ? QString() : QStringLiteral(" (") + why + QLatin1Char(')'));
        FStartFailure.clear();
        return;
    }
    if (FProcess.crashed()) {
        job.End = TJobEnd::Killed;
        // ExitStatus holds a signal number here and an exit code after a normal exit, so it must
        // be read together with End. Both are set before JobEndText is given the job.
        job.ExitStatus = FProcess.exitSignal();
        job.Failure = QStringLiteral("was ") + JobEndText(job);
        return;
    }
    job.End = TJobEnd::Exited;
    job.ExitStatus = FProcess.exitCode();
    if (job.ExitStatus != 0) {
        job.Failure = QStringLiteral("ended with exit code ") + QString::number(job.ExitStatus);
        return;
    }
    if (!job.CheckFilePath.isEmpty()) {
        const QFileInfo out(job.CheckFilePath);
        if (!out.isFile()) {
            job.Failure =
                QStringLiteral("exited with code 0, but did not write ") + job.CheckFilePath;
            return;
        }
        if (out.size() == 0) {
            job.Failure =
                QStringLiteral("exited with code 0, but wrote nothing into ") + job.CheckFilePath;
            return;
        }
        // Only audio is asked for, so a non-empty answer means the audio is missing.
        if (job.CheckAudio &&
            !MissingStreams(job.CheckFilePath, {.Video = false, .Audio = true}).isEmpty()) {
            job.Failure =
                QStringLiteral("exited with code 0, but wrote no audio into ") + job.CheckFilePath;
            return;
        }
    }
    job.Done = true;
}

void TMyProcess::LogFailure(const TEncodeJob &job) {
    const QString info = job.EncodingInformation.trimmed();
    // Hides the global AddToLog within this method, so that these lines are logged as a problem of
    // the job's source file. The number argument is ignored.
    const auto AddToLog = [&job](int, const QString &msg) {
        AddFileProblemToLog(TLogs::FileProblem::NotConverted, job.SourceFileName, msg);
    };
    // Failure is worded to follow the tool's name, as in "ended with exit code 1", and the full
    // stop is added here.
    AddToLog(0, QStringLiteral("Conversion failed: ") + job.SourceFileName + QStringLiteral(": ") +
                    JobToolName(job) +
                    (info.isEmpty() ? QString() : QStringLiteral(" (") + info + QLatin1Char(')')) +
                    QLatin1Char(' ') + job.Failure + QLatin1Char('.'));
    const QStringList lines = FProcess.lines().mid(FJobLineStart);
    QStringList tail;
    // Walks backwards and prepends, which keeps the printed order. Blank lines don't count: of
    // seven non-blank lines, the third to the seventh are logged.
    for (qsizetype i = lines.size() - 1; i >= 0 && tail.size() < FailureTailLines; --i)
        if (!lines[i].trimmed().isEmpty())
            tail.prepend(lines[i].trimmed());
    if (tail.isEmpty())
        return;
    AddToLog(0, QStringLiteral("Last lines of ") + JobToolName(job) + QStringLiteral(":"));
    for (const QString &line : tail)
        AddToLog(0, QStringLiteral("    ") + line);
}

// Expects FCommandIndex to be past the failed job already. With items 7, 7, 7, 8 and the first job
// failed, it moves from 1 to 3.
void TMyProcess::SkipRestOfItem(int item) {
    while (FCommandIndex < FEncodeJobs.size() && FEncodeJobs[FCommandIndex].FileListIndex == item) {
        TEncodeJob &skipped = FEncodeJobs[FCommandIndex];
        skipped.End = TJobEnd::Skipped;
        skipped.Done = false;
        // Skipped ffmpeg jobs advance FDurationIndex just as run ones do.
        if (skipped.ProcessType == TProcessType::ffmpeg)
            ++FDurationIndex;
        ++FCommandIndex;
    }
}

void TMyProcess::HandleTermination() {
    FEncoderStatus = TEncoderStatus::esStopped;
    if (FCommandIndex >= FEncodeJobs.size()) {
        emit processEnded();
        return;
    }
    // A stop leaves FCommandIndex on the stopped job, emits no jobFinished and starts nothing
    // further.
    if (FStoppedByUser) {
        FEncodeJobs[FCommandIndex].End = TJobEnd::Stopped;
        SetRowText(QStringLiteral("Stopped"), QStringLiteral("0"), TProgressList::ImageStopped);
        DeleteUnfinishedFile();
        emit processEnded();
        return;
    }
    RecordEnd(FEncodeJobs[FCommandIndex]);
    // A copy, taken once the result is recorded, because a jobFinished handler may change the list
    // and a reference could dangle.
    const TEncodeJob job = FEncodeJobs[FCommandIndex];
    emit jobFinished();
    if (job.Done) {
        SetRowText(QStringLiteral("Done"), QStringLiteral("100"), TProgressList::ImageDone);
    } else {
        QString shown = QStringLiteral("0");
        // A failed row keeps the percentage it had reached, or 0 when the row no longer exists.
        if (FItem != 0 && FProgressList && FProgressList->HasRow(FItem))
            shown = FProgressList->Percent(FItem);
        SetRowText(QStringLiteral("Failed"), shown, TProgressList::ImageFailed);
        // Must come before StartNext, which moves FJobLineStart to the next job's lines.
        LogFailure(job);
        // What the tool left is not a result.
        DeleteUnfinishedFile();
    }
    if (job.ProcessType == TProcessType::ffmpeg)
        ++FDurationIndex;
    ++FCommandIndex;
    if (!job.Done)
        SkipRestOfItem(job.FileListIndex);
    StartNext();
    // Handlers already see the next job launched, its start failure queued, or the status esDone.
    emit processEnded();
}

void TMyProcess::StartNext() {
    if (FCommandIndex < FEncodeJobs.size()) {
        // Otherwise the previous tool's last sample, perhaps near 100, would be read as the new
        // job's progress.
        FConsoleOutput.clear();
        StartJob(FCommandIndex);
    } else {
        FEncoderStatus = TEncoderStatus::esDone;
    }
}

// While encoding, the whole item in progress is passed over, not just its current job. With items
// 3, 3, 4, 5 and FCommandIndex at 1, the result is 2; when not encoding, it is FCommandIndex
// itself.
int TMyProcess::FirstWaitingJob() const {
    int i = FCommandIndex;
    if (FEncoderStatus == TEncoderStatus::esEncoding && i < FEncodeJobs.size()) {
        const int item = FEncodeJobs[i].FileListIndex;
        while (i < FEncodeJobs.size() && FEncodeJobs[i].FileListIndex == item)
            ++i;
    }
    return i;
}

int TMyProcess::WaitingItems() const {
    int count = 0;
    // Counts the places where the item changes. The first waiting job counts without a look at its
    // predecessor, which may not exist at position 0.
    for (int i = FirstWaitingJob(); i < FEncodeJobs.size(); ++i)
        if (i == FirstWaitingJob() ||
            FEncodeJobs[i].FileListIndex != FEncodeJobs[i - 1].FileListIndex)
            ++count;
    return count;
}

TEncodeJobList TMyProcess::TakeLastWaitingItem() {
    const int first = FirstWaitingJob();
    if (first >= FEncodeJobs.size())
        return {};
    int start = static_cast<int>(FEncodeJobs.size()) - 1;
    const int item = FEncodeJobs[start].FileListIndex;
    // The bound keeps the scan out of the item in progress. With items 3, 3, 4, 5, 5, the last two
    // jobs are taken. Cutting only from the end leaves FCommandIndex and FDurationIndex valid.
    while (start > first && FEncodeJobs[start - 1].FileListIndex == item)
        --start;
    const TEncodeJobList taken = FEncodeJobs.mid(start);
    FEncodeJobs.remove(start, FEncodeJobs.size() - start);
    return taken;
}

void TMyProcess::AddItemJobs(const TEncodeJobList &jobs) {
    if (jobs.isEmpty())
        return;
    // Worked out before the append, which makes FCommandIndex smaller than the list size. A slot
    // that was stopped or never started only queues the jobs.
    const bool finished = FEncoderStatus == TEncoderStatus::esDone && !FProcess.isRunning() &&
                          !FStartFailed && FCommandIndex >= FEncodeJobs.size();
    FEncodeJobs.append(jobs);
    if (finished)
        StartNext();
}

bool TMyProcess::ResumeIfIdle() {
    if (FProcess.isRunning() || FStartFailed || FStoppedByUser ||
        FEncoderStatus == TEncoderStatus::esEncoding || FCommandIndex >= FEncodeJobs.size())
        return false;
    // Start begins at job 0, so a slot that has already ended jobs must go on through StartNext or
    // it would run them again.
    if (FCommandIndex == 0)
        Start();
    else
        StartNext();
    // True even when the tool could not be launched; that failure arrives later through
    // HandleTermination.
    return true;
}

// Counts distinct items, not jobs. Skipped jobs are left out, since the failed job before them
// already stands for their item.
int TMyProcess::FailedItems() const {
    QList<int> failed;
    for (const TEncodeJob &job : FEncodeJobs)
        if ((job.End == TJobEnd::Exited && !job.Done) || job.End == TJobEnd::Killed ||
            job.End == TJobEnd::NotStarted)
            if (!failed.contains(job.FileListIndex))
                failed.append(job.FileListIndex);
    return static_cast<int>(failed.size());
}
