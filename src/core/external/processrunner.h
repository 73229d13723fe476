#pragma once

#include "consoletext.h"

#include <QObject>
#include <QProcess>
#include <QSocketNotifier>
#include <QStringDecoder>
#include <QTimer>

// Runs one external tool at a time. Every tool of the program goes through here.
//
// - The program is given apart from its arguments: an argument list given as it is,
//   or an argument text split by SplitCommandLine (never a shell). With an empty
//   program the first argument is the program.
// - Standard output and error are merged and read as UTF-8 console text
//   (TConsoleText); each delivered line is signalled on the owner's thread and kept
//   until clearLines().
// - finished() comes after the last line and after the process is released, so
//   isRunning() is false inside it. A program that cannot be started still ends
//   with finished() (exit code -1) and a line saying why.
// - The child gets no terminal input unless stdin is kept open for writeLine();
//   it runs in its own process group, dies with this program, and can run at idle
//   priority.
class TProcessRunner : public QObject {
    Q_OBJECT
public:
    explicit TProcessRunner(QObject *parent = nullptr);
    ~TProcessRunner() override;

    void setProgram(const QString &program) { FProgram = program; }
    QString program() const { return FProgram; }
    void setArguments(const QString &argumentText) {
        FArguments = argumentText;
        FUseArgumentList = false;
    }
    QString arguments() const { return FArguments; }
    // The arguments as a list, given to the program as they are (nothing is split);
    // replaces the argument text until setArguments is called again.
    void setArgumentList(const QStringList &arguments) {
        FArgumentList = arguments;
        FUseArgumentList = true;
    }
    void setIdlePriority(bool idle) { FIdle = idle; }
    bool idlePriority() const { return FIdle; }
    void setKeepStdinOpen(bool open) { FKeepStdin = open; }
    // How long the output pipe is left alone after a read (DefaultReadIntervalMs
    // unless set): a longer pause means fewer, larger reads and later lines.
    static constexpr int DefaultReadIntervalMs = 50;
    void setReadInterval(int ms) { FReadInterval = ms; }
    int readInterval() const { return FReadInterval; }
    void setWorkingDirectory(const QString &dir) { FWorkingDir = dir; }

    // Starts the process. Returns false without starting anything (and without a
    // finished signal) when a process is running or the argument text is refused;
    // errorString() tells why.
    bool start();
    QString errorString() const { return FError; }

    bool isRunning() const { return FProcess != nullptr; }
    qint64 processId() const;
    int exitCode() const { return FExitCode; }
    // The last process ended by a signal, or could not be started at all.
    bool crashed() const { return FCrashed; }
    // The last process could not be started (missing program, not executable).
    bool failedToStart() const { return FFailedToStart; }
    // The signal that ended the last process; 0 when it exited or never started.
    int exitSignal() const { return FCrashed && !FFailedToStart ? FExitCode : 0; }

    // Stops and continues the whole process group (SIGSTOP, SIGCONT), so the tool's
    // own children pause with it. Ending a paused process continues it first.
    bool pause();
    bool resume();
    bool isPaused() const { return FPaused; }

    // Kills the process group at once.
    void kill();
    // Asks the process group to end, then kills it after graceMs.
    void terminate(int graceMs = 3000);

    bool writeLine(const QString &line);
    // Writes data as it is to the child's standard input (kept open with
    // setKeepStdinOpen); what the pipe cannot take yet is written as it drains.
    bool writeInput(const QByteArray &data);
    // Closes the child's standard input (kept open with setKeepStdinOpen), so a tool
    // reading it to its end goes on.
    void closeStdin();

    QStringList lines() const { return FConsole.lines(); }
    void clearLines() { FConsole.clear(); }

signals:
    void lineRead(const QString &line);
    void finished(int exitCode);

private:
    // Reads what the pipe holds and delivers its lines; false when it held nothing.
    bool readOutput();
    void outputReady();
    void closeOutput();
    void handleFinished(int exitCode, QProcess::ExitStatus status);
    void handleError(QProcess::ProcessError error);
    void deliver(const QStringList &lines);
    void release();
    void signalGroup(int sig);

    QString FProgram;
    QString FArguments;
    QStringList FArgumentList;
    bool FUseArgumentList = false;
    QString FWorkingDir;
    bool FIdle = false;
    bool FKeepStdin = false;
    QString FError;
    int FExitCode = 0;
    bool FCrashed = false;
    bool FFailedToStart = false;
    bool FPaused = false;
    qint64 FPid = 0;
    QProcess *FProcess = nullptr;
    QStringDecoder FDecoder;
    TConsoleText FConsole;
    QTimer FKillTimer;
    // The child's merged output arrives through a pipe of our own, drained at most
    // every read interval: a tool that prints a status line per frame then costs a
    // few wake-ups a second instead of one per line. While output keeps coming the
    // pipe is read on the interval's timer alone (one wake-up per read); the pipe
    // wakes us only when it had been quiet.
    int FReadInterval = DefaultReadIntervalMs;
    int FOutputFd = -1;
    QSocketNotifier *FOutputNotifier = nullptr;
    QTimer FReadTimer;
};
