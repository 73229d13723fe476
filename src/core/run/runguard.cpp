/*
 * Keeps the clocks, the pause state, the sleep lock and the disk checks of a run between Begin()
 * and End(). One flag for the user and one for lack of space together decide whether the run is
 * paused; Pause(), Resume() and CheckDiskSpace() change them and let ApplyPause() act when the
 * combined state flips. SampleSlot() collects progress and working time per slot, from which
 * SecondsLeft() and the text methods make the estimate.
 */
#include "runguard.h"

#include "diskguard.h"
#include "finishcommand.h"
#include "runnotice.h"

#include "app/services.h"
#include "app/userinterface.h"
#include "logs/logs.h"

#include <cmath>

TRunGuard::TRunGuard(QObject *parent) : QObject(parent) {
    FDiskTimer.setInterval(DiskCheckIntervalMs);
    connect(&FDiskTimer, &QTimer::timeout, this, &TRunGuard::CheckDiskSpace);
}

void TRunGuard::Begin(const QString &why) {
    FActive = true;
    FUserPaused = false;
    FSpacePaused = false;
    FSlots.clear();
    FEnded.clear();
    FClock.Start();
    if (FOptions.HoldOffSleep)
        FInhibitor.Acquire(why);
    // The first check by the timer comes one interval later, after 2000 ms.
    if (FOptions.CheckDiskSpace && FDiskNeed)
        FDiskTimer.start();
}

void TRunGuard::End(const TRunOutcome &outcome, const QString &appTitle,
                    const QString &noticeText) {
    if (!FActive)
        return;
    // Cleared before the notice and the command, so a second End() returns above and repeats
    // neither.
    FActive = false;
    FDiskTimer.stop();
    FClock.Pause();
    // The flags are reset without ApplyPause(): the pauser is not called and pausedChanged() is
    // not sent at the end of a run.
    FUserPaused = false;
    FSpacePaused = false;
    // Goes before the finishing command, which may itself want to suspend the machine.
    FInhibitor.Release();
    if (!noticeText.isEmpty())
        TRunNotice::Send(appTitle, outcome, noticeText);
    QString error;
    if (!TFinishCommand::Run(FOptions.FinishCommand, outcome, &error))
        AddToLog(TLogs::MainLogId,
                 QStringLiteral("The finishing command could not be started: ") + error);
}

void TRunGuard::Pause() {
    if (!FActive || FUserPaused)
        return;
    // Read before the flag changes, because ApplyPause() compares it with the new state. If the
    // run is already paused for space, both are true and the clocks and slots stay as they are.
    const bool was = IsPaused();
    FUserPaused = true;
    ApplyPause(was);
}

void TRunGuard::Resume() {
    if (!FActive || !FUserPaused)
        return;
    const bool was = IsPaused();
    FUserPaused = false;
    ApplyPause(was);
    // A run continued by the user that still lacks space pauses again at once.
    if (!IsPaused())
        CheckDiskSpace();
}

void TRunGuard::ApplyPause(bool wasPaused) {
    const bool paused = IsPaused();
    if (paused == wasPaused)
        return;
    if (paused) {
        FClock.Pause();
        for (TSlotJob &job : FSlots)
            job.Clock.Pause();
    } else {
        FClock.Resume();
        for (TSlotJob &job : FSlots)
            job.Clock.Resume();
    }
    if (FPauser)
        FPauser(paused);
}

void TRunGuard::CheckDiskSpace() {
    if (!FActive || !FOptions.CheckDiskSpace || !FDiskNeed)
        return;
    const TDiskNeed need = FDiskNeed();
    const TDiskGuard::TCheck check =
        TDiskGuard::Check(need.Folder, need.ExpectedBytes, need.WrittenBytes);
    // The flag lets the warning through once per shortage instead of at every check.
    if (!check.Enough && !FSpacePaused) {
        const bool was = IsPaused();
        FSpacePaused = true;
        ApplyPause(was);
        const QString message = TDiskGuard::PauseMessage(need.Folder, check);
        AddToLog(TLogs::MainLogId, message);
        Services::ui().showMessage(QStringLiteral("Warning"), message, TMsgKind::Warning);
        emit pausedChanged(true, message);
    } else if (check.Enough && FSpacePaused) {
        const bool was = IsPaused();
        FSpacePaused = false;
        ApplyPause(was);
        AddToLog(TLogs::MainLogId, QStringLiteral("Space was freed in ") + need.Folder +
                                       QStringLiteral(": the run goes on."));
        // If the user has paused as well, the run stays paused after space was freed and the
        // signal carries true with an empty text.
        emit pausedChanged(IsPaused(), QString());
    }
}

void TRunGuard::SampleSlot(int slot, int job, int percent, double weight) {
    // The first sample of a slot creates its entry with job -1, so FSlots.size() is the number of
    // slots sampled so far.
    TSlotJob &current = FSlots[slot];
    if (current.Job == job) {
        if (job >= 0)
            current.Percent = percent;
        return;
    }
    // Samples of job 4 at 30 and 80 percent followed by one of job 5 store job 4 as finished with
    // its clock's seconds, then start the clock anew for job 5.
    if (current.Job >= 0)
        FEnded << TEstimateJob{TEstimateJob::Finished, 100, current.Clock.Seconds(),
                               current.Weight};
    current.Job = job;
    current.Percent = job >= 0 ? percent : 0;
    current.Weight = weight;
    current.Clock.Reset();
    if (job >= 0) {
        current.Clock.Start();
        // A job that begins during a pause gets a paused clock, which the next ApplyPause()
        // resumes with the others.
        if (IsPaused())
            current.Clock.Pause();
    }
}

double TRunGuard::SecondsLeft(int finished, int total) const {
    QList<TEstimateJob> jobs = FEnded;
    int running = 0;
    for (const TSlotJob &slot : FSlots) {
        if (slot.Job < 0)
            continue;
        ++running;
        jobs << TEstimateJob{TEstimateJob::Running, double(slot.Percent), slot.Clock.Seconds(),
                             slot.Weight};
    }
    // The slots' ended jobs measure the pace; the counts come from the run.
    const int waiting = std::max(0, total - finished - running);
    // Of 40 jobs with 12 finished and 3 running, 25 are added as waiting.
    for (int i = 0; i < waiting; ++i)
        jobs << TEstimateJob{TEstimateJob::Waiting, 0, 0, 0};
    return QueueEstimate::SecondsLeft(jobs, std::max(1, int(FSlots.size())));
}

QString TRunGuard::EstimateText(int finished, int total) const {
    return QueueEstimate::Text(finished, total, SecondsLeft(finished, total));
}

QString TRunGuard::TimeLeftText(int finished, int total) const {
    const double left = finished < total ? SecondsLeft(finished, total) : -1;
    if (left < 0)
        return QString();
    return QueueEstimate::Duration(int(std::lround(left))) + QStringLiteral(" left");
}
