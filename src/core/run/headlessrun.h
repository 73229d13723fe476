#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <cstdio>

class TConversionRun;
class QSocketNotifier;

// Follows a conversion run for a terminal user (--quit-when-done): prints the
// progress, every main-log line about a file that was not added or not converted,
// and the result on the given stream, and says when the program should end: 0 when
// every file was added and converted, 1 when a file was not added or failed to
// convert (a tool that failed or could not start, an output missing or empty), 2
// when no run started and 3 when the run was stopped (also by SIGINT or SIGTERM,
// which stop the run the way the Stop button does, without asking). SIGTSTP (Ctrl+Z)
// pauses every tool instead of stopping the program; SIGCONT or a second SIGTSTP
// continues. Progress lines carry the whole queue's time left.
class THeadlessRun : public QObject {
    Q_OBJECT
public:
    enum ExitCode { AllFound = 0, SomeFailed = 1, NothingStarted = 2, Stopped = 3 };

    THeadlessRun(TConversionRun &run, std::FILE *out, QObject *parent = nullptr);
    ~THeadlessRun() override;

    // Called once the start request has been handled: ends with NothingStarted when
    // no run is active (an empty list, a refused start).
    void CheckStarted();

signals:
    void finished(int exitCode);
    // A termination signal came: whatever goes on before the run (adding files)
    // should stop too.
    void stopRequested();

private:
    static constexpr int HostCheckPollMs = 200;
    void Print(const QString &text);
    void Finish(int code);
    void HandleSignal();
    int NotAddedCount() const { return static_cast<int>(FNotAdded.size()); }

    TConversionRun &FRun;
    std::FILE *FOut;
    bool FDone = false;
    bool FStopRequested = false; // a signal came before the run started
    QStringList FNotAdded;       // files that were not added to the list
    QString FLastProgress;
    int FLastPosition = -1;
    QSocketNotifier *FNotifier = nullptr;
    static constexpr int EstimateIntervalMs = 30000;
    QTimer FEstimateTimer;
    QElapsedTimer FEstimateClock;
};
