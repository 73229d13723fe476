#pragma once

#include <QObject>
#include <QString>

#include <cstdio>

class TConversionRun;
class QSocketNotifier;

// Follows a conversion run for a terminal user (--quit-when-done): prints the
// progress and the result on the given stream and says when the program should end,
// with 0 when every expected output was found, 1 when some were not, 2 when no run
// started (or 1 when a tool of the run could not be started at all) and 3 when
// the run was stopped (also by SIGINT or SIGTERM, which stop the
// run the way the Stop button does, without asking). A file that was given but not
// added (NoteNotAdded) makes a run whose outputs were all found end with 1 too.
class THeadlessRun : public QObject {
    Q_OBJECT
public:
    enum ExitCode { AllFound = 0, SomeFailed = 1, NothingStarted = 2, Stopped = 3 };

    THeadlessRun(TConversionRun &run, std::FILE *out, QObject *parent = nullptr);
    ~THeadlessRun() override;

    // Called once the start request has been handled: ends with NothingStarted when
    // no run is active (an empty list, a refused start).
    void CheckStarted();
    // A given file was not added to the list: printed at once and counted.
    void NoteNotAdded(const QString &path, const QString &reason);

signals:
    void finished(int exitCode);

private:
    void Print(const QString &text);
    void Finish(int code);
    void HandleSignal();

    TConversionRun &FRun;
    std::FILE *FOut;
    bool FDone = false;
    bool FStopRequested = false; // a signal came before the run started
    bool FFailedStart = false;   // stopped because a tool could not be started
    QString FLastProgress;
    int FNotAdded = 0;
    QSocketNotifier *FNotifier = nullptr;
};
