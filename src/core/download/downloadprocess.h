#pragma once

#include "downloadjobs.h"
#include "encode/encodejob.h"

#include "external/processrunner.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

// One tool run of a download slot.
struct TDownloadJob {
    enum TKind {
        Tool,         // runs ProcessPath
        ConvertProbe, // probes Source with FFmpeg, then becomes the conversion jobs
    };
    TKind Kind = Tool;
    QString CommandLine;        // the argument text the tool is started with
    QString DisplayCommandLine; // the same as shown and stored (password as asterisks)
    QString ProcessPath;
    QString Info;       // "[Downloading]", "[Muxing]", ...
    int FileIndex = 0;  // the row
    QString StdinText;  // written to the tool's standard input, then closed
    QString Source;     // ConvertProbe: the downloaded file
    QString OutputPath; // the file the job writes, when one is known
};

// One download slot: runs its jobs one tool process after another and reports each
// job's state on its row. Every job's exit status is recorded. A job that fails
// (exit status not 0, or its output missing or empty) fails its row: the row's
// remaining jobs are skipped and the slot goes on with the next row.
//
// A ConvertProbe job runs FFmpeg on the downloaded file and is then replaced by the
// conversion jobs the expander makes from that probe.
class TDownloadProcess : public QObject {
    Q_OBJECT
public:
    // Makes the jobs that convert the probed file; false with *error when it cannot.
    using TExpander = std::function<bool(const TDownloadJob &probe, const QStringList &lines,
                                         QList<TDownloadJob> *jobs, QString *error)>;

    explicit TDownloadProcess(QObject *parent = nullptr);
    ~TDownloadProcess() override;

    void SetExpander(TExpander expander) { FExpander = std::move(expander); }

    void AddJob(const TDownloadJob &job) { FJobs.append(job); }
    const QList<TDownloadJob> &Jobs() const { return FJobs; }
    // The exit status of each job that ended (-1 for one that could not start,
    // the kill's status for a stopped one); absent for jobs not run.
    const QList<int> &ExitCodes() const { return FExitCodes; }

    void Start();
    void Stop();
    void ResetValues();
    // Gives up every job (the slot's tool is missing): each row fails with `why`.
    void FailAll(const QString &why);

    QString ConsoleOutput() const { return FConsoleOutput; }
    TEncoderStatus EncoderStatus() const { return FEncoderStatus; }
    int FilesDone() const { return FCommandIndex; }
    int CommandCount() const { return int(FJobs.size()); }
    qint64 ProcessID() const { return FProcess.processId(); }
    bool IsRunning() const { return FProcess.isRunning(); }
    bool StoppedByUser() const { return FStoppedByUser; }
    QString ExeName() const;
    int FileIndex() const;
    QString Info() const;
    QStringList GetConsoleOutput() const { return FOutput; }
    // Rows whose jobs failed in this slot.
    QList<int> FailedRows() const { return FFailedRows; }

signals:
    // A row's state text and percentage.
    void report(int row, const QString &text, int percent);
    // A row's last job has ended; ok is false when the row failed.
    void rowFinished(int row, bool ok);
    // A job ended (the slot may have moved on).
    void jobEnded();
    // The slot has no more jobs to run (done or stopped).
    void slotEnded();

private:
    void StartJob();
    void OnLine(const QString &line);
    void OnTerminate(int exitCode);
    void FailRow(int row, const QString &why);
    bool NextOfRowFollows() const;

    TProcessRunner FProcess;
    QList<TDownloadJob> FJobs;
    QList<int> FExitCodes;
    QList<int> FFailedRows;
    QStringList FOutput;
    int FCommandIndex = 0;
    int FLastPercent = 0; // the running job's latest percentage
    QString FConsoleOutput;
    TEncoderStatus FEncoderStatus = TEncoderStatus::esStopped;
    bool FStoppedByUser = false;
    TExpander FExpander;
};
