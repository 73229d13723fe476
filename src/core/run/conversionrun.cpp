/*
 * Drives a conversion run from start to end: it turns the host's media list into jobs, spreads
 * them over a fixed array of slots, follows their progress and reports the outcome. A start passes
 * through Start, the host's rules, StartChecked and possibly a check of the remote hosts, so true
 * from Start can mean that the start is still waiting. During a run the slots' signals update the
 * position and move waiting jobs to idle slots, while a timer compares ended steps with the total
 * and calls Complete. Items still being added join through TakeNewItems, and EndAdding has to
 * follow before the run can complete by itself. FRunning, FCompleting, FTakingItems and FAsking
 * decide which calls take effect, so the order in which they are set matters.
 */
#include "conversionrun.h"

#include "diskguard.h"
#include "encode/processtype.h"
#include "overallprogress.h"

#include "afterrun.h"
#include "encoderrows.h"
#include "jobslot.h"
#include "outputcheck.h"
#include "parallelexport.h"
#include "progresslist.h"
#include "remoteslots.h"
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

// Wires up all SlotCount slots once, although a run may use fewer; handlers that concern only the
// current run limit themselves to FSlotsUsed.
TConversionRun::TConversionRun(TConversionHost &host,
                               const std::array<TJobSlot *, SlotCount> &encoders,
                               TProgressList &progressList, QObject *parent)
    : QObject(parent), FHost(host), FEncoders(encoders), FProgressList(progressList) {
    // The position is polled twice a second, whereas FTimer has to stay at 1000 ms because
    // TimerTimer counts its ticks as seconds.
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
        // With outputs written next to their sources there is no single folder to measure, so an
        // empty need is returned.
        if (FHost.UseSourceFolder())
            return need;
        need.Folder = FHost.OutputFolder();
        // What the running steps will still write: their size from the bitrate.
        for (int i = 0; i < FSlotsUsed; ++i) {
            const TJobSlot *slot = FEncoders[i];
            // A slot can be between steps; a negative job or step index must not reach the at()
            // calls below.
            if (!slot->IsRunning() || slot->CurrentJob() < 0 || slot->CurrentStep() < 0)
                continue;
            const TToolStep &step =
                slot->Jobs().at(slot->CurrentJob()).Steps.at(slot->CurrentStep());
            need.ExpectedBytes += TDiskGuard::ExpectedBytes(0, FHost.ExpectedKbps(), step.Duration);
            // A file the tool has not created yet counts as 0 bytes, which is what QFileInfo gives
            // for a missing file.
            if (!step.Output.isEmpty())
                need.WrittenBytes += QFileInfo(step.Output).size();
        }
        return need;
    });
    connect(&FGuard, &TRunGuard::pausedChanged, this, &TConversionRun::pausedChanged);
    for (int i = 0; i < SlotCount; ++i) {
        TJobSlot *slot = FEncoders[i];
        FRows[i] = new TEncoderRows(*slot, FProgressList, this);
        // The parser state is kept per slot, as lines from tools running side by side would
        // otherwise mix.
        slot->SetProgressParser([this, i](const TToolStep &step, const QString &line) {
            return FProgress[i].Parse(step, line);
        });
        // MEncoder is asked for idle priority in its command lines on other systems;
        // here the scheduler does it.
        slot->SetIdlePriorityFor(
            [](const TToolStep &step) { return step.Kind == int(TProcessType::mencoder); });
        slot->SetRemoveStoppedOutput([this] { return FHost.DeleteUnfinished(); });
        // The bar follows the slots once they have moved on (a failed step also
        // passes over the rest of its item).
        connect(slot, &TJobSlot::stepEnded, this, &TConversionRun::UpdateProgress);
        connect(slot, &TJobSlot::jobEnded, this,
                [this, slot](int job) { GiveBackLostJobs(slot, job); });
        // The check is queued because it may lead to Complete, which should not run inside the
        // slot's own signal. Several checks may be queued at once; the conditions at the top of
        // PositionTimerTimer drop those that arrive after completion.
        const auto noticeEnd = [this] {
            // Completion is noticed at once instead of on the next tick.
            if (FRunning && !FCompleting && FPositionTimer.isActive())
                QMetaObject::invokeMethod(this, &TConversionRun::PositionTimerTimer,
                                          Qt::QueuedConnection);
        };
        connect(slot, &TJobSlot::stepEnded, this, noticeEnd);
        connect(slot, &TJobSlot::finished, this, [this, slot, noticeEnd] {
            UpdateProgress();
            if (!FRunning || FCompleting)
                return;
            // A slot that ran dry looks for more work before the end is checked. A stopped slot
            // takes none, or stopping would set it going again.
            if (!slot->WasStopped())
                StealWork(slot);
            noticeEnd();
        });
    }
}

TConversionRun::~TConversionRun() {
    for (TJobSlot *slot : FEncoders)
        if (slot) {
            // The handlers use members of this object, so they are cut off before those members
            // are destroyed.
            slot->disconnect(this);
            // The parser refers to this run's sampling.
            slot->SetProgressParser(nullptr);
        }
}

// Looks at all slots and not just FSlotsUsed, since Start asks this before the new run's slot
// count is known.
bool TConversionRun::AnyProcessRunning() const {
    for (const TJobSlot *slot : FEncoders)
        if (slot->IsRunning())
            return true;
    return false;
}

QString TConversionRun::ProgressText() const {
    return QString::number(FPosition) + QLatin1Char('/') + QString::number(FConverterTotalCMDCount);
}

// Both fields are set before Start because StartChecked reads them: FTakingItems keeps the run
// open for more items, and expectedItems lets it use more slots than the items present would
// justify. A refused start clears the flag again; one refused later, after true was returned,
// clears it in Start.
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

// Builds jobs for the items from FItemsTaken on. The host must freeze the new items before the
// count is read and the jobs are made.
void TConversionRun::TakeNewItems() {
    if (!FRunning || !FTakingItems || FCompleting)
        return;
    // AssemblyErrors accumulates since FreezeChoices, so only the growth during this call belongs
    // to the new items: 1 text before and 3 after add 2 to FRefusedLate.
    const int before = int(FHost.AssemblyErrors().size());
    FHost.FreezeNewItems();
    const int items = FHost.ItemCount();
    for (int i = FItemsTaken; i < items; ++i)
        AssignItem(i);
    // The mark does not move back when the list has become shorter, so an index already handled is
    // not built a second time.
    FItemsTaken = std::max(FItemsTaken, items);
    // An item the chosen options cannot convert fails on its own: the run is under way.
    FRefusedLate += int(FHost.AssemblyErrors().size()) - before;
    // The total is summed anew from the slots instead of being increased, so it agrees with the
    // steps they hold now.
    int total = 0;
    for (TJobSlot *slot : FEncoders)
        total += slot->StepCount();
    FConverterTotalCMDCount = total;
    for (int i = 0; i < FSlotsUsed; ++i)
        StartSlot(i);
    emit progressChanged(FPosition, FConverterTotalCMDCount);
    emit overallChanged(OverallPerMille());
}

// The last items are taken while FTakingItems is still set, since TakeNewItems does nothing
// without it. If the start is still waiting, clearing the flag is enough: StartChecked then treats
// the list as complete.
void TConversionRun::EndAdding() {
    if (!FTakingItems)
        return;
    TakeNewItems();
    FTakingItems = false;
    if (!FRunning)
        return;
    // StartChecked left the script out for a run of this kind, so it is written here with the
    // complete set of jobs.
    if (FHost.ExportScript()) {
        WriteScript();
        WriteParallelExport();
    }
    emit allItemsTaken();
    // Everything may be done already.
    QMetaObject::invokeMethod(this, &TConversionRun::PositionTimerTimer, Qt::QueuedConnection);
}

// Items go round the slots in turn: with 3 slots, item 7 goes to slot 1 (7 % 3). The lower bound
// of 1 keeps the remainder from dividing by zero.
void TConversionRun::AssignItem(int index) {
    const int slot = index % std::max(1, FSlotsUsed);
    const QList<TToolJob> made = FHost.CreateEncodeJobs(index);
    for (const TToolJob &job : made)
        FEncoders[slot]->AddJob(job);
    // A separate record of the original distribution, kept for the script, because StealWork
    // changes the slots' own lists.
    FAssigned[slot] += made;
}

// Can be called again whenever items join. A slot without steps is left unmarked, so its first
// real work still gets the log line and the first start.
void TConversionRun::StartSlot(int slot) {
    TJobSlot *encoder = FEncoders[slot];
    if (encoder->StepCount() == 0)
        return;
    if (FSlotStarted[slot]) {
        // New work for a slot that had finished its own.
        if (!encoder->IsRunning() && !encoder->WasStopped())
            encoder->Start();
        return;
    }
    FSlotStarted[slot] = true;
    AddToLog(TLogs::MainLogId, QStringLiteral("Starting process %1 with %2 command lines.")
                                   .arg(slot)
                                   .arg(encoder->StepCount()));
    encoder->Start();
}

// Returns false only when the start is refused by the time of return; true covers a started run, a
// wait for old tools, an open question and a check of the hosts. The runStarted signal tells that
// the run is really under way.
bool TConversionRun::Start() {
    if (FRunning || FAsking || (FRemote && FRemote->IsChecking()))
        return false;
    // Tools of a run stopped a moment ago get the time to end: a slot is reset only
    // when its last process has reported its end. The start is tried again shortly
    // (the event loop goes on meanwhile), and refused when they do not end in time.
    if (AnyProcessRunning()) {
        // The deadline is set on the first attempt only, so the repeated attempts share one
        // waiting time instead of extending it.
        if (!FStartPending) {
            FStartPending = true;
            FStartDeadline.setRemainingTime(TJobSlot::StopGraceMs + 3000);
        }
        if (!FStartDeadline.hasExpired()) {
            QTimer::singleShot(50, this, [this] {
                if (FStartPending)
                    Start();
            });
            return true;
        }
        FStartPending = false;
        // On a repeated attempt StartWhileAdding has long returned true, so the flag has to be
        // cleared here.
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
    // The answer may come after Start has returned, so the result lives in shared memory and not
    // on the stack. If it is still -1 at the return below, the start counts as accepted; an
    // immediate refusal makes it 0 and Start returns false.
    auto outcome = std::make_shared<int>(-1); // -1 waiting for the answer
    FHost.ApplyRulesAfterSourceCheck(this, [this, outcome](bool go) {
        // Cleared before StartChecked, so a start is no longer blocked by a question that has been
        // answered.
        FAsking = false;
        *outcome = go && StartChecked() ? 1 : 0;
        if (*outcome == 0)
            FTakingItems = false;
    });
    return *outcome != 0;
}

void TConversionRun::DropMissingSources() {
    QDir().mkpath(FHost.ScriptFolder());
    // Goes backwards because removing an item shifts those behind it: after removing item 4, items
    // 3 to 0 keep their indexes.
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

// Sets up and launches the run once the rules have passed. It can be left early with true while
// the hosts are being checked, and nothing of the previous run has been reset at that point.
bool TConversionRun::StartChecked() {
    QDir().mkpath(FHost.LogFolder());
    const QString outDir = FHost.OutputFolder();
    if (FHost.ItemCount() == 0 || outDir.isEmpty())
        return false;
    // The remote hosts are tried first; the start goes on when they have answered.
    if (!FRemoteChecked && CheckRemoteHosts())
        return true;
    // The result of a host check serves one start; the next one checks again.
    FRemoteChecked = false;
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
    // The files are deleted before the list is emptied, because the list holds their names.
    FHost.DeleteTempFiles();
    FHost.TempFilesToDelete().clear();
    FProgressList.Clear();
    // Slots beyond those of the new run are cleared too, since the step totals are summed over all
    // of them and old steps would be counted.
    for (int i = 0; i < SlotCount; ++i) {
        FEncoders[i]->Clear();
        FProgress[i].Reset();
    }
    FTimePassed = 0;
    FFailed.clear();
    FHost.FilesToCheck().clear();
    FStarted = QDateTime::currentDateTime();
    FPostEncode = FHost.PostEncodeChoice();

    const int items = FHost.ItemCount();
    // With 2 items present and 10 expected, planned is 10, so a process count of 4 gives 4 slots
    // at once instead of 2.
    const int planned = FTakingItems ? std::max(items, FExpectedItems) : items;
    int s = FHost.ProcessCount();
    // A setting outside 1 to SlotCount falls back to one process; it is not cut to the nearest
    // limit.
    if (s < 1 || s > SlotCount)
        s = 1;
    // More slots than items would stay idle: 4 processes for 3 items become 3. The list is not
    // empty here, so at least one remains.
    s = std::min(s, planned);
    if (QThread::idealThreadCount() < s)
        AddToLog(TLogs::MainLogId,
                 QStringLiteral(
                     "[Warning] Number of parallel processes is greater than CPU core count."));
    if (FHost.VideoCodecIsH264() && FHost.SingleProcessForX264())
        s = 1;
    // The remote hosts' slots come after this computer's.
    const int remote = FRemote ? std::min(FRemote->SlotCount(), std::max(0, planned - s)) : 0;
    FSlotsUsed = std::min(SlotCount, s + remote);
    AttachRemoteSlots(s, FSlotsUsed - s);
    // A tool that shows no progress for this long is ended and its step run once more.
    for (int i = 0; i < SlotCount; ++i)
        FEncoders[i]->Watchdog().SetDefaultLimit(FHost.StallSeconds());
    // Has to come before the jobs are built: it fixes the choices they use and marks the point
    // from which AssemblyErrors counts.
    FHost.FreezeChoices();
    if (FTakingItems)
        FHost.SetPlannedItemCount(planned);
    // Every output and intermediate name of the run is taken once, when its job is built.
    FReservation.Clear();
    // The host gets the emptied reservation before the first AssignItem, so names of an earlier
    // run do not block those of this one.
    FHost.SetOutputReservation(&FReservation);

    // The assembly only builds command lines (no tool runs), so it goes in one
    // pass without turning the event loop.
    for (QList<TToolJob> &assigned : FAssigned)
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
        // Jobs of the convertible items were already added, so all slots are emptied again to
        // leave nothing behind from the refused start.
        for (TJobSlot *slot : FEncoders)
            slot->Clear();
        FHost.FilesToCheck().clear();
        if (!FTakingItems)
            FHost.ShowAssemblyProgress(false);
        // At most ten texts are shown: for 12 refused items the list has ten lines followed by
        // "... and 2 more."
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
    for (TJobSlot *slot : FEncoders)
        FConverterTotalCMDCount += slot->StepCount();
    FSummary = FHost.RunSummary();
    emit summaryChanged();

    // Set before any slot starts, because the handlers for step and slot ends ignore signals while
    // FRunning is false. A step that ends before the position timer runs is picked up by its first
    // tick.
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
            AddToLog(TLogs::MainLogId, QString());
        for (int i = 0; i < SlotCount; ++i)
            StartSlot(i);
        emit trayIconVisibleChanged(true);
    }
    // A run that takes items while they are added writes its script once it has them all.
    if (FHost.ExportScript() && !FTakingItems) {
        WriteScript();
        WriteParallelExport();
    }

    if (!FTakingItems)
        FHost.ShowAssemblyProgress(false);
    // Started even without any command lines: 0 ended steps then equal a total of 0, and the first
    // tick completes the run unless items are still being added.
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
    QList<QList<TToolJob>> jobs;
    for (const QList<TToolJob> &assigned : FAssigned)
        jobs.append(assigned);
    // The name is made from the time the run started, so it does not depend on whether the script
    // is written at the start, after adding or at a stop.
    FScriptPath = ScriptFileName(FHost.ScriptFolder(), FHost.EncoderIsMencoder(), FStarted);
    QString error;
    if (!WriteScriptFile(FScriptPath, ScriptLines(jobs), &error)) {
        AddToLog(TLogs::MainLogId, QStringLiteral("Unable to write script file ") + FScriptPath +
                                       QStringLiteral(": ") + error);
        // An empty path shows that this run has no script.
        FScriptPath.clear();
    }
}

// Sums the ended steps over all slots, including jobs that changed slots, and does nothing while
// the sum is unchanged, so several signals for one step give one update.
void TConversionRun::UpdateProgress() {
    if (!FRunning)
        return;
    int finished = 0;
    for (TJobSlot *slot : FEncoders)
        finished += slot->StepsEnded();
    if (finished == FPosition)
        return;
    FPosition = finished;
    SampleSlots(); // the ended job counts in the estimate at once
    emit progressChanged(FPosition, FConverterTotalCMDCount);
    emit overallChanged(OverallPerMille());
}

// Balances the load when a slot has finished its own jobs. It moves one waiting job at a time; the
// thief comes back here when that one is done.
void TConversionRun::StealWork(TJobSlot *thief) {
    // Only the slots of this run take part; the one with the most items waiting
    // gives its last one.
    const int thiefIndex =
        static_cast<int>(std::find(FEncoders.begin(), FEncoders.end(), thief) - FEncoders.begin());
    // A slot outside this run, an unknown one (its index becomes SlotCount) or a remote one that
    // was left out gets no work.
    if (thiefIndex >= FSlotsUsed || (FRemote && FRemote->IsLeftOut(thief)))
        return;
    int victim = -1;
    int most = 0;
    for (int i = 0; i < FSlotsUsed; ++i) {
        if (i == thiefIndex || FEncoders[i]->WasStopped())
            continue;
        const int waiting = FEncoders[i]->WaitingJobs();
        // Starting from 0 with a strict comparison requires at least one waiting job and gives
        // ties to the lower index: for 2, 5 and 5 waiting jobs, slot 1 gives one up.
        if (waiting > most) {
            most = waiting;
            victim = i;
        }
    }
    if (victim < 0)
        return;
    const TToolJob job = FEncoders[victim]->TakeLastWaitingJob();
    // A job without steps means there was nothing to take after all.
    if (job.Steps.isEmpty())
        return;
    AddToLog(TLogs::MainLogId, QStringLiteral("Process %1 takes %2 from process %3.")
                                   .arg(thiefIndex)
                                   .arg(QFileInfo(job.SourceFileName).fileName())
                                   .arg(victim));
    thief->AddJob(job);
    thief->Start();
}

// Lists a source once even when several jobs of its item failed. The item number is compared, not
// the path, so the same file added twice can appear twice.
QStringList TConversionRun::FailedSources() const {
    QStringList sources;
    QList<int> items;
    for (const TJobSlot *slot : FEncoders)
        for (int i = 0; i < slot->Jobs().size(); ++i) {
            const TToolJob &job = slot->Jobs().at(i);
            if (AttemptFailed(slot, i) && !items.contains(job.Item)) {
                items.append(job.Item);
                sources.append(job.SourceFileName);
            }
        }
    return sources;
}

// One bad step fails the whole job. An exited step counts only if it is not marked done, while a
// killed or unstarted one counts regardless.
bool TConversionRun::JobFailed(const TToolJob &job) {
    // A stopped step is not a failure.
    for (const TToolStep &step : job.Steps)
        if ((step.End == TJobEnd::Exited && !step.Done) || step.End == TJobEnd::Killed ||
            step.End == TJobEnd::NotStarted)
            return true;
    return false;
}

// Also stores the result in FFailedItems, which EndGuard and the reports read. FFailed must be
// filled by the file check beforehand for missing outputs to count. Example: item 3 fails and its
// output is missing, another item's output is missing as well, and one late item was refused: 1 +
// 1 + 1 = 3.
int TConversionRun::CountFailures() {
    // Items whose jobs failed, and expected files of other items that are missing or
    // empty; a failed item's missing result is not counted twice.
    QList<int> items;
    // Holds the paths of failed items in cleaned form, so that different spellings such as "a//b"
    // and "a/b" match below.
    QSet<QString> failedPaths;
    for (const TJobSlot *slot : FEncoders)
        for (int i = 0; i < slot->Jobs().size(); ++i)
            if (AttemptFailed(slot, i) && !items.contains(slot->Jobs().at(i).Item))
                items.append(slot->Jobs().at(i).Item);
    for (const TJobSlot *slot : FEncoders)
        for (const TToolJob &job : slot->Jobs())
            if (items.contains(job.Item))
                for (const TToolStep &step : job.Steps)
                    for (const QString &path : {step.Output, step.CheckFile})
                        if (!path.isEmpty())
                            failedPaths.insert(QDir::cleanPath(path));
    int count = static_cast<int>(items.size()) + FRefusedLate;
    for (const QString &path : FFailed)
        if (!failedPaths.contains(QDir::cleanPath(path)))
            ++count;
    FFailedItems = count;
    return count;
}

// Only a pause by the user blocks this. A pause by the guard for lack of disk space can be in
// force already, and the user's pause is then added to it.
void TConversionRun::Pause() {
    if (!FRunning || FGuard.IsPausedByUser())
        return;
    FGuard.Pause();
    AddToLog(TLogs::MainLogId, QStringLiteral("Encoding paused by user."));
    emit pausedChanged(true, QString());
}

void TConversionRun::Resume() {
    if (!FRunning || !FGuard.IsPausedByUser())
        return;
    FGuard.Resume();
    AddToLog(TLogs::MainLogId, QStringLiteral("Encoding resumed by user."));
    // The guard may still hold the run for its own reason, so its actual state is reported instead
    // of a plain false.
    emit pausedChanged(FGuard.IsPaused(), QString());
}

QString TConversionRun::EstimateText() const {
    return FGuard.EstimateText(FPosition, FConverterTotalCMDCount);
}

void TConversionRun::SampleSlots() {
    for (int i = 0; i < FSlotsUsed; ++i) {
        const TJobSlot *slot = FEncoders[i];
        // A slot that is not running is reported with -1, which no count of ended steps can be.
        FGuard.SampleSlot(i, slot->IsRunning() ? slot->StepsEnded() : -1, slot->Percent());
    }
}

// Requires an up-to-date FFailedItems, so CountFailures has to run first.
void TConversionRun::EndGuard(TRunOutcome::TStatus status) {
    TRunOutcome outcome;
    outcome.Kind = QStringLiteral("conversion");
    // Failures can outnumber items, as one item may lack several files: 2 items with 3 failures
    // give a total of 3 and 0 done, where the item count alone would give -1.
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
    // Queued calls can arrive after the run has completed or been stopped; they end here.
    if (!FRunning || FCompleting || !FPositionTimer.isActive())
        return;
    int finished = 0;
    for (TJobSlot *slot : FEncoders)
        finished += slot->StepsEnded();
    // While items are still being added, all steps being ended just means that the slots are
    // waiting for more.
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
    // Without command lines there is no total to take a percentage of.
    if (FConverterTotalCMDCount > 0)
        emit trayHintChanged(QString::number(OverallPercent()) + QLatin1Char('%'));
}

QList<int> TConversionRun::RunningPercents() const {
    QList<int> percents;
    // Stopped slots whose tool is still ending are left out, as their work will not be finished.
    for (const TJobSlot *slot : FEncoders)
        if (slot->IsRunning() && !slot->WasStopped())
            percents << slot->Percent();
    return percents;
}

int TConversionRun::OverallPercent() const {
    return OverallProgress::Percent(FPosition, RunningPercents(), FConverterTotalCMDCount);
}

int TConversionRun::OverallPerMille() const {
    return OverallProgress::PerMille(FPosition, RunningPercents(), FConverterTotalCMDCount);
}

// Ends a run whose steps have all ended. FCompleting goes up first and stays up until the next
// start, which keeps late slot signals from stealing work or queuing another check.
void TConversionRun::Complete() {
    FCompleting = true;
    FHost.SetPostEncodeChoice(FPostEncode);
    FRunning = false;
    emit runEnded();
    FHost.DeleteTempFiles();
    // Needs the slots' job lists, which last until the next start clears them.
    if (FHost.CopyDate())
        CopySourceDates();
    FPositionTimer.stop();
    FTimer.stop();
    const QString sound = FHost.InstallDir() + QStringLiteral("/done.wav");
    if (FHost.PlaySound() && QFileInfo::exists(sound))
        Services::desktop().playSound(sound);
    AddToLog(TLogs::MainLogId,
             QStringLiteral("Encoding took ") + IntegerToTime(FTimePassed) + QLatin1Char('.'));
    AddToLog(TLogs::MainLogId, QString());

    const TAfterRunAction action = AfterRunActionFromIndex(FPostEncode);
    const TAfterRunTarget target{FHost.OutputFolder(), FHost.UseSourceFolder()};
    if (!AfterRunReports(action)) {
        // The program or the session goes away: the outputs are checked quietly.
        FHost.SaveChoices();
        CheckOutputFiles(FHost.FilesToCheck(), FFailed, false);
        // Counted after the file check, which fills FFailed, and before EndGuard, which reads the
        // stored number.
        const bool allFound = CountFailures() == 0;
        EndGuard(allFound ? TRunOutcome::AllDone : TRunOutcome::SomeFailed);
        // Listeners are told before the action is carried out, because the action may end the
        // application.
        emit completed(allFound);
        RunAfterRunAction(action, target, [this] { FHost.CloseApplication(); });
        return;
    }
    OutputReport();
    FHost.SaveChoices();
    // Follows OutputReport, which sets both the failure count and the notice text that the guard
    // passes on.
    EndGuard(FFailedItems == 0 ? TRunOutcome::AllDone : TRunOutcome::SomeFailed);
    RunAfterRunAction(action, target, {});
    emit completed(FFailedItems == 0);
}

void TConversionRun::OutputReport() {
    // Emptied first so that paths from an earlier check are not counted again.
    FFailed.clear();
    const QString title = FHost.Title();
    CheckOutputFiles(FHost.FilesToCheck(), FFailed);
    if (CountFailures() > 0) {
        const QString text = title + QStringLiteral(" failed to convert ") +
                             QString::number(FFailedItems) + QStringLiteral(" files.");
        AddToLog(TLogs::MainLogId, text);
        emit trayIconVisibleChanged(true);
        // Sent once, with the run's counts, when the run ends.
        FNoticeText = text + QStringLiteral(" Please check logs.");
    } else {
        AddToLog(TLogs::MainLogId, title + QStringLiteral(" could locate all output files."));
        emit trayIconVisibleChanged(true);
        FNoticeText = title + QStringLiteral(" finished converting your files.");
    }
    emit restoreFromTrayRequested();
    emit trayHintChanged(QString());
}

// Goes through the outputs of all steps and not just the final ones, wherever the job ended up
// running.
void TConversionRun::CopySourceDates() {
    for (TJobSlot *slot : FEncoders) {
        for (const TToolJob &job : slot->Jobs()) {
            for (const TToolStep &step : job.Steps) {
                const QString path = step.Output;
                // Intermediates were deleted before this is called, so they drop out here along
                // with outputs that were not made.
                if (path.isEmpty() || !QFileInfo(path).isFile())
                    continue;
                const auto dates = FHost.ItemDates(job.Item);
                QFile file(path);
                // Setting file times needs an open file. ReadWrite keeps the contents, and
                // ExistingOnly prevents an empty file from being created if the output has just
                // disappeared.
                if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
                    continue;
                bool ok = true;
                // Linux keeps no settable creation time: the access time stands in for it.
                if (dates.first.isValid())
                    ok = file.setFileTime(dates.first.toUTC(), QFileDevice::FileAccessTime) && ok;
                // An unknown date is skipped and the file keeps its own. The call stands before
                // "&& ok", so this time is tried even when the first one failed.
                if (dates.second.isValid())
                    ok =
                        file.setFileTime(dates.second.toUTC(), QFileDevice::FileModificationTime) &&
                        ok;
                if (!ok)
                    AddToLog(TLogs::MainLogId, QStringLiteral("Unable to copy date info to ") +
                                                   path + QStringLiteral(": ") +
                                                   file.errorString());
            }
        }
    }
}

// The run goes on while the question is open. If it has ended by the time of the answer, StopRun
// finds nothing to do.
void TConversionRun::StopBtnClick() {
    Services::ui().ask(this, QStringLiteral("Confirm"), QStringLiteral("Stop encoding process?"),
                       TButtons::YesNo, TMsgKind::Question, [this](TAnswer answer) {
                           if (answer == TAnswer::Yes)
                               StopRun();
                       });
}

// Covers two situations: a start that still waits for the hosts, where only the check is dropped,
// and a run under way.
void TConversionRun::StopRun() {
    if (IsCheckingHosts()) {
        // The start that waits for the hosts is dropped.
        FHostCheckCancelled = true;
        FRemote->AbortCheck();
    }
    if (!FRunning)
        return;
    if (FTakingItems) {
        FTakingItems = false;
        if (FHost.ExportScript())
            WriteScript(); // the jobs of the items taken so far
    }
    // Stopped before the slots, because their end signals queue a completion check only while this
    // timer is active; the stop would otherwise look like a finished run.
    FPositionTimer.stop();
    for (TJobSlot *slot : FEncoders)
        if (slot->IsRunning())
            slot->Stop();
    // The slots may still be waiting for their tools to end when this function returns, which is
    // why Start checks for running processes.
    FHost.DeleteTempFiles();
    FRunning = false;
    FNoticeText.clear();
    // Counts what failed before the stop; steps ended by the stop itself are not failures. The
    // outputs are not checked here, so missing files add nothing.
    CountFailures();
    EndGuard(TRunOutcome::Stopped);
    emit runEnded();
    AddToLog(TLogs::MainLogId, QStringLiteral("Encoding stopped by user."));
    AddToLog(TLogs::MainLogId, QString());
    emit trayHintChanged(QString());
    emit trayIconVisibleChanged(false);
    FTimer.stop();
    emit stopped();
}
