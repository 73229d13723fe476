#pragma once

#include "encode/encodejob.h"
#include "external/processrunner.h"
#include "external/toolstep.h"
#include "run/outputcheck.h"

#include <QObject>
#include <QStringList>

// How a tool run ended.
struct TToolResult {
    enum Outcome { Running, Done, Failed, Stopped };
    Outcome Kind = Running;
    int FailedStep = -1;        // index of the step that failed; -1 when none
    int ExitCode = 0;           // that step's exit code (-1: did not start or crashed)
    bool ResultMissing = false; // every step exited 0 but the result is missing or empty
    // Every step exited 0 but the result lacks these kinds of streams ("audio", ...).
    QStringList MissingStreams;
    bool NotStarted = false; // the failed step's program could not be started
    QStringList LastLines;   // the tool's last console lines, for the failure message
};

// Runs the steps of one tool run (video to GIF, watermark, dub) one after another
// through the process runner, and judges the run by its tools' exit codes and its
// result file:
//
// - a step that exits non-zero (or cannot start, or crashes) ends the run there;
// - the run is done only when every step exited 0 and the result file exists, is
//   not empty and holds the streams it was made for;
// - after a failure or a stop the result file is removed when this run wrote it
//   (a file that was already there and was left untouched stays).
class TToolRun : public QObject {
    Q_OBJECT
public:
    explicit TToolRun(QObject *parent = nullptr);
    ~TToolRun() override;

    // Sets the steps, the file the run makes and the streams that file must hold;
    // only while idle.
    void SetJobs(const TEncodeJobList &jobs, const QString &resultPath,
                 const TOutputStreams &resultStreams = {});
    // The same for a tool job: its steps, and its last step's check.
    void SetJob(const TToolJob &job);
    TEncodeJobList Jobs() const { return FJobs; }
    QString ResultPath() const { return FResultPath; }

    // Starts the first step. False when a run is active or there are no steps.
    bool Start();
    // Ends the running tool (it gets a grace period, then it is killed).
    void Stop();
    bool IsRunning() const { return FRunning; }

    // The latest console line of the running tool, the running step's label, the
    // number of steps ended so far and the number of steps.
    QString ConsoleOutput() const { return FConsoleOutput; }
    QString Info() const;
    int FilesDone() const { return FCurrent; }
    int CommandCount() const { return static_cast<int>(FJobs.size()); }
    int CurrentStep() const { return FCurrent; }
    // Every console line of the run, all steps.
    QStringList ConsoleLines() const { return FRunner.lines(); }
    // Exit codes of the steps that ended, in order.
    QList<int> ExitCodes() const { return FExitCodes; }
    TToolResult Result() const { return FResult; }

    // The last non-empty lines of a console output (at most count).
    static QStringList TailLines(const QStringList &lines, int count = 6);

    static constexpr int StopGraceMs = 2000;

signals:
    void lineRead(const QString &line);
    void stepStarted(int index);
    // The run ended: done, failed or stopped (see Result()).
    void finished();

private:
    void StartStep(int index);
    void StepEnded(int exitCode, bool crashed, bool notStarted = false);
    void Finish(TToolResult::Outcome kind, int exitCode);
    bool ResultIsGood() const;
    void RemovePartialResult();

    TProcessRunner FRunner;
    TEncodeJobList FJobs;
    QString FResultPath;
    TOutputStreams FResultStreams;
    int FCurrent = 0;
    bool FRunning = false;
    bool FStopping = false;
    QString FConsoleOutput;
    QList<int> FExitCodes;
    TToolResult FResult;
    // What was at the result path before the run, so that a file the run never
    // touched is not removed.
    bool FResultExisted = false;
    qint64 FResultSize = -1;
    qint64 FResultMTime = 0;
};
