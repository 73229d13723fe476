#pragma once

#include "external/processrunner.h"
#include "external/toolstep.h"
#include "stallwatchdog.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

// A worker slot: runs its queued tool jobs one after another, the steps of a job
// one after another, one tool process at a time. Every subsystem runs its tools
// through slots of this type, so they share one stop policy, one progress protocol
// and one rule for what counts as done.
//
// - A step gets its Arguments.Values() as they are (no shell, no splitting), its
//   Stdin written and then closed (no input at all when empty).
// - A step is done only when its tool exited with 0, its CheckFile (when given)
//   exists, is not empty and holds CheckStreams, and the step hook (when set)
//   accepts it. Every step records how its tool ended (End, ExitStatus). A step that
//   is not done fails its job: Failure names the tool and how it ended, the job's
//   later steps are Skipped, the step's Output is removed when the step wrote it,
//   and the slot goes on with its next job.
// - A job's FilesToWrite are written before its first step; its TempFiles are
//   removed after its last step (whether done, failed or stopped).
// - Stop: the running tool's whole process group is asked to end (SIGTERM) and
//   killed after StopGraceMs; the step ends Stopped (not failed), the slot runs
//   nothing more until started again.
// - Progress: the progress parser gives a percentage for a line of the running
//   step's tool, or -1 when the line says nothing; it is kept between 0 and 100.
// - Work stealing: jobs none of whose steps started can be taken from the end of
//   the queue (TakeLastWaitingJob) and added to another slot; AddJob and Start on a
//   slot that has run out of jobs goes on with the added ones.
class TJobSlot : public QObject {
    Q_OBJECT
public:
    // A percentage for the line, or -1 when the line says nothing about progress.
    using TProgressParser = std::function<int(const TToolStep &step, const QString &line)>;
    // Called after a step is done, with the lines its tool printed. It may change the
    // job's later steps (append, replace); false fails the job, with *error as the
    // step's Failure.
    using TStepHook =
        std::function<bool(TToolJob &job, int step, const QStringList &stepLines, QString *error)>;
    // Changes what is started for a step (a remote slot runs it through ssh).
    using TCommandWrapper =
        std::function<void(const TToolStep &step, QString *program, QStringList *args)>;

    // How long a stopped tool gets to end on its own before it is killed.
    static constexpr int StopGraceMs = 2000;
    // A slot's tools are read in batches at most this often: their lines are looked
    // at for progress a few times a second, and a tool that prints a status line per
    // frame would otherwise wake the program twenty times a second per slot.
    static constexpr int ReadIntervalMs = 100;

    explicit TJobSlot(QObject *parent = nullptr);
    ~TJobSlot() override;

    void SetProgressParser(TProgressParser parser) { FParser = std::move(parser); }
    void SetStepHook(TStepHook hook) { FHook = std::move(hook); }
    // With keepStdinOpen, a command the wrapper changed gets an open standard input
    // that is never written: a remote command takes its end for the end of the
    // connection.
    void SetCommandWrapper(TCommandWrapper wrapper, bool keepStdinOpen = false) {
        FWrapper = std::move(wrapper);
        FWrapperKeepsStdin = keepStdinOpen;
    }
    // Every tool of the slot runs at the lowest priority.
    void SetIdlePriority(bool idle);
    // The tools of the steps the function picks run at the lowest priority.
    void SetIdlePriorityFor(std::function<bool(const TToolStep &)> idle) {
        FIdle = std::move(idle);
    }
    // Asked when a stop comes: whether the stopped step's output is to be removed.
    void SetRemoveStoppedOutput(std::function<bool()> ask) { FRemoveStopped = std::move(ask); }

    void AddJob(const TToolJob &job);
    // The jobs with their results so far.
    const QList<TToolJob> &Jobs() const { return FJobs; }
    // Forgets every job, line, result and pause; refused (false) while a tool runs.
    bool Clear();

    // Starts the next job that has not run. False when a tool runs already or no job
    // is waiting.
    bool Start();
    // Stops the running step (see above); nothing happens when none runs.
    void Stop();

    // Pauses the running tool's whole process group; a slot paused between steps
    // starts its next step only after Resume. A stop while paused still ends
    // everything within StopGraceMs.
    void Pause();
    void Resume();
    bool IsPaused() const { return FPaused; }

    // The stall watchdog: a step whose tool prints nothing and whose Output does not
    // grow for its kind's limit (TStallWatchdog::DefaultLimitSeconds unless set; 0
    // switches it off) is ended with the stop policy and run once more; a second
    // stall fails the job with "stalled after N s".
    TStallWatchdog &Watchdog() { return FWatchdog; }

    // A tool runs (or a step is ending), including a stopped one until it has ended.
    bool IsRunning() const { return FRunning; }
    // The last run of the slot ended by Stop (cleared by Start and Clear).
    bool WasStopped() const { return FStopped; }
    // The running job and step; -1 when none runs.
    int CurrentJob() const { return FRunning ? FJob : -1; }
    int CurrentStep() const { return FRunning ? FStep : -1; }
    // The running step's percentage from its latest line that told one; 0 when none runs.
    int Percent() const { return FRunning ? FPercent : 0; }
    // The latest line of the running or last tool.
    QString LastLine() const { return FLastLine; }
    // Every console line of the slot's tools since Clear.
    QStringList ConsoleLines() const { return FRunner.lines(); }
    qint64 ProcessId() const { return FRunner.processId(); }

    // Steps of all jobs that have ended (done, failed or skipped; a stopped one not).
    int StepsEnded() const;
    int StepCount() const;
    // Jobs none of whose steps has started (the running job does not count).
    int WaitingJobs() const;
    // Removes the last waiting job and returns it; a job without steps when none waits.
    TToolJob TakeLastWaitingJob();

    // The part of a step's Failure after the tool's name ("ended with exit code 3").
    static QString FailureHow(const TToolStep &step);

signals:
    void stepStarted(int job, int step);
    void lineRead(const QString &line);
    void progress(int job, int percent);
    void stepEnded(int job, int step);
    // A job ended done or failed (not stopped); the slot has not moved on yet.
    void jobEnded(int job);
    // A step stalled and is run once more.
    void stepRetried(int job, int step, int stalledSeconds);
    // Failed or stopped output was removed (error empty) or could not be (why).
    void outputRemoved(int job, int step, const QString &path, const QString &error);
    // The slot runs nothing any more: its jobs ran out, or a stop took effect.
    void finished();

private:
    void StartStep();
    void HandleLine(const QString &line);
    void HandleEnd();
    void RecordEnd(TToolStep &step);
    void FailStartLater(const QString &why);
    bool WriteFiles(const TToolJob &job, QString *error);
    void RemoveOutput(int job, int step);
    void RemoveTempFiles(const TToolJob &job);
    void FinishJob();
    void Advance();
    int FirstWaitingJob() const;

    void HandleStall(int seconds);

    TProcessRunner FRunner;
    TStallWatchdog FWatchdog;
    bool FPaused = false;
    bool FHeld = false;       // paused before the next step started
    int FStalledSeconds = 0;  // the running step is being ended for a stall
    QList<int> FStallRetries; // per job: stalled steps run again
    QList<TToolJob> FJobs;
    int FJob = 0;  // the running job, or the next one to run
    int FStep = 0; // the running step of FJob
    bool FRunning = false;
    bool FStopped = false;
    bool FRemoveOnStop = false;
    int FPercent = 0;
    QString FLastLine;
    QString FStartFailure; // why the pending step could not be started
    bool FStartFailed = false;
    int FStepLineStart = 0; // console lines kept before the running step began
    // The step's Output as it was before the step: whether the step wrote it.
    bool FOutputExisted = false;
    QDateTime FOutputModified;
    qint64 FOutputSize = -1;
    TProgressParser FParser;
    TStepHook FHook;
    TCommandWrapper FWrapper;
    bool FWrapperKeepsStdin = false;
    std::function<bool(const TToolStep &)> FIdle;
    std::function<bool()> FRemoveStopped;
};
