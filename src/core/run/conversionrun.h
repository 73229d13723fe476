#pragma once

#include "app/outputreservation.h"
#include "conversionhost.h"
#include "encoderprogress.h"
#include "external/toolstep.h"
#include "runguard.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QTimer>

#include <array>

class TEncoderRows;
class TRemoteSlots;

class TJobSlot;
class TProgressList;

// The conversion run: spreads the media list over up to SlotCount worker slots (item i
// to slot i mod s), starts them in parallel, follows them twice a second and, when every
// job has ended, checks the expected output files, reports and runs the chosen
// post-encode action. A slot that has finished its own items takes the last waiting
// item of the slot with the most items waiting. Every output and intermediate name
// of a run is reserved when its jobs are built, so no two jobs write the same file.
//
// Windows follow it through the signals; everything happens on the UI thread.
class TConversionRun : public QObject {
    Q_OBJECT
public:
    static constexpr int SlotCount = 16;

    // The slots and the progress list are the application's; the run uses them.
    TConversionRun(TConversionHost &host, const std::array<TJobSlot *, SlotCount> &encoders,
                   TProgressList &progressList, QObject *parent = nullptr);
    ~TConversionRun() override;

    // Start button. Returns true when a run was started (the progress view shows), or
    // when the start waits: for the tools of a run stopped a moment ago to end, or for
    // the answer to a question of the start-of-run rules. It then follows by itself,
    // or is refused with a message.
    bool Start();
    // A start while files are still being added (a list of known length): the run
    // is planned for expectedItems items (the slot count and the thread options
    // depend on it) and starts with the items listed so far. TakeNewItems gives the
    // run the items appended since, each to slot i mod s as if it had been there at
    // the start; the run completes only after EndAdding. The script is written then.
    bool StartWhileAdding(int expectedItems);
    void TakeNewItems();
    void EndAdding();
    bool IsTakingItems() const { return FTakingItems; }

    // Stop button: asks first; the run stops when the user answers Yes.
    void StopBtnClick();
    // Stops without asking (closing, a signal on the terminal).
    void StopRun();

    // Pause and resume of the whole run (button, menu, SIGTSTP/SIGCONT headless):
    // every tool is held; the run's time and estimate leave the pause out.
    void Pause();
    void Resume();
    bool IsPaused() const { return FGuard.IsPaused(); }
    // "12/40 jobs, 0:14:30 left".
    QString EstimateText() const;
    TRunGuard &Guard() { return FGuard; }

    bool IsRunning() const { return FRunning; }
    // A start waits for the remote hosts to answer their check.
    bool IsCheckingHosts() const;
    // Whether a tool of any slot is still running (after a stop, until it ends).
    bool AnyProcessRunning() const;
    int TotalCommandCount() const { return FConverterTotalCMDCount; }
    int Position() const { return FPosition; }
    int TimePassed() const { return FTimePassed; }
    int SlotsUsed() const { return FSlotsUsed; }
    QString ProgressText() const;
    QString ScriptPath() const { return FScriptPath; }
    TSummaryTree Summary() const { return FSummary; }
    // The expected files that failed the last output check.
    QStringList FailedFiles() const { return FFailed; }
    // The sources of items a job of which failed (could not start, ended with an
    // error or a signal, or left no output), in the order the slots hold them.
    QStringList FailedSources() const;
    // Files the last completed run failed to convert: failed items, and expected
    // files of other items that are missing or empty.
    int FailedCount() const { return FFailedItems; }

    // PostEncodeList's choice for this run (a TAfterRunAction index).
    int PostEncodeIndex() const { return FPostEncode; }
    void SetPostEncodeIndex(int index) { FPostEncode = index; }

    // One finished step (called by the slots).
    void UpdateProgress();
    // The latest line a slot's progress looked at, trimmed.
    QString SampledLine(int slot) const { return FProgress[slot].SampledLine(); }

    // Timer handlers (public for tests that step time).
    void PositionTimerTimer();
    void TimerTimer();

signals:
    void runStarted(); // show the progress view
    void runEnded();   // back to the main view (completion or stop)
    void progressChanged(int position, int maximum);
    // The overall progress in thousandths, running jobs counted by their percentage.
    void overallChanged(int perMille);
    void timeChanged(const QString &text);
    void summaryChanged();
    void trayHintChanged(const QString &hint);
    void trayIconVisibleChanged(bool visible);
    void restoreFromTrayRequested();
    // The run completed; allFound is false when an expected output is missing or empty.
    void completed(bool allFound);
    // A run started while adding has all its items (EndAdding).
    void allItemsTaken();
    void stopped();
    // The run was paused or continued (why: the disk-space message, or empty).
    void pausedChanged(bool paused, const QString &why);
    // The whole queue's progress with its time left, twice a second.
    void estimateChanged(const QString &text);

public:
    // Finished jobs plus the running jobs' own percentages, in whole percent and in
    // thousandths of the run.
    int OverallPercent() const;
    int OverallPerMille() const;

private:
    QList<int> RunningPercents() const;
    void DropMissingSources();
    // The rest of Start once the start-of-run rules have let it go on.
    bool StartChecked();
    void Complete();
    void OutputReport();
    void CopySourceDates();
    void WriteScript();
    void StealWork(TJobSlot *thief);
    // Before the slots are planned: tries the remote hosts (false when there are none).
    bool CheckRemoteHosts();
    // Gives the remote slots their hosts: slots first .. of the run.
    void AttachRemoteSlots(int first, int count);
    // A job of a remote slot whose host was lost goes to another slot of the run.
    void GiveBackLostJobs(TJobSlot *slot, int job);
    bool AttemptFailed(const TJobSlot *slot, int job) const;
    void WriteParallelExport();
    void EndGuard(TRunOutcome::TStatus status);
    void SampleSlots();
    // Builds the jobs of item `index` into its slot and keeps them for the script.
    void AssignItem(int index);
    void StartSlot(int slot);
    int CountFailures();
    static bool JobFailed(const TToolJob &job);

    TConversionHost &FHost;
    TRemoteSlots *FRemote = nullptr;
    bool FRemoteChecked = false;      // the hosts of this start have answered
    bool FHostCheckCancelled = false; // stopped while the hosts were tried
    // Attempts whose host was lost and that went to another slot (slot, job index).
    QSet<QPair<const TJobSlot *, int>> FGivenBack;
    std::array<TJobSlot *, SlotCount> FEncoders;
    std::array<TEncoderProgress, SlotCount> FProgress;
    std::array<TEncoderRows *, SlotCount> FRows{};
    TProgressList &FProgressList;
    QTimer FPositionTimer;
    QTimer FTimer;
    bool FRunning = false;
    bool FCompleting = false;
    int FFailedItems = 0;
    TOutputReservation FReservation;
    int FConverterTotalCMDCount = 0;
    int FPosition = 0;
    int FTimePassed = 0;
    int FSlotsUsed = 0;
    int FPostEncode = 0;
    QDateTime FStarted;
    // A start waits (without blocking) for the tools of a stopped run to end.
    bool FStartPending = false;
    // A question of the start waits for the user.
    bool FAsking = false;
    QDeadlineTimer FStartDeadline;
    // A run that takes items while they are being added.
    bool FTakingItems = false;
    int FExpectedItems = 0;
    int FItemsTaken = 0;
    int FRefusedLate = 0; // items added during the run that could not be given jobs
    // The jobs as they were assigned to the slots (i mod s), for the script.
    std::array<QList<TToolJob>, SlotCount> FAssigned;
    std::array<bool, SlotCount> FSlotStarted{};
    QString FScriptPath;
    QStringList FFailed;
    TSummaryTree FSummary;
    TRunGuard FGuard;
    QString FNoticeText; // the output report's notice, sent once at the end
};
