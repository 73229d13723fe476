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
    : QObject(parent), m_decoder(QStringConverter::Utf8) {
    m_killTimer.setSingleShot(true);
    connect(&m_killTimer, &QTimer::timeout, this, [this] { signalGroup(SIGKILL); });
    m_readTimer.setSingleShot(true);
    connect(&m_readTimer, &QTimer::timeout, this, [this] {
        if (m_outputNotifier)
            m_outputNotifier->setEnabled(true);
    });
}

TProcessRunner::~TProcessRunner() {
    if (m_process) {
        m_process->disconnect(this);
        signalGroup(SIGKILL);
        // Deleting the process reaps the killed child.
        delete m_process;
        m_process = nullptr;
    }
    closeOutput();
}

qint64 TProcessRunner::processId() const {
    return m_process ? m_pid : 0;
}

bool TProcessRunner::start() {
    m_error.clear();
    if (m_process) {
        m_error = QStringLiteral("A process is already running");
        return false;
    }
    QStringList args;
    if (m_useArgumentList)
        args = m_argumentList;
    else if (!SplitCommandLine(m_arguments, &args, &m_error))
        return false;
    QString program = m_program;
    if (program.isEmpty()) {
        if (args.isEmpty()) {
            m_error = QStringLiteral("No program to run");
            return false;
        }
        program = args.takeFirst();
    }

    m_exitCode = 0;
    m_crashed = false;
    m_failedToStart = false;
    m_decoder.resetState();
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        m_error =
            QStringLiteral("Cannot create a pipe: %1").arg(QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    const int writeFd = fds[1];
    m_outputFd = fds[0];
    ::fcntl(m_outputFd, F_SETFL, ::fcntl(m_outputFd, F_GETFL) | O_NONBLOCK);

    m_process = new QProcess(this);
    m_process->setStandardOutputFile(QProcess::nullDevice());
    m_process->setStandardErrorFile(QProcess::nullDevice());
    if (!m_keepStdin)
        m_process->setStandardInputFile(QProcess::nullDevice());
    if (!m_workingDir.isEmpty())
        m_process->setWorkingDirectory(m_workingDir);
    const bool idle = m_idle;
    m_process->setChildProcessModifier([idle, writeFd] {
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
    m_outputNotifier = new QSocketNotifier(m_outputFd, QSocketNotifier::Read, this);
    connect(m_outputNotifier, &QSocketNotifier::activated, this, &TProcessRunner::outputReady);
    connect(m_process, &QProcess::finished, this, &TProcessRunner::handleFinished);
    connect(m_process, &QProcess::errorOccurred, this, &TProcessRunner::handleError);
    m_process->start(program, args, QIODevice::ReadWrite);
    ::close(writeFd);
    m_pid = m_process ? m_process->processId() : 0;
    return true;
}

void TProcessRunner::outputReady() {
    // Drain now, then leave the pipe alone for a moment so output that comes in
    // many small writes is read in one go.
    m_outputNotifier->setEnabled(false);
    readOutput();
    if (m_outputNotifier)
        m_readTimer.start(ReadIntervalMs);
}

void TProcessRunner::readOutput() {
    if (m_outputFd < 0)
        return;
    QByteArray bytes;
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(m_outputFd, buffer, sizeof buffer);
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
        return;
    const QString text = m_decoder.decode(bytes);
    deliver(m_console.feed(text));
}

void TProcessRunner::closeOutput() {
    m_readTimer.stop();
    delete m_outputNotifier;
    m_outputNotifier = nullptr;
    if (m_outputFd >= 0) {
        ::close(m_outputFd);
        m_outputFd = -1;
    }
}

void TProcessRunner::deliver(const QStringList &lines) {
    for (const QString &line : lines)
        emit lineRead(line);
}

void TProcessRunner::release() {
    m_killTimer.stop();
    if (m_process) {
        m_process->disconnect(this);
        m_process->deleteLater();
        m_process = nullptr;
    }
    m_pid = 0;
    m_paused = false;
}

void TProcessRunner::handleFinished(int exitCode, QProcess::ExitStatus status) {
    // The tool has ended, so all it wrote is in the pipe; whatever it left running
    // in its group is killed below, so there is nothing more to wait for.
    readOutput();
    closeOutput();
    deliver(m_console.finish());
    m_exitCode = exitCode;
    m_crashed = status == QProcess::CrashExit;
    // Whatever the tool left behind in its group goes with it.
    if (m_pid > 0)
        ::kill(-static_cast<pid_t>(m_pid), SIGKILL);
    release();
    emit finished(m_crashed ? -1 : exitCode);
}

void TProcessRunner::handleError(QProcess::ProcessError error) {
    if (error != QProcess::FailedToStart || !m_process)
        return;
    closeOutput();
    const QString why =
        QStringLiteral("Cannot start %1: %2").arg(m_process->program(), m_process->errorString());
    deliver(m_console.feed(why + QLatin1Char('\n')));
    m_exitCode = -1;
    m_crashed = true;
    m_failedToStart = true;
    release();
    // Deliver the end the same way as for a process that ran.
    QMetaObject::invokeMethod(
        this, [this] { emit finished(-1); }, Qt::QueuedConnection);
}

void TProcessRunner::signalGroup(int sig) {
    if (m_pid <= 0)
        return;
    ::kill(-static_cast<pid_t>(m_pid), sig);
    ::kill(static_cast<pid_t>(m_pid), sig);
}

bool TProcessRunner::pause() {
    if (!m_process || m_pid <= 0 || m_paused)
        return false;
    signalGroup(SIGSTOP);
    m_paused = true;
    return true;
}

bool TProcessRunner::resume() {
    if (!m_process || !m_paused)
        return false;
    signalGroup(SIGCONT);
    m_paused = false;
    return true;
}

void TProcessRunner::kill() {
    if (m_process)
        signalGroup(SIGKILL);
}

void TProcessRunner::terminate(int graceMs) {
    if (!m_process)
        return;
    signalGroup(SIGTERM);
    // A stopped process would keep the signal pending until it is continued.
    if (m_paused)
        resume();
    m_killTimer.start(graceMs);
}

bool TProcessRunner::writeLine(const QString &line) {
    if (!m_process || !m_keepStdin)
        return false;
    const QByteArray data = (line + QLatin1Char('\n')).toUtf8();
    return m_process->write(data) == data.size();
}

bool TProcessRunner::writeInput(const QByteArray &data) {
    if (!m_process || !m_keepStdin)
        return false;
    return m_process->write(data) == data.size();
}

void TProcessRunner::closeStdin() {
    if (m_process && m_keepStdin)
        m_process->closeWriteChannel();
}
