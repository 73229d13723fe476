#pragma once

#include "encode/encodejob.h"
#include "external/processrunner.h"
#include "progresslist.h"

#include <QObject>
#include <QPointer>

#include <functional>

// One worker slot: runs its list of encode jobs one tool process after another,
// keeps one row per started job in the progress list, samples every fifth console
// line of the running tool for its percentage, and signals each job that ends
// without a stop (jobFinished, before the slot moves on).
//
// Every job records how its tool ended. A job is done only when its tool exited
// with 0 and left its checked file, not empty. A job that is not done fails its
// item: the row shows "Failed", the main log names the file, the tool, how it
// ended and the tool's last lines, the item's later jobs are skipped, and the
// slot goes on with its next item. A tool that cannot be started fails the same way.
//
// The jobs of one item follow each other (same FileListIndex). Items that have not
// started can be taken away (TakeLastWaitingItem) and given to another slot
// (AddItemJobs), which starts them at once when it has finished its own.
//
// Reuse: ResetValues, fill EncodeJobs, Start.
class TMyProcess : public QObject {
    Q_OBJECT
public:
    explicit TMyProcess(QObject *parent = nullptr);
    ~TMyProcess() override;

    // The list the rows go to; may be null (no rows are kept then).
    void SetProgressList(TProgressList *list) { FProgressList = list; }
    // Asked when a stopped job ends: whether its unfinished output is to be deleted.
    void SetDeleteUnfinishedQuery(std::function<bool()> query) {
        FDeleteUnfinished = std::move(query);
    }

    void Start();
    void Stop();
    void ResetValues();
    // Holds and continues the running tool's whole process group.
    void Pause() { FProcess.pause(); }
    void Resume() { FProcess.resume(); }

    // The jobs with their results so far.
    TEncodeJobList EncodeJobs() const { return FEncodeJobs; }
    void SetEncodeJobs(const TEncodeJobList &jobs) { FEncodeJobs = jobs; }
    void AddEncodeJob(const TEncodeJob &job) { FEncodeJobs.append(job); }

    // Why the last Start() started nothing (None when it started a job).
    enum class TStartRefusal { None, AlreadyRunning, NoJobs, ToolMissing };
    TStartRefusal StartRefusal() const { return FStartRefusal; }
    // The latest sampled console line of the running job (or why it could not start).
    QString ConsoleOutput() const { return FConsoleOutput; }
    TEncoderStatus EncoderStatus() const { return FEncoderStatus; }
    int FilesDone() const { return FCommandIndex; }
    qint64 ProcessID() const { return FProcess.processId(); }
    QString CurrentFile() const;
    TProcessType CurrentProcessType() const;
    int CurrentDuration() const;
    QString Info() const;
    int CommandCount() const { return static_cast<int>(FEncodeJobs.size()); }
    QString ExeName() const;
    int FileIndex() const;
    int DurationIndex() const { return FDurationIndex; }
    bool StoppedByUser() const { return FStoppedByUser; }
    // Every console line collected since ResetValues, across the slot's jobs.
    QStringList GetConsoleOutput() const { return FProcess.lines(); }

    // Items none of whose jobs has started (the item in progress does not count).
    int WaitingItems() const;
    // Removes the jobs of the last waiting item and returns them; empty when none waits.
    TEncodeJobList TakeLastWaitingItem();
    // Appends the jobs of one item; a slot that has finished its own starts them.
    void AddItemJobs(const TEncodeJobList &jobs);
    // Starts the waiting jobs of a slot that is not working: one that has not started
    // yet (it had no jobs) or one that has finished its own. Returns whether it started.
    bool ResumeIfIdle();
    // Number of items with a job that ended and is not done (stopped jobs aside).
    int FailedItems() const;

    // How many of a failed tool's last console lines go into the main log.
    static constexpr int FailureTailLines = 5;

    // Percentage of the running job from the latest sampled line; 0 without one.
    int GetCurrentPercent() const;

    // How long a stopped tool gets to end on its own before it is killed.
    static constexpr int StopGraceMs = 2000;

signals:
    // A job ended normally; the slot has not advanced yet.
    void jobFinished();
    // The slot's process ended (normally or stopped) and the slot has moved on.
    void processEnded();

private:
    void HandleOutputLine(const QString &line);
    void HandleTermination();
    void StartJob(int index);
    void StartNext();
    void RecordEnd(TEncodeJob &job);
    void LogFailure(const TEncodeJob &job);
    void SkipRestOfItem(int item);
    int FirstWaitingJob() const;
    void AddRow(const TEncodeJob &job);
    void SetRowText(const QString &state, const QString &percent, int image);
    void DeleteUnfinishedFile();

    TProcessRunner FProcess;
    TEncodeJobList FEncodeJobs;
    int FCommandIndex = 0;
    int FDurationIndex = 0;
    QString FConsoleOutput;
    TStartRefusal FStartRefusal = TStartRefusal::None;
    TEncoderStatus FEncoderStatus = TEncoderStatus::esStopped;
    bool FStoppedByUser = false;
    // "Delete unfinished files" as it was when the stop came.
    bool FDeleteOnStop = false;
    int FItem = 0; // row id in the progress list, 0 when none
    int FTerminateCounter = 0;
    bool FStartFailed = false;
    QString FStartFailure; // why the pending job could not be started
    int FJobLineStart = 0; // console lines kept before the running job began
    QPointer<TProgressList> FProgressList;
    std::function<bool()> FDeleteUnfinished;
};
