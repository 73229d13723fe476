/*
 * Keeps a list of DVD jobs with one display row each and runs them through a single job slot.
 * Start copies the jobs into the slot; the slot's signals then update rows and logs, while a timer
 * refreshes the percentages and the guard follows the disk space, pauses and the time estimate. A
 * job and its row share one index, which is also the job's Item, so both lists must change
 * together. The list can be edited only while FRunning is false. A run ends through Complete or
 * through StopRun, and both clear FRunning and close the guard.
 */
#include "dvdrun.h"

#include "run/afterrun.h"
#include "run/overallprogress.h"

#include "app/desktop.h"
#include "app/services.h"
#include "app/userinterface.h"
#include "dvd/dvdcommand.h"
#include "logs/logs.h"
#include "media/timetext.h"
#include "run/jobslot.h"
#include "run/outputcheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

// Gives -1 when the line tells no progress, which keeps such a line apart from a real percentage.
// A parsed "57" gives 57, "130" is cut to 100, and "0" or text that is not a number gives -1.
int DVDStepPercent(const TToolStep &Step, const QString &Line) {
    QString value;
    switch (TDVDProcessType(Step.Kind)) {
    case TDVDProcessType::dvdmencoder:
        value = GetMencoderPosition(Line.trimmed());
        break;
    case TDVDProcessType::dvdmp4box:
        value = GetMp4Progress(Line.trimmed());
        break;
    default:
        return -1;
    }
    bool ok = false;
    const int percent = value.toInt(&ok);
    // "0" is also what a line without a position gives.
    return ok && percent > 0 ? qMin(percent, 100) : -1;
}

TDVDRun::TDVDRun(QObject *parent) : QObject(parent), FSlot(new TJobSlot(this)) {
    FPosTimer.setInterval(500);
    FTimer.setInterval(1000);
    connect(&FPosTimer, &QTimer::timeout, this, &TDVDRun::DVDPosTimerTimer);
    connect(&FTimer, &QTimer::timeout, this, &TDVDRun::TimerTimer);
    FSlot->SetIdlePriority(true);
    FSlot->SetProgressParser(DVDStepPercent);
    // A stopped step's file goes when the settings say so.
    FSlot->SetRemoveStoppedOutput([this] { return FSettings.DeleteUnfinished; });
    // The row text starts as "0" and not as a word because the position timer reads it back as a
    // number before raising it.
    connect(FSlot, &TJobSlot::stepStarted, this, [this](int job, int) {
        FStepProgress = 0;
        if (FRunning)
            SetRow(job, QStringLiteral("0"), rsRunning);
    });
    connect(FSlot, &TJobSlot::stepEnded, this, &TDVDRun::StepEnded);
    connect(FSlot, &TJobSlot::finished, this, &TDVDRun::SlotFinished);
    // The arg call belongs to the last literal alone, so a "%1" inside a job or step caption is
    // left as it is.
    connect(FSlot, &TJobSlot::stepRetried, this, [this](int job, int step, int seconds) {
        AddToLog(TLogs::MainLogId,
                 QStringLiteral("DVD job ") + FSlot->Jobs().at(job).Caption + QStringLiteral(": ") +
                     FSlot->Jobs().at(job).Steps.at(step).Caption +
                     QStringLiteral(" stalled after %1 s; it runs once more.").arg(seconds));
    });
    // A step that starts checks the space at once rather than on the next check.
    connect(FSlot, &TJobSlot::stepStarted, this, [this] {
        if (FRunning)
            FGuard.CheckDiskSpace();
    });
    // The guard decides when to pause or resume, and the slot carries it out on the running tool.
    FGuard.SetPauser([this](bool pause) { pause ? FSlot->Pause() : FSlot->Resume(); });
    FGuard.SetDiskNeed([this] { return DiskNeed(); });
    connect(&FGuard, &TRunGuard::pausedChanged, this, &TDVDRun::pausedChanged);
}

// Describes the space the current step needs, for the guard's disk check. Without a current step
// the result keeps its default values. The slot's job number can index FJobs because Start adds
// the jobs in list order.
TRunGuard::TDiskNeed TDVDRun::DiskNeed() const {
    TRunGuard::TDiskNeed need;
    const int job = FSlot->CurrentJob();
    const int step = FSlot->CurrentStep();
    if (job < 0 || step < 0 || job >= FJobs.size())
        return need;
    const TToolStep &current = FSlot->Jobs().at(job).Steps.at(step);
    need.Folder = QFileInfo(FJobs.at(job).OutputFile).absolutePath();
    // Each step that writes a file writes about the whole rip again (the encode, the
    // audio's re-encode, the MP4 mux); a pass that writes nothing needs nothing.
    if (current.Output.isEmpty())
        return need;
    need.ExpectedBytes = FJobs.at(job).ExpectedBytes;
    // The size is 0 while the tool has not created its file yet.
    need.WrittenBytes = QFileInfo(current.Output).size();
    return need;
}

TDVDRun::~TDVDRun() {
    // The slot is a child object, so it is deleted only after this object's own members are gone.
    // Without the disconnect, a signal sent during that deletion could run handlers on destroyed
    // members.
    FSlot->disconnect(this);
}

// Writes the log for each ended step first, then sorts the outcome into stopped, done or failed. A
// stopped step returns early, so it does not mark its job as failed.
void TDVDRun::StepEnded(int Job, int Step) {
    FStepProgress = 0;
    const TToolJob &job = FSlot->Jobs().at(Job);
    const TToolStep &step = job.Steps.at(Step);
    // The step's lines in the DVD log, each step's followed by a line of "=".
    const QStringList lines = FSlot->ConsoleLines();
    // The slot's lines pile up over the whole run, and FLoggedLines remembers how many are logged
    // already. After 120 logged lines and a new total of 200, only the last 80 are added.
    Services::logs().DVDLog << lines.mid(FLoggedLines);
    if (step.End == TJobEnd::NotStarted)
        Services::logs().DVDLog << step.Failure;
    Services::logs().DVDLog << QString(45, QLatin1Char('='));
    FLoggedLines = int(lines.size());
    if (step.End == TJobEnd::Stopped) {
        SetRow(Job, QStringLiteral("Stopped"), rsStopped);
        return;
    }
    // The ended step counts in the estimate at once; the next one starts at 0.
    if (FRunning)
        FGuard.SampleSlot(0, FSlot->StepsEnded(), 0);
    if (step.Done) {
        // This happens after every successful step, so the row of a job with three steps runs up
        // to 100 three times; the next stepStarted sets it back to "0".
        SetRow(Job, QStringLiteral("100"), rsDone);
        return;
    }
    if (Job < FJobFailed.size())
        FJobFailed[Job] = true;
    SetRow(Job, QStringLiteral("Failed"), rsFailed);
    // The exit status explains the failure only when the tool ended by itself with a status other
    // than 0. In the other cases, such as a status of 0 without the step being done, the slot's
    // own failure text is used.
    const QString why = step.End == TJobEnd::Exited && step.ExitStatus != 0
                            ? step.Caption + QStringLiteral(" ended with exit status ") +
                                  QString::number(step.ExitStatus)
                            : step.Caption + QStringLiteral(": ") + step.Failure;
    AddToLog(TLogs::MainLogId,
             QStringLiteral("DVD job ") + job.Caption + QStringLiteral(" failed: ") + why);
}

void TDVDRun::SlotFinished() {
    // A stopped run has ended already; a finished one ends now.
    if (FRunning && !FSlot->WasStopped())
        Complete();
}

// All changes of a row's text and state during a run pass through here, which is what keeps the
// failed mark in place. Only rsWaiting lifts that mark, and Start uses it to reset the rows for a
// new run.
void TDVDRun::SetRow(int Row, const QString &Progress, TRowState State) {
    if (Row < 0 || Row >= FRows.size())
        return; // a row that cannot be reached shows nothing
    // A failed job keeps its mark until the run ends.
    if (FRows[Row].State == rsFailed && State != rsWaiting && State != rsFailed)
        return;
    FRows[Row].Progress = Progress;
    FRows[Row].State = State;
    emit rowChanged(Row);
}

bool TDVDRun::AddJob(ConversionOptions &Options, const TDVDChoices &Choices, QString *Message,
                     TAnswer SinglePassAnswer) {
    // A refusal because of a running list leaves Message untouched.
    if (FRunning)
        return false;
    if (!CheckDVDJob(Options, Choices, Message, SinglePassAnswer))
        return false;
    return AddCheckedJob(Options, Choices, Message);
}

void TDVDRun::AddJob(ConversionOptions &Options, const TDVDChoices &Choices,
                     std::function<void(bool)> Done) {
    if (FRunning) {
        if (Done)
            Done(false);
        return;
    }
    // The callback holds the address of Options, so the caller must keep that object alive until
    // Done is called. Choices and Done are copied.
    ConversionOptions *options = &Options;
    CheckDVDJob(Options, Choices, this, [this, options, Choices, Done](bool ok, const QString &) {
        // The list may have started running while the question was open.
        const bool added = ok && !FRunning && AddCheckedJob(*options, Choices, nullptr);
        if (Done)
            Done(added);
    });
}

bool TDVDRun::AddCheckedJob(const ConversionOptions &Options, const TDVDChoices &Choices,
                            QString *) {
    const TDVDJob job =
        BuildDVDJob(Options, Choices, FEnvironment, FReservation, int(FJobs.size()));
    // The names are reserved before another job can be built, because BuildDVDJob is given the
    // same reservation and must see what earlier jobs claimed.
    for (const QString &name : job.Reserved)
        FReservation.ReserveExact(name);
    for (const QString &line : job.Job.LogLines)
        AddToLog(TLogs::MainLogId, line);
    for (const QString &line : job.CommandLogLines)
        AddToLog(TLogs::DVDCMDLogId, line);
    FJobs << job;
    FRows << TRow{job.Job.Caption, QStringLiteral("Waiting"), rsWaiting};
    emit rowsChanged();
    return true;
}

// Takes a job whose steps exist already, so nothing is checked, reserved or logged here. Its Item
// is overwritten with the row it gets in this list.
void TDVDRun::AddBuiltJob(TDVDJob Job) {
    if (FRunning)
        return;
    Job.Job.Item = int(FJobs.size());
    FRows << TRow{Job.Job.Caption, QStringLiteral("Waiting"), rsWaiting};
    FJobs << Job;
    emit rowsChanged();
}

void TDVDRun::RemoveJobs(QList<int> Rows) {
    if (FRunning)
        return;
    // The highest row goes first, so a removal does not shift the rows still to be removed. For
    // rows 1 and 3, removing 1 first would turn 3 into the job that was at 4. Each row should be
    // listed once.
    std::sort(Rows.begin(), Rows.end(), std::greater<int>());
    for (int row : Rows) {
        if (row < 0 || row >= FJobs.size())
            continue;
        // Releasing the names lets a later job use them again.
        for (const QString &name : FJobs.at(row).Reserved)
            FReservation.Release(name);
        FJobs.removeAt(row);
        FRows.removeAt(row);
    }
    // Later jobs moved up: their steps point at their new rows.
    for (int i = 0; i < FJobs.size(); ++i)
        FJobs[i].Job.Item = i;
    emit rowsChanged();
}

void TDVDRun::ClearJobsAsk() {
    if (FRunning)
        return;
    Services::ui().ask(this, QStringLiteral("Remove All"),
                       QStringLiteral("Remove all from batch DVD rip list?"), TButtons::YesNo,
                       TMsgKind::Question, [this](TAnswer answer) {
                           // ClearJobs tests FRunning again, since a run may have started before
                           // the answer came.
                           if (answer == TAnswer::Yes)
                               ClearJobs();
                       });
}

void TDVDRun::ClearJobs() {
    if (FRunning)
        return;
    FJobs.clear();
    FRows.clear();
    FReservation.Clear();
    emit rowsChanged();
}

// Prepares all run state before the first tool starts. It returns true once the run has begun,
// even if the slot could start nothing and Complete has ended the run before the return.
bool TDVDRun::Start() {
    if (FRunning)
        return false;
    if (FJobs.isEmpty()) {
        Services::ui().showMessage(QStringLiteral("Error"),
                                   QStringLiteral("Please create DVD jobs first."),
                                   TMsgKind::Error);
        return false;
    }
    // The stopped tool of the last run may still be ending.
    if (FSlot->IsRunning())
        return false;
    // The settings are read once here and hold for the whole run; a change made meanwhile counts
    // from the next start. Without a provider the default values apply.
    FSettings = FSettingsProvider ? FSettingsProvider() : TDVDRunSettings();
    FSlot->Clear();
    FLoggedLines = 0;
    FTimePassed = 0;
    FFilesToCheck.clear();
    FFailed.clear();
    // Failures are kept apart from the row states, with one flag per job, so that the end of the
    // run can count them.
    FJobFailed = QList<bool>(FJobs.size(), false);
    for (int i = 0; i < FJobs.size(); ++i) {
        TToolJob job = FJobs.at(i).Job;
        job.Item = i;
        FSlot->AddJob(job);
        FFilesToCheck << job.FilesToCheck;
    }
    for (int i = 0; i < FRows.size(); ++i)
        SetRow(i, QStringLiteral("Waiting..."), rsWaiting);
    FStepProgress = 0;
    FTotalProgress = 0;
    FInfoText.clear();
    FConsoleText.clear();
    AddToLog(TLogs::DVDCMDLogId, QString());
    AddToLog(TLogs::MainLogId, QStringLiteral("Starting to rip DVDs."));
    // Must be set before the slot starts, because the stepStarted handlers do nothing while it is
    // false.
    FRunning = true;
    FNoticeText.clear();
    // A tool that shows no progress for this long is ended and its step run once more.
    FSlot->Watchdog().SetDefaultLimit(FSettings.StallSeconds);
    FGuard.SetOptions(FSettings.Guard);
    FGuard.Begin(QStringLiteral("Ripping %1 DVD jobs").arg(FJobs.size()));
    emit runStarted();
    FPosTimer.start();
    FTimer.start();
    if (!FSlot->Start())
        Complete(); // nothing could run; the end reports it
    return true;
}

void TDVDRun::Pause() {
    // Only a pause by the user blocks this one; a pause the guard made for another reason can
    // still be joined by the user's.
    if (!FRunning || FGuard.IsPausedByUser())
        return;
    FGuard.Pause();
    AddToLog(TLogs::MainLogId, QStringLiteral("DVD ripping paused by user."));
    emit pausedChanged(true, QString());
    emit progressChanged();
}

void TDVDRun::Resume() {
    if (!FRunning || !FGuard.IsPausedByUser())
        return;
    FGuard.Resume();
    AddToLog(TLogs::MainLogId, QStringLiteral("DVD ripping resumed by user."));
    // The guard may still hold the run for a reason of its own, so its actual state is sent and
    // not simply false.
    emit pausedChanged(FGuard.IsPaused(), QString());
    emit progressChanged();
}

QString TDVDRun::EstimateText() const {
    return FGuard.EstimateText(FSlot->StepsEnded(), FSlot->StepCount());
}

QString TDVDRun::TimeLeftText() const {
    return FGuard.TimeLeftText(FSlot->StepsEnded(), FSlot->StepCount());
}

void TDVDRun::SampleSlot() {
    // Each step counts as one job of the estimate, as it counts in the total bar.
    FGuard.SampleSlot(0, FSlot->IsRunning() ? FSlot->StepsEnded() : -1, FSlot->Percent());
}

void TDVDRun::EndGuard(TRunOutcome::TStatus status) {
    TRunOutcome outcome;
    outcome.Kind = QStringLiteral("dvd");
    outcome.Total = int(FJobs.size());
    // A missing output the quiet check found counts too.
    outcome.Failed = std::max(int(std::count(FJobFailed.begin(), FJobFailed.end(), true)),
                              status == TRunOutcome::Stopped ? 0 : int(FFailed.size()));
    outcome.Failed = std::min(outcome.Failed, outcome.Total);
    outcome.Done = status == TRunOutcome::Stopped ? 0 : outcome.Total - outcome.Failed;
    // The remainder cannot be used here, since jobs that were never reached are neither done nor
    // failed. With 5 jobs, 2 done and 1 failed at the stop, Done is 2 and Failed is 1.
    if (status == TRunOutcome::Stopped) {
        // Jobs that were done before the stop count as done.
        for (int i = 0; i < FRows.size(); ++i)
            if (FRows.at(i).State == rsDone && !FJobFailed.value(i))
                ++outcome.Done;
    }
    outcome.OutputFolder = FSettings.UseSourceFolder ? QString() : FSettings.OutputFolder;
    outcome.Status = status;
    FGuard.End(outcome, FSettings.Title, FNoticeText);
}

void TDVDRun::DVDPosTimerTimer() {
    if (!FRunning || !FSlot->IsRunning())
        return;
    // A step that started during a pause is held too.
    if (FGuard.IsPaused())
        FSlot->Pause();
    SampleSlot();
    const int job = FSlot->CurrentJob();
    const int stepIndex = FSlot->CurrentStep();
    if (job < 0 || stepIndex < 0)
        return;
    FConsoleText = FSlot->LastLine().trimmed();
    // The step and total percentages only rise here, so a lower reading does not move the bars
    // back. The step value returns to 0 when a step starts or ends.
    if (FSlot->Percent() > FStepProgress)
        FStepProgress = FSlot->Percent();
    FInfoText = FSlot->Jobs().at(job).Steps.at(stepIndex).Caption + QStringLiteral(" [") +
                IntegerToTime(FTimePassed) + QStringLiteral("]");
    const int total =
        OverallProgress::Percent(FSlot->StepsEnded(), {FStepProgress}, FSlot->StepCount());
    if (total > FTotalProgress)
        FTotalProgress = total;
    if (job < FRows.size() && FRows[job].State == rsRunning) {
        bool ok = false;
        const int shown = FRows[job].Progress.toInt(&ok);
        // A row text that is no number is left alone, and the row is redrawn only when the value
        // has grown.
        if (ok && shown < FStepProgress)
            SetRow(job, QString::number(FStepProgress), rsRunning);
    }
    emit progressChanged();
}

// Ends a run that was not stopped, including one with failed jobs. FRunning is cleared before the
// signals go out, so their receivers find the run over. The outputs are checked before EndGuard,
// which needs the results for its counts.
void TDVDRun::Complete() {
    FPosTimer.stop();
    FTimer.stop();
    FRunning = false;
    FStepProgress = 0;
    FTotalProgress = 100;
    FInfoText.clear();
    FConsoleText.clear();
    emit progressChanged();
    emit runEnded();
    const QString sound = FSettings.InstallDir + QStringLiteral("/done.wav");
    if (FSettings.PlaySound && QFileInfo::exists(sound))
        Services::desktop().playSound(sound);
    AddToLog(TLogs::MainLogId,
             QStringLiteral("Ripping took ") + IntegerToTime(FTimePassed) + QLatin1Char('.'));
    AddToLog(TLogs::MainLogId, QString());

    const TAfterRunAction action = AfterRunActionFromIndex(FPostEncode);
    const TAfterRunTarget target{FSettings.OutputFolder, FSettings.UseSourceFolder};
    if (!AfterRunReports(action)) {
        // The program or the session goes away: the outputs are checked quietly.
        emit saveChoicesRequested();
        // Unlike OutputReport, this check fills only FFailed and leaves rows and job flags as they
        // are; EndGuard therefore looks at both.
        CheckOutputFiles(FFilesToCheck, FFailed);
        EndGuard(FFailed.isEmpty() && !FJobFailed.contains(true) ? TRunOutcome::AllDone
                                                                 : TRunOutcome::SomeFailed);
        // Sent before the action, which may close the program. The reporting path below can send
        // it last.
        emit completed(FFailed.isEmpty() && !FJobFailed.contains(true));
        RunAfterRunAction(action, target, [this] { emit closeRequested(); });
        return;
    }
    // Must run before EndGuard, as it sets the job flags and the notice text that EndGuard passes
    // on.
    OutputReport();
    emit saveChoicesRequested();
    EndGuard(FFailed.isEmpty() && !FJobFailed.contains(true) ? TRunOutcome::AllDone
                                                             : TRunOutcome::SomeFailed);
    RunAfterRunAction(action, target, {});
    emit completed(FFailed.isEmpty() && !FJobFailed.contains(true));
}

void TDVDRun::OutputReport() {
    FFailed.clear();
    const QString title = FSettings.Title;
    const bool missing = CheckOutputFiles(FFilesToCheck, FFailed);
    // A job whose output is missing or empty is failed, whatever its tools said.
    for (int i = 0; i < FJobs.size(); ++i)
        for (const QString &file : FJobs.at(i).Job.FilesToCheck)
            if (FFailed.contains(file) && FRows.at(i).State != rsFailed) {
                // The flag and the row are set together, so the counts agree with what the list
                // shows. A second missing file of the same job finds the row failed already and
                // changes nothing.
                FJobFailed[i] = true;
                SetRow(i, QStringLiteral("Failed"), rsFailed);
            }
    // The notice goes once, with the run's counts, when the run ends.
    if (missing || FJobFailed.contains(true)) {
        FNoticeText = title + QStringLiteral(" failed to rip DVD. Please check logs.");
    } else {
        AddToLog(TLogs::MainLogId, title + QStringLiteral(" could locate all output files."));
        FNoticeText = title + QStringLiteral(" finished ripping DVD.");
    }
    emit restoreFromTrayRequested();
}

void TDVDRun::StopBtnClick() {
    Services::ui().ask(this, QStringLiteral("Stop"),
                       QStringLiteral("Do you want to stop DVD ripping?"), TButtons::YesNo,
                       TMsgKind::Question, [this](TAnswer answer) {
                           // The run may have ended while the question was open.
                           if (answer == TAnswer::Yes && FRunning && FSlot->IsRunning())
                               StopRun();
                       });
}

void TDVDRun::StopRun() {
    if (!FRunning)
        return;
    // The tool gets its grace period; its row shows "Stopped" once it has ended, its
    // file and the job's temporary files are gone by then.
    FSlot->Stop();
    // From here on the run counts as over, although the tool may still be ending. Start refuses a
    // new run until the slot is idle, and the slot's later end signal does not lead to Complete.
    FPosTimer.stop();
    FTimer.stop();
    FRunning = false;
    FNoticeText.clear();
    // The counts are taken from the rows as they stand now; a job whose tool is still ending
    // counts as neither done nor failed.
    EndGuard(TRunOutcome::Stopped);
    FStepProgress = 0;
    // A stopped run falls back to 0, while Complete leaves the total at 100.
    FTotalProgress = 0;
    FInfoText.clear();
    FConsoleText.clear();
    AddToLog(TLogs::MainLogId, QStringLiteral("DVD ripping stopped by user."));
    emit progressChanged();
    emit runEnded();
    emit stopped();
}
