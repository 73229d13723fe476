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
// normally (jobFinished, before the slot moves on).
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
    int FItem = 0; // row id in the progress list, 0 when none
    int FTerminateCounter = 0;
    bool FStartFailed = false;
    QPointer<TProgressList> FProgressList;
    std::function<bool()> FDeleteUnfinished;
};
