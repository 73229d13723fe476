#include "conversionrun.h"

#include "diskguard.h"
#include "overallprogress.h"

#include "myprocess.h"
#include "outputcheck.h"
#include "progresslist.h"
#include "scriptexport.h"

#include "app/desktop.h"
#include "app/services.h"
#include "app/userinterface.h"
#include "logs/logs.h"
#include "media/timetext.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <memory>

TConversionRun::TConversionRun(TConversionHost &host,
                               const std::array<TMyProcess *, SlotCount> &encoders,
                               TProgressList &progressList, QObject *parent)
    : QObject(parent), FHost(host), FEncoders(encoders), FProgressList(progressList) {
    FPositionTimer.setInterval(500);
    FTimer.setInterval(1000);
    connect(&FPositionTimer, &QTimer::timeout, this, &TConversionRun::PositionTimerTimer);
    connect(&FTimer, &QTimer::timeout, this, &TConversionRun::TimerTimer);
    FGuard.SetPauser([this](bool pause) {
        for (int i = 0; i < FSlotsUsed; ++i)
            pause ? FEncoders[i]->Pause() : FEncoders[i]->Resume();
    });
    FGuard.SetDiskNeed([this] {
        TRunGuard::TDiskNeed need;
        if (FHost.UseSourceFolder())
            return need;
        need.Folder = FHost.OutputFolder();
        // What the running jobs will still write: their size from the bitrate.
        for (int i = 0; i < FSlotsUsed; ++i) {
            const TMyProcess *slot = FEncoders[i];
            if (slot->EncoderStatus() != TEncoderStatus::esEncoding ||
                slot->FilesDone() >= slot->CommandCount())
                continue;
            const TEncodeJob job = slot->EncodeJobs().at(slot->FilesDone());
            need.ExpectedBytes +=
                TDiskGuard::ExpectedBytes(0, FHost.ExpectedKbps(), job.SourceDuration);
            need.WrittenBytes += QFileInfo(job.EncodingOutputFilePath).size();
        }
        return need;
    });
    connect(&FGuard, &TRunGuard::pausedChanged, this, &TConversionRun::pausedChanged);
    for (TMyProcess *slot : FEncoders) {
        slot->SetProgressList(&FProgressList);
        slot->SetDeleteUnfinishedQuery([this] { return FHost.DeleteUnfinished(); });
        // The bar follows the slots once they have moved on (a failed job also
        // passes over the rest of its item).
        connect(slot, &TMyProcess::processEnded, this, &TConversionRun::UpdateProgress);
        connect(slot, &TMyProcess::processEnded, this, [this, slot] {
            if (!FRunning || FCompleting)
                return;
            if (slot->EncoderStatus() == TEncoderStatus::esDone)
                StealWork(slot);
            // Completion is noticed at once instead of on the next tick.
            if (FPositionTimer.isActive())
                QMetaObject::invokeMethod(this, &TConversionRun::PositionTimerTimer,
                                          Qt::QueuedConnection);
        });
    }
}

TConversionRun::~TConversionRun() {
    for (TMyProcess *slot : FEncoders)
        if (slot)
            slot->disconnect(this);
}

bool TConversionRun::AnyProcessRunning() const {
    for (const TMyProcess *slot : FEncoders)
        if (slot->ProcessID() != 0)
            return true;
    return false;
}

QString TConversionRun::ProgressText() const {
    return QString::number(FPosition) + QLatin1Char('/') + QString::number(FConverterTotalCMDCount);
}

bool TConversionRun::StartWhileAdding(int expectedItems) {
    if (FRunning || FAsking || FStartPending)
        return false;
    FTakingItems = true;
    FExpectedItems = expectedItems;
    if (Start())
        return true;
    FTakingItems = false;
    return false;
}

void TConversionRun::TakeNewItems() {
    if (!FRunning || !FTakingItems || FCompleting)
        return;
    const int before = int(FHost.AssemblyErrors().size());
    FHost.FreezeNewItems();
    const int items = FHost.ItemCount();
    for (int i = FItemsTaken; i < items; ++i)
        AssignItem(i);
    FItemsTaken = std::max(FItemsTaken, items);
    // An item the chosen options cannot convert fails on its own: the run is under way.
    FRefusedLate += int(FHost.AssemblyErrors().size()) - before;
    int total = 0;
    for (TMyProcess *slot : FEncoders)
        total += slot->CommandCount();
    FConverterTotalCMDCount = total;
    for (int i = 0; i < FSlotsUsed; ++i)
        StartSlot(i);
    emit progressChanged(FPosition, FConverterTotalCMDCount);
    emit overallChanged(OverallPerMille());
}

void TConversionRun::EndAdding() {
    if (!FTakingItems)
        return;
    TakeNewItems();
    FTakingItems = false;
    if (!FRunning)
        return;
    if (FHost.ExportScript())
        WriteScript();
    emit allItemsTaken();
    // Everything may be done already.
    QMetaObject::invokeMethod(this, &TConversionRun::PositionTimerTimer, Qt::QueuedConnection);
}

void TConversionRun::AssignItem(int index) {
    const int slot = index % std::max(1, FSlotsUsed);
    const int before = FEncoders[slot]->CommandCount();
    FHost.CreateEncodeJobs(index, slot);
    FAssigned[slot] += FEncoders[slot]->EncodeJobs().mid(before);
}

void TConversionRun::StartSlot(int slot) {
    TMyProcess *encoder = FEncoders[slot];
    if (encoder->CommandCount() == 0)
        return;
    if (FSlotStarted[slot]) {
        encoder->ResumeIfIdle(); // new work for a slot that had finished its own
        return;
    }
    FSlotStarted[slot] = true;
    AddToLog(0, QStringLiteral("Starting process %1 with %2 command lines.")
                    .arg(slot)
                    .arg(encoder->CommandCount()));
    encoder->Start();
}

bool TConversionRun::Start() {
    if (FRunning || FAsking)
        return false;
    // Tools of a run stopped a moment ago get the time to end: a slot is reset only
    // when its last process has reported its end. The start is tried again shortly
    // (the event loop goes on meanwhile), and refused when they do not end in time.
    if (AnyProcessRunning()) {
        if (!FStartPending) {
            FStartPending = true;
            FStartDeadline.setRemainingTime(TMyProcess::StopGraceMs + 3000);
        }
        if (!FStartDeadline.hasExpired()) {
            QTimer::singleShot(50, this, [this] {
                if (FStartPending)
                    Start();
            });
            return true;
        }
        FStartPending = false;
        FTakingItems = false;
        Services::ui().showMessage(QStringLiteral("Error"),
                                   QStringLiteral("The previous conversion is still ending."),
                                   TMsgKind::Error);
        return false;
    }
    FStartPending = false;
    if (!FHost.ApplyRulesBeforeSourceCheck()) {
        FTakingItems = false;
        return false;
    }
    DropMissingSources();
    // Rules 12 and 13 may ask first; the start goes on with the answer.
    FAsking = true;
    auto outcome = std::make_shared<int>(-1); // -1 waiting for the answer
    FHost.ApplyRulesAfterSourceCheck(this, [this, outcome](bool go) {
        FAsking = false;
        *outcome = go && StartChecked() ? 1 : 0;
        if (*outcome == 0)
            FTakingItems = false;
    });
    return *outcome != 0;
}

void TConversionRun::DropMissingSources() {
    QDir().mkpath(FHost.ScriptFolder());
    for (int i = FHost.ItemCount() - 1; i >= 0; --i) {
        const QString path = FHost.ItemPath(i);
        if (!QFileInfo::exists(path)) {
            AddFileProblemToLog(TLogs::FileProblem::NotAdded, path,
                                QStringLiteral("Removing ") + path +
                                    QStringLiteral(" from list, because it does not exist."));
            FHost.RemoveItem(i);
        }
    }
}

bool TConversionRun::StartChecked() {
    QDir().mkpath(FHost.LogFolder());
    const QString outDir = FHost.OutputFolder();
    if (FHost.ItemCount() == 0 || outDir.isEmpty())
        return false;
    if (!QFileInfo(outDir).isDir() && !QDir().mkdir(outDir))
        Services::ui().showMessage(QStringLiteral("Error"),
                                   QStringLiteral("Can't create output folder!"), TMsgKind::Error);
    FHost.ApplyEncoderRule();

    // Items that join later are built while the adding window shows the adding.
    if (!FTakingItems)
        FHost.ShowAssemblyProgress(true);
    FPosition = 0;
    emit progressChanged(0, 0);
    emit overallChanged(0);
    emit trayIconVisibleChanged(false);
    FHost.DeleteTempFiles();
    FHost.TempFilesToDelete().clear();
    FProgressList.Clear();
    for (TMyProcess *slot : FEncoders)
        slot->ResetValues();
    FTimePassed = 0;
    FFailed.clear();
    FHost.FilesToCheck().clear();
    FStarted = QDateTime::currentDateTime();
    FPostEncode = FHost.PostEncodeChoice();

    const int items = FHost.ItemCount();
    const int planned = FTakingItems ? std::max(items, FExpectedItems) : items;
    int s = FHost.ProcessCount();
    if (s < 1 || s > SlotCount)
        s = 1;
    s = std::min(s, planned);
    if (QThread::idealThreadCount() < s)
        AddToLog(0, QStringLiteral(
                        "[Warning] Number of parallel processes is greater than CPU core count."));
    if (FHost.VideoCodecIsH264() && FHost.SingleProcessForX264())
        s = 1;
    FSlotsUsed = s;
    FHost.FreezeChoices();
    if (FTakingItems)
        FHost.SetPlannedItemCount(planned);
    // Every output and intermediate name of the run is taken once, when its job is built.
    FReservation.Clear();
    FHost.SetOutputReservation(&FReservation);

    // The assembly only builds command lines (no tool runs), so it goes in one
    // pass without turning the event loop.
    for (TEncodeJobList &assigned : FAssigned)
        assigned.clear();
    FSlotStarted.fill(false);
    FRefusedLate = 0;
    for (int i = 0; i < items; ++i)
        AssignItem(i);
    FItemsTaken = items;
    // An item the tools cannot convert with these choices refuses the whole run
    // before anything starts, rather than leaving a gap the user finds later.
    const QStringList refused = FHost.AssemblyErrors();
    if (!refused.isEmpty()) {
        for (TMyProcess *slot : FEncoders)
            slot->ResetValues();
        FHost.FilesToCheck().clear();
        if (!FTakingItems)
            FHost.ShowAssemblyProgress(false);
        QStringList shown = refused.mid(0, 10);
        if (refused.size() > shown.size())
            shown.append(QStringLiteral("... and %1 more.").arg(refused.size() - shown.size()));
        Services::ui().showMessage(
            QStringLiteral("Error"),
            QStringLiteral("Nothing was started, because these files cannot be converted with the "
                           "chosen options:\n") +
                shown.join(QLatin1Char('\n')),
            TMsgKind::Error);
        return false;
    }
    FConverterTotalCMDCount = 0;
    for (TMyProcess *slot : FEncoders)
        FConverterTotalCMDCount += slot->CommandCount();
    FSummary = FHost.RunSummary();
    emit summaryChanged();

    FRunning = true;
    FCompleting = false;
    FFailedItems = 0;
    FNoticeText.clear();
    TRunGuard::TOptions guardOptions;
    guardOptions.HoldOffSleep = FHost.HoldOffSleep();
    guardOptions.CheckDiskSpace = FHost.CheckDiskSpace();
    guardOptions.FinishCommand = FHost.FinishCommand();
    FGuard.SetOptions(guardOptions);
    FGuard.Begin(QStringLiteral("Converting %1 files").arg(items));
    if (FConverterTotalCMDCount > 0) {
        if (!Services::logs().MainLog.isEmpty())
            AddToLog(0, QString());
        for (int i = 0; i < SlotCount; ++i)
            StartSlot(i);
        emit trayIconVisibleChanged(true);
    }
    // A run that takes items while they are added writes its script once it has them all.
    if (FHost.ExportScript() && !FTakingItems)
        WriteScript();

    if (!FTakingItems)
        FHost.ShowAssemblyProgress(false);
    FPositionTimer.start();
    FTimer.start();
    emit runStarted();
    emit progressChanged(FPosition, FConverterTotalCMDCount);
    emit overallChanged(OverallPerMille());
    emit timeChanged(IntegerToTime(FTimePassed));
    return true;
}

void TConversionRun::WriteScript() {
    // The jobs as they were given to the slots: work one slot takes from another
    // later does not change the script.
    QList<TEncodeJobList> jobs;
    for (const TEncodeJobList &assigned : FAssigned)
        jobs.append(assigned);
    FScriptPath = ScriptFileName(FHost.ScriptFolder(), FHost.EncoderIsMencoder(), FStarted);
    QString error;
    if (!WriteScriptFile(FScriptPath, ScriptLines(jobs), &error)) {
        AddToLog(0, QStringLiteral("Unable to write script file ") + FScriptPath +
                        QStringLiteral(": ") + error);
        FScriptPath.clear();
    }
}

void TConversionRun::UpdateProgress() {
    if (!FRunning)
        return;
    int finished = 0;
    for (TMyProcess *slot : FEncoders)
        if (slot->CommandCount() > 0)
            finished += slot->FilesDone();
    if (finished == FPosition)
        return;
    FPosition = finished;
    SampleSlots(); // the ended job counts in the estimate at once
    emit progressChanged(FPosition, FConverterTotalCMDCount);
    emit overallChanged(OverallPerMille());
}

void TConversionRun::StealWork(TMyProcess *thief) {
    // Only the slots of this run take part; the one with the most items waiting
    // gives its last one.
    const int thiefIndex =
        static_cast<int>(std::find(FEncoders.begin(), FEncoders.end(), thief) - FEncoders.begin());
    if (thiefIndex >= FSlotsUsed)
        return;
    int victim = -1;
    int most = 0;
    for (int i = 0; i < FSlotsUsed; ++i) {
        if (i == thiefIndex || FEncoders[i]->StoppedByUser())
            continue;
        const int waiting = FEncoders[i]->WaitingItems();
        if (waiting > most) {
            most = waiting;
            victim = i;
        }
    }
    if (victim < 0)
        return;
    const TEncodeJobList jobs = FEncoders[victim]->TakeLastWaitingItem();
    if (jobs.isEmpty())
        return;
    AddToLog(0, QStringLiteral("Process %1 takes %2 from process %3.")
                    .arg(thiefIndex)
                    .arg(QFileInfo(jobs.first().SourceFileName).fileName())
                    .arg(victim));
    thief->AddItemJobs(jobs);
}

QStringList TConversionRun::FailedSources() const {
    QStringList sources;
    QList<int> items;
    for (const TMyProcess *slot : FEncoders)
        for (const TEncodeJob &job : slot->EncodeJobs())
            if (JobFailed(job) && !items.contains(job.FileListIndex)) {
                items.append(job.FileListIndex);
                sources.append(job.SourceFileName);
            }
    return sources;
}

bool TConversionRun::JobFailed(const TEncodeJob &job) {
    return (job.End == TJobEnd::Exited && !job.Done) || job.End == TJobEnd::Killed ||
           job.End == TJobEnd::NotStarted;
}

int TConversionRun::CountFailures() {
    // Items whose jobs failed, and expected files of other items that are missing or
    // empty; a failed item's missing result is not counted twice.
    QList<int> items;
    QSet<QString> failedPaths;
    for (const TMyProcess *slot : FEncoders)
        for (const TEncodeJob &job : slot->EncodeJobs())
            if (JobFailed(job) && !items.contains(job.FileListIndex))
                items.append(job.FileListIndex);
    for (const TMyProcess *slot : FEncoders)
        for (const TEncodeJob &job : slot->EncodeJobs())
            if (items.contains(job.FileListIndex))
                for (const QString &path :
                     {job.FinalFilePath, job.EncodingOutputFilePath, job.CheckFilePath})
                    if (!path.isEmpty())
                        failedPaths.insert(QDir::cleanPath(path));
    int count = static_cast<int>(items.size()) + FRefusedLate;
    for (const QString &path : FFailed)
        if (!failedPaths.contains(QDir::cleanPath(path)))
            ++count;
    FFailedItems = count;
    return count;
}

void TConversionRun::Pause() {
    if (!FRunning || FGuard.IsPausedByUser())
        return;
    FGuard.Pause();
    AddToLog(0, QStringLiteral("Encoding paused by user."));
    emit pausedChanged(true, QString());
}

void TConversionRun::Resume() {
    if (!FRunning || !FGuard.IsPausedByUser())
        return;
    FGuard.Resume();
    AddToLog(0, QStringLiteral("Encoding resumed by user."));
    emit pausedChanged(FGuard.IsPaused(), QString());
}

QString TConversionRun::EstimateText() const {
    return FGuard.EstimateText(FPosition, FConverterTotalCMDCount);
}

void TConversionRun::SampleSlots() {
    for (int i = 0; i < FSlotsUsed; ++i) {
        const TMyProcess *slot = FEncoders[i];
        const bool running = slot->EncoderStatus() == TEncoderStatus::esEncoding &&
                             slot->FilesDone() < slot->CommandCount();
        FGuard.SampleSlot(i, running ? slot->FilesDone() : -1, slot->GetCurrentPercent());
    }
}

void TConversionRun::EndGuard(TRunOutcome::TStatus status) {
    TRunOutcome outcome;
    outcome.Kind = QStringLiteral("conversion");
    outcome.Total = std::max(FItemsTaken, FFailedItems);
    outcome.Failed = FFailedItems;
    outcome.Done = outcome.Total - outcome.Failed;
    outcome.OutputFolder = FHost.UseSourceFolder() ? QString() : FHost.OutputFolder();
    outcome.Status = status;
    FGuard.End(outcome, FHost.Title(), FNoticeText);
}

void TConversionRun::TimerTimer() {
    // The run's time leaves pauses out.
    if (FGuard.IsPaused())
        return;
    ++FTimePassed;
    if (FPositionTimer.isActive())
        emit timeChanged(IntegerToTime(FTimePassed));
}

void TConversionRun::PositionTimerTimer() {
    if (!FRunning || FCompleting || !FPositionTimer.isActive())
        return;
    int finished = 0;
    for (TMyProcess *slot : FEncoders)
        if (slot->CommandCount() > 0)
            finished += slot->FilesDone();
    if (finished == FConverterTotalCMDCount && !FTakingItems) {
        Complete();
        return;
    }
    // A job that started during a pause is held too.
    if (FGuard.IsPaused())
        for (int i = 0; i < FSlotsUsed; ++i)
            FEncoders[i]->Pause();
    SampleSlots();
    emit estimateChanged(EstimateText());
    // The total moves within a job too: each running job counts by its percentage.
    emit overallChanged(OverallPerMille());
    if (FConverterTotalCMDCount > 0)
        emit trayHintChanged(QString::number(OverallPercent()) + QLatin1Char('%'));
}

QList<int> TConversionRun::RunningPercents() const {
    QList<int> percents;
    for (const TMyProcess *slot : FEncoders)
        if (slot->CommandCount() > 0 && slot->FilesDone() < slot->CommandCount() &&
            slot->EncoderStatus() == TEncoderStatus::esEncoding)
            percents << slot->GetCurrentPercent();
    return percents;
}

int TConversionRun::OverallPercent() const {
    return OverallProgress::Percent(FPosition, RunningPercents(), FConverterTotalCMDCount);
}

int TConversionRun::OverallPerMille() const {
    return OverallProgress::PerMille(FPosition, RunningPercents(), FConverterTotalCMDCount);
}

void TConversionRun::Complete() {
    FCompleting = true;
    FHost.SetPostEncodeChoice(FPostEncode);
    FRunning = false;
    emit runEnded();
    FHost.DeleteTempFiles();
    if (FHost.CopyDate())
        CopySourceDates();
    FPositionTimer.stop();
    FTimer.stop();
    const QString sound = FHost.InstallDir() + QStringLiteral("/done.wav");
    if (FHost.PlaySound() && QFileInfo::exists(sound))
        Services::desktop().playSound(sound);
    AddToLog(0, QStringLiteral("Encoding took ") + IntegerToTime(FTimePassed) + QLatin1Char('.'));
    AddToLog(0, QString());

    bool allFound = true;
    switch (FPostEncode) {
    case PeClose:
        FHost.SaveChoices();
        CheckOutputFiles(FHost.FilesToCheck(), FFailed, false);
        allFound = CountFailures() == 0;
        EndGuard(allFound ? TRunOutcome::AllDone : TRunOutcome::SomeFailed);
        emit completed(allFound);
        FHost.CloseApplication();
        return;
    case PeOpenFolder: {
        FHost.SaveChoices();
        OutputReport();
        allFound = FFailedItems == 0;
        if (!FHost.UseSourceFolder()) {
            const QString dir = FHost.OutputFolder();
            if (QFileInfo(dir).isDir())
                Services::desktop().openUrl(dir);
            else
                Services::ui().showMessage(
                    QStringLiteral("Error"),
                    QStringLiteral("Cannot open output folder because it does not exist!"),
                    TMsgKind::Error);
        }
        break;
    }
    case PeShutdown:
    case PeLogOff:
    case PeRestart:
        FHost.SaveChoices();
        CheckOutputFiles(FHost.FilesToCheck(), FFailed, false);
        allFound = CountFailures() == 0;
        EndGuard(allFound ? TRunOutcome::AllDone : TRunOutcome::SomeFailed);
        emit completed(allFound);
        RequestSystemExit(FPostEncode);
        return;
    default:
        OutputReport();
        allFound = FFailedItems == 0;
        FHost.SaveChoices();
        break;
    }
    EndGuard(allFound ? TRunOutcome::AllDone : TRunOutcome::SomeFailed);
    emit completed(allFound);
}

void TConversionRun::OutputReport() {
    FFailed.clear();
    const QString title = FHost.Title();
    CheckOutputFiles(FHost.FilesToCheck(), FFailed);
    if (CountFailures() > 0) {
        const QString text = title + QStringLiteral(" failed to convert ") +
                             QString::number(FFailedItems) + QStringLiteral(" files.");
        AddToLog(0, text);
        emit trayIconVisibleChanged(true);
        // Sent once, with the run's counts, when the run ends.
        FNoticeText = text + QStringLiteral(" Please check logs.");
    } else {
        AddToLog(0, title + QStringLiteral(" could locate all output files."));
        emit trayIconVisibleChanged(true);
        FNoticeText = title + QStringLiteral(" finished converting your files.");
    }
    emit restoreFromTrayRequested();
    emit trayHintChanged(QString());
}

void TConversionRun::CopySourceDates() {
    for (TMyProcess *slot : FEncoders) {
        for (const TEncodeJob &job : slot->EncodeJobs()) {
            const QString path = job.EncodingOutputFilePath;
            if (path.isEmpty() || !QFileInfo(path).isFile())
                continue;
            const auto dates = FHost.ItemDates(job.FileListIndex);
            QFile file(path);
            if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
                continue;
            bool ok = true;
            // Linux keeps no settable creation time: the access time stands in for it.
            if (dates.first.isValid())
                ok = file.setFileTime(dates.first.toUTC(), QFileDevice::FileAccessTime) && ok;
            if (dates.second.isValid())
                ok =
                    file.setFileTime(dates.second.toUTC(), QFileDevice::FileModificationTime) && ok;
            if (!ok)
                AddToLog(0, QStringLiteral("Unable to copy date info to ") + path +
                                QStringLiteral(": ") + file.errorString());
        }
    }
}

void TConversionRun::RequestSystemExit(int postEncode) {
    // The labels decide: "Log Off" logs off and "Restart" restarts.
    switch (postEncode) {
    case PeShutdown:
        Services::desktop().requestSystemExit(TSystemExit::Shutdown);
        break;
    case PeLogOff:
        Services::desktop().requestSystemExit(TSystemExit::LogOff);
        break;
    case PeRestart:
        Services::desktop().requestSystemExit(TSystemExit::Restart);
        break;
    default:
        break;
    }
}

void TConversionRun::StopBtnClick() {
    Services::ui().ask(this, QStringLiteral("Confirm"), QStringLiteral("Stop encoding process?"),
                       TButtons::YesNo, TMsgKind::Question, [this](TAnswer answer) {
                           if (answer == TAnswer::Yes)
                               StopRun();
                       });
}

void TConversionRun::StopRun() {
    if (!FRunning)
        return;
    if (FTakingItems) {
        FTakingItems = false;
        if (FHost.ExportScript())
            WriteScript(); // the jobs of the items taken so far
    }
    FPositionTimer.stop();
    for (TMyProcess *slot : FEncoders)
        if (slot->ProcessID() != 0)
            slot->Stop();
    FHost.DeleteTempFiles();
    FRunning = false;
    FNoticeText.clear();
    CountFailures();
    EndGuard(TRunOutcome::Stopped);
    emit runEnded();
    AddToLog(0, QStringLiteral("Encoding stopped by user."));
    AddToLog(0, QString());
    emit trayHintChanged(QString());
    emit trayIconVisibleChanged(false);
    FTimer.stop();
    emit stopped();
}
