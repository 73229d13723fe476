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

    void setProgram(const QString &program) { m_program = program; }
    QString program() const { return m_program; }
    void setArguments(const QString &argumentText) {
        m_arguments = argumentText;
        m_useArgumentList = false;
    }
    QString arguments() const { return m_arguments; }
    // The arguments as a list, given to the program as they are (nothing is split);
    // replaces the argument text until setArguments is called again.
    void setArgumentList(const QStringList &arguments) {
        m_argumentList = arguments;
        m_useArgumentList = true;
    }
    void setIdlePriority(bool idle) { m_idle = idle; }
    bool idlePriority() const { return m_idle; }
    void setKeepStdinOpen(bool open) { m_keepStdin = open; }
    void setWorkingDirectory(const QString &dir) { m_workingDir = dir; }

    // Starts the process. Returns false without starting anything (and without a
    // finished signal) when a process is running or the argument text is refused;
    // errorString() tells why.
    bool start();
    QString errorString() const { return m_error; }

    bool isRunning() const { return m_process != nullptr; }
    qint64 processId() const;
    int exitCode() const { return m_exitCode; }
    // The last process ended by a signal, or could not be started at all.
    bool crashed() const { return m_crashed; }
    // The last process could not be started (missing program, not executable).
    bool failedToStart() const { return m_failedToStart; }
    // The signal that ended the last process; 0 when it exited or never started.
    int exitSignal() const { return m_crashed && !m_failedToStart ? m_exitCode : 0; }

    // Stops and continues the whole process group (SIGSTOP, SIGCONT), so the tool's
    // own children pause with it. Ending a paused process continues it first.
    bool pause();
    bool resume();
    bool isPaused() const { return m_paused; }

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

    QStringList lines() const { return m_console.lines(); }
    void clearLines() { m_console.clear(); }

signals:
    void lineRead(const QString &line);
    void finished(int exitCode);

private:
    void readOutput();
    void outputReady();
    void closeOutput();
    void handleFinished(int exitCode, QProcess::ExitStatus status);
    void handleError(QProcess::ProcessError error);
    void deliver(const QStringList &lines);
    void release();
    void signalGroup(int sig);

    QString m_program;
    QString m_arguments;
    QStringList m_argumentList;
    bool m_useArgumentList = false;
    QString m_workingDir;
    bool m_idle = false;
    bool m_keepStdin = false;
    QString m_error;
    int m_exitCode = 0;
    bool m_crashed = false;
    bool m_failedToStart = false;
    bool m_paused = false;
    qint64 m_pid = 0;
    QProcess *m_process = nullptr;
    QStringDecoder m_decoder;
    TConsoleText m_console;
    QTimer m_killTimer;
    // The child's merged output arrives through a pipe of our own, drained at most
    // every ReadIntervalMs: a tool that prints a status line per frame then costs
    // a few wake-ups a second instead of one per line.
    static constexpr int ReadIntervalMs = 50;
    int m_outputFd = -1;
    QSocketNotifier *m_outputNotifier = nullptr;
    QTimer m_readTimer;
};
