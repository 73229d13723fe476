#include "processrunner.h"

#include "commandline.h"

#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

TProcessRunner::TProcessRunner(QObject *parent)
    : QObject(parent), FDecoder(QStringConverter::Utf8) {
    FKillTimer.setSingleShot(true);
    connect(&FKillTimer, &QTimer::timeout, this, [this] { signalGroup(SIGKILL); });
    FReadTimer.setSingleShot(true);
    connect(&FReadTimer, &QTimer::timeout, this, [this] {
        if (!FOutputNotifier)
            return;
        // Output that kept coming is read here straight away instead of waking the
        // loop once more through the pipe.
        const bool read = readOutput();
        if (!FOutputNotifier)
            return; // the output has ended
        if (read)
            FReadTimer.start(FReadInterval);
        else
            FOutputNotifier->setEnabled(true);
    });
}

TProcessRunner::~TProcessRunner() {
    if (FProcess) {
        FProcess->disconnect(this);
        signalGroup(SIGKILL);
        // Deleting the process reaps the killed child.
        delete FProcess;
        FProcess = nullptr;
    }
    closeOutput();
}

qint64 TProcessRunner::processId() const {
    return FProcess ? FPid : 0;
}

bool TProcessRunner::start() {
    FError.clear();
    if (FProcess) {
        FError = QStringLiteral("A process is already running");
        return false;
    }
    QStringList args;
    if (FUseArgumentList)
        args = FArgumentList;
    else if (!SplitCommandLine(FArguments, &args, &FError))
        return false;
    QString program = FProgram;
    if (program.isEmpty()) {
        if (args.isEmpty()) {
            FError = QStringLiteral("No program to run");
            return false;
        }
        program = args.takeFirst();
    }

    FExitCode = 0;
    FCrashed = false;
    FFailedToStart = false;
    FDecoder.resetState();
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        FError =
            QStringLiteral("Cannot create a pipe: %1").arg(QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    const int writeFd = fds[1];
    FOutputFd = fds[0];
    ::fcntl(FOutputFd, F_SETFL, ::fcntl(FOutputFd, F_GETFL) | O_NONBLOCK);

    FProcess = new QProcess(this);
    FProcess->setStandardOutputFile(QProcess::nullDevice());
    FProcess->setStandardErrorFile(QProcess::nullDevice());
    if (!FKeepStdin)
        FProcess->setStandardInputFile(QProcess::nullDevice());
    if (!FWorkingDir.isEmpty())
        FProcess->setWorkingDirectory(FWorkingDir);
    const bool idle = FIdle;
    FProcess->setChildProcessModifier([idle, writeFd] {
        // Standard output and error both go into our pipe, merged.
        ::dup2(writeFd, STDOUT_FILENO);
        ::dup2(writeFd, STDERR_FILENO);
        // Own process group so a stop reaches the tool's own children too, and
        // the tool dies with us even when we crash.
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The lowest nice value rather than SCHED_IDLE: an idle-class tool that is
        // told to stop on a busy machine may not get the time to end.
        if (idle)
            ::setpriority(PRIO_PROCESS, 0, 19);
    });
    FOutputNotifier = new QSocketNotifier(FOutputFd, QSocketNotifier::Read, this);
    connect(FOutputNotifier, &QSocketNotifier::activated, this, &TProcessRunner::outputReady);
    connect(FProcess, &QProcess::finished, this, &TProcessRunner::handleFinished);
    connect(FProcess, &QProcess::errorOccurred, this, &TProcessRunner::handleError);
    FProcess->start(program, args, QIODevice::ReadWrite);
    ::close(writeFd);
    FPid = FProcess ? FProcess->processId() : 0;
    return true;
}

void TProcessRunner::outputReady() {
    // Drain now, then leave the pipe alone for a moment so output that comes in
    // many small writes is read in one go.
    FOutputNotifier->setEnabled(false);
    readOutput();
    if (FOutputNotifier)
        FReadTimer.start(FReadInterval);
}

bool TProcessRunner::readOutput() {
    if (FOutputFd < 0)
        return false;
    QByteArray bytes;
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(FOutputFd, buffer, sizeof buffer);
        if (n > 0) {
            bytes.append(buffer, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0) {
            // Every writer is gone.
            closeOutput();
        }
        break;
    }
    if (bytes.isEmpty())
        return false;
    const QString text = FDecoder.decode(bytes);
    deliver(FConsole.feed(text));
    return true;
}

void TProcessRunner::closeOutput() {
    FReadTimer.stop();
    delete FOutputNotifier;
    FOutputNotifier = nullptr;
    if (FOutputFd >= 0) {
        ::close(FOutputFd);
        FOutputFd = -1;
    }
}

void TProcessRunner::deliver(const QStringList &lines) {
    for (const QString &line : lines)
        emit lineRead(line);
}

void TProcessRunner::release() {
    FKillTimer.stop();
    if (FProcess) {
        FProcess->disconnect(this);
        FProcess->deleteLater();
        FProcess = nullptr;
    }
    FPid = 0;
    FPaused = false;
}

void TProcessRunner::handleFinished(int exitCode, QProcess::ExitStatus status) {
    // The tool has ended, so all it wrote is in the pipe; whatever it left running
    // in its group is killed below, so there is nothing more to wait for.
    readOutput();
    closeOutput();
    deliver(FConsole.finish());
    FExitCode = exitCode;
    FCrashed = status == QProcess::CrashExit;
    // Whatever the tool left behind in its group goes with it.
    if (FPid > 0)
        ::kill(-static_cast<pid_t>(FPid), SIGKILL);
    release();
    emit finished(FCrashed ? -1 : exitCode);
}

void TProcessRunner::handleError(QProcess::ProcessError error) {
    if (error != QProcess::FailedToStart || !FProcess)
        return;
    closeOutput();
    const QString why =
        QStringLiteral("Cannot start %1: %2").arg(FProcess->program(), FProcess->errorString());
    deliver(FConsole.feed(why + QLatin1Char('\n')));
    FExitCode = -1;
    FCrashed = true;
    FFailedToStart = true;
    release();
    // Deliver the end the same way as for a process that ran.
    QMetaObject::invokeMethod(
        this, [this] { emit finished(-1); }, Qt::QueuedConnection);
}

void TProcessRunner::signalGroup(int sig) {
    if (FPid <= 0)
        return;
    ::kill(-static_cast<pid_t>(FPid), sig);
    ::kill(static_cast<pid_t>(FPid), sig);
}

bool TProcessRunner::pause() {
    if (!FProcess || FPid <= 0 || FPaused)
        return false;
    signalGroup(SIGSTOP);
    FPaused = true;
    return true;
}

bool TProcessRunner::resume() {
    if (!FProcess || !FPaused)
        return false;
    signalGroup(SIGCONT);
    FPaused = false;
    return true;
}

void TProcessRunner::kill() {
    if (FProcess)
        signalGroup(SIGKILL);
}

void TProcessRunner::terminate(int graceMs) {
    if (!FProcess)
        return;
    signalGroup(SIGTERM);
    // A stopped process would keep the signal pending until it is continued.
    if (FPaused)
        resume();
    FKillTimer.start(graceMs);
}

bool TProcessRunner::writeLine(const QString &line) {
    if (!FProcess || !FKeepStdin)
        return false;
    const QByteArray data = (line + QLatin1Char('\n')).toUtf8();
    return FProcess->write(data) == data.size();
}

bool TProcessRunner::writeInput(const QByteArray &data) {
    if (!FProcess || !FKeepStdin)
        return false;
    return FProcess->write(data) == data.size();
}

void TProcessRunner::closeStdin() {
    if (FProcess && FKeepStdin)
        FProcess->closeWriteChannel();
}
