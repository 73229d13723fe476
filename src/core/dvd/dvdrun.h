#pragma once

#include "app/outputreservation.h"
#include "app/userinterface.h"
#include "dvd/dvdjob.h"
#include "encode/conversionoptions.h"
#include "external/toolstep.h"
#include "run/runguard.h"
#include "run/stallwatchdog.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>

class TJobSlot;

// The percentage a line of a rip step's tool tells (MEncoder's "Pos:" lines, MP4Box's
// "ISO File Writing" lines); -1 when it tells none.
int DVDStepPercent(const TToolStep &Step, const QString &Line);

// The settings a DVD run reads when it starts; filled by the window wiring.
struct TDVDRunSettings {
    QString Title;      // the application title, for notices and log lines
    QString InstallDir; // done.wav
    bool PlaySound = false;
    bool DeleteUnfinished = false; // a stopped step's file is removed
    QString OutputFolder;
    bool UseSourceFolder = false;
    // Sleep held off, the pause for space and the finishing command (all off unless
    // the settings say so), and the stall limit of the rip's tools.
    TRunGuard::TOptions Guard{false, false, {}};
    int StallSeconds = TStallWatchdog::DefaultLimitSeconds;
};

// The DVD job list and its run: queued jobs (each built by BuildDVDJob) run one after
// another in one job slot, followed twice a second; a job whose step fails is failed
// and the next one goes on; at the end the expected outputs are checked and the
// post-encode action runs. The run guard gives it the queue's time left, pause and
// resume (by the user, and while the output folder lacks the job's expected size),
// sleep held off, one notice and the finishing command.
class TDVDRun : public QObject {
    Q_OBJECT
public:
    enum TRowState { rsRunning = 0, rsWaiting = 1, rsDone = 2, rsStopped = 3, rsFailed = 4 };
    struct TRow {
        QString Caption;
        QString Progress;
        TRowState State = rsWaiting;
    };

    explicit TDVDRun(QObject *parent = nullptr);
    ~TDVDRun() override;

    void SetEnvironment(const TDVDEnvironment &Environment) { FEnvironment = Environment; }
    TDVDEnvironment Environment() const { return FEnvironment; }
    void SetSettingsProvider(std::function<TDVDRunSettings()> Provider) {
        FSettingsProvider = std::move(Provider);
    }
    void SetPostEncodeIndex(int Index) { FPostEncode = Index; }
    int PostEncodeIndex() const { return FPostEncode; }

    // "Add to DVD jobs list": the checks, then the job. False when refused (the
    // message has been shown and is in *Message). SinglePassAnswer answers the
    // two-pass VP8 question.
    bool AddJob(ConversionOptions &Options, const TDVDChoices &Choices, QString *Message = nullptr,
                TAnswer SinglePassAnswer = TAnswer::No);
    // The same, asking the two-pass VP8 question of the user when it comes up; Done
    // gets whether the job was added, at once or once the user has answered.
    // Options must live as long as this run.
    void AddJob(ConversionOptions &Options, const TDVDChoices &Choices,
                std::function<void(bool)> Done);
    // Queues a job built elsewhere (its item is set to its place in the list).
    void AddBuiltJob(TDVDJob Job);
    int JobCount() const { return int(FJobs.size()); }
    const TDVDJob &Job(int Index) const { return FJobs.at(Index); }
    const TRow &Row(int Index) const { return FRows.at(Index); }
    void RemoveJobs(QList<int> Rows);
    // Asks first; the list is cleared when the user answers Yes.
    void ClearJobsAsk();
    void ClearJobs();

    // Start button: false when nothing started (no jobs: message shown).
    bool Start();
    // Stop button: asks first; the run stops when the user answers Yes.
    void StopBtnClick();
    // Stops without asking (closing the window, a terminal signal).
    void StopRun();
    bool IsRunning() const { return FRunning; }

    // Pause and resume of the whole run (button, SIGTSTP/SIGCONT headless).
    void Pause();
    void Resume();
    bool IsPaused() const { return FGuard.IsPaused(); }
    // "1/3 jobs, 0:14:30 left" (jobs are the rip's steps, as the total bar counts).
    QString EstimateText() const;
    // "0:14:30 left"; empty while unknown.
    QString TimeLeftText() const;
    TRunGuard &Guard() { return FGuard; }

    int StepProgress() const { return FStepProgress; }
    int TotalProgress() const { return FTotalProgress; }
    QString InfoText() const { return FInfoText; }
    QString ConsoleText() const { return FConsoleText; }
    QStringList FailedFiles() const { return FFailed; }
    // The slot that runs the jobs; its jobs hold the results of the last run.
    const TJobSlot &Slot() const { return *FSlot; }
    int TimePassed() const { return FTimePassed; }

    // Timer handlers (public so tests can step them).
    void DVDPosTimerTimer();
    void TimerTimer() {
        // The run's time leaves pauses out.
        if (!FGuard.IsPaused())
            ++FTimePassed;
    }

signals:
    void rowsChanged();       // rows added, removed or reset
    void rowChanged(int row); // one row's progress or state
    void runStarted();
    void runEnded();        // completed or stopped
    void progressChanged(); // bars, info and console texts
    // Paused or continued (by the user, or for space: why is then the message).
    void pausedChanged(bool paused, const QString &why);
    void completed(bool allFound);
    void stopped();
    void restoreFromTrayRequested();
    void saveChoicesRequested();
    void closeRequested();

private:
    bool AddCheckedJob(const ConversionOptions &Options, const TDVDChoices &Choices,
                       QString *Message);
    void SetRow(int Row, const QString &Progress, TRowState State);
    void StepEnded(int Job, int Step);
    void SlotFinished();
    void Complete();
    void OutputReport();
    void SampleSlot();
    void EndGuard(TRunOutcome::TStatus status);
    TRunGuard::TDiskNeed DiskNeed() const;

    TDVDEnvironment FEnvironment;
    std::function<TDVDRunSettings()> FSettingsProvider;
    TDVDRunSettings FSettings;
    TOutputReservation FReservation;
    QList<TDVDJob> FJobs;
    QList<TRow> FRows;
    QList<bool> FJobFailed;
    TJobSlot *FSlot = nullptr;
    QTimer FPosTimer;
    QTimer FTimer;
    bool FRunning = false;
    int FPostEncode = 0;
    int FTimePassed = 0;
    int FStepProgress = 0;
    int FTotalProgress = 0;
    QString FInfoText;
    QString FConsoleText;
    QStringList FFilesToCheck;
    int FLoggedLines = 0; // console lines of the slot already in the DVD log
    QStringList FFailed;
    TRunGuard FGuard;
    QString FNoticeText; // the end notice's text; empty for none
};
