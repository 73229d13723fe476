#pragma once

#include "dvd/dvdjob.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class TProcessRunner;

// Runs the steps of every queued DVD job one after another, one tool at a time.
//
// Each step's exit status is recorded. A step that fails (exit status not 0, a crash,
// a tool that cannot be started) fails its job: the job's later steps are skipped
// and the next job's first step starts. Stop ends the running tool; the chain ends.
class TDVDRipProcess : public QObject {
    Q_OBJECT
public:
    enum TEncoderStatus { esEncoding, esStopped, esDone };

    explicit TDVDRipProcess(QObject *parent = nullptr);
    ~TDVDRipProcess() override;

    // Empties the step lists and the captured output.
    void ResetValues();
    // Appends the steps of Job, shown on row Row.
    void AddJob(const TToolJob &Job, int Row);

    // Starts the first step; false when a tool runs or there is no step.
    bool Start();
    // Ends the running tool; the chain ends with it.
    void Stop();

    QString ConsoleOutput() const { return FConsoleOutput; }
    TEncoderStatus EncoderStatus() const { return FEncoderStatus; }
    bool IsRunning() const;
    bool StoppedByUser() const { return FStoppedByUser; }
    int FilesDone() const { return FCommandIndex; }
    int CommandCount() const { return int(FCommandLines.size()); }
    TDVDProcessType CurrentProcessType() const;
    QString Info() const;
    QStringList CommandLines() const { return FCommandLines; }
    QStringList EncoderPaths() const { return FEncoderPaths; }
    QList<int> ListItemIndexes() const { return FListItemIndexes; }
    QStringList StepOutputs() const { return FStepOutputs; }
    // Exit status of every step that ran (-1 not started or could not start; steps
    // skipped after a failure keep -2).
    QList<int> ExitCodes() const { return FExitCodes; }
    // The running step's progress in percent from its latest kept console line.
    int GetStepProgress() const;
    // Every line captured since ResetValues, each step's lines followed by a line of
    // 45 "=".
    QStringList GetConsoleOutput() const { return FCaptured; }
    qint64 ProcessID() const;

signals:
    void stepStarted(int step, int row);
    void stepEnded(int step, int row, int exitCode);
    // The step failed: the rest of its job is skipped.
    void jobFailed(int row, const QString &why);
    void stoppedByUser(int row);
    void allDone();

private:
    void RunStep();
    void OnProcessRead(const QString &line);
    void OnProcessTerminate(int exitCode);

    TProcessRunner *FProcess = nullptr;
    QStringList FCommandLines;
    QStringList FEncoderPaths;
    QList<TDVDProcessType> FProcessTypes;
    QStringList FInfos;
    QList<int> FListItemIndexes;
    QStringList FStepOutputs;
    QList<int> FExitCodes;
    QStringList FCaptured;
    int FCommandIndex = 0;
    QString FConsoleOutput;
    TEncoderStatus FEncoderStatus = esStopped;
    bool FStoppedByUser = false;
    int FTerminateCounter = 0;
};
