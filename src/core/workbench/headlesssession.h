#pragma once

#include "app/startoptions.h"

#include <QObject>

#include <cstdio>
#include <memory>

class TWorkbench;
class TOptionsController;
class THeadlessRun;
class THeadlessDVD;
class THeadlessDownload;

// A run on the terminal without any window (TStartOptions::Headless): the conversion
// of "--quit-when-done LIST.txt runasap", the rip of "--dvd", the downloads of
// "--download". It loads the conversion choices as the main window's first showing
// does, starts the run the options ask for with the workbench's objects, prints the
// progress on Out, and says the exit status with finished(); then Close() runs the
// closing sequence.
class THeadlessSession : public QObject {
    Q_OBJECT
public:
    THeadlessSession(TWorkbench &bench, const TStartOptions &options, std::FILE *out,
                     QObject *parent = nullptr);
    ~THeadlessSession() override;

    // Right after the workbench's start: a list file's adding begins here, so that
    // its files are probed while the choices load.
    void Prepare();
    // From the event loop: the first-showing sequence, then the run.
    void Start();
    // A termination signal (SIGINT, SIGTERM, SIGHUP): the closing sequence stops
    // every tool; the status the run gives is kept.
    void Terminate();
    // The closing sequence: every tool stopped, temporary files removed, the
    // choices and logs saved. Once.
    void Close();
    // The exit status so far: -1 while nothing has ended.
    int Result() const { return FResult; }

signals:
    void finished(int exitCode);

private:
    void Finish(int code);
    void CheckConversionStarted();

    TWorkbench &FBench;
    TStartOptions FOptions;
    std::FILE *FOut;
    std::unique_ptr<TOptionsController> FController;
    std::unique_ptr<THeadlessRun> FConversion;
    std::unique_ptr<THeadlessDVD> FDVD;
    std::unique_ptr<THeadlessDownload> FDownload;
    int FResult = -1;
    bool FClosed = false;
};
