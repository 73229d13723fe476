/*
 * Carries SIGTSTP and SIGCONT from a signal handler into the Qt event loop through a pipe. The
 * handler writes the signal number as one byte, the socket notifier wakes ReadSignals, and that
 * emits the matching Qt signal in ordinary code, where slots may do what a handler must not. The
 * pipe and the previous handlers are process-wide, so one object at a time owns them and the
 * destructor hands them back.
 */
#include "pausesignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int g_pipe[2] = {-1, -1};
struct sigaction g_previousTstp {};
struct sigaction g_previousCont {};

// SIG_DFL and SIG_IGN are markers rather than functions and must not be called. Skipping SIG_DFL
// also means that Ctrl+Z does not stop the program.
void CallPrevious(const struct sigaction &previous, int sig, siginfo_t *info, void *context) {
    if (previous.sa_flags & SA_SIGINFO) {
        if (previous.sa_sigaction)
            previous.sa_sigaction(sig, info, context);
    } else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN &&
               previous.sa_handler != nullptr) {
        previous.sa_handler(sig);
    }
}

extern "C" void OnPauseSignal(int sig, siginfo_t *info, void *context) {
    // The handler can interrupt code that is about to read errno, and write may change it.
    const int saved = errno;
    const char byte = char(sig);
    // The pipe is non-blocking: when it is full the byte is dropped instead of hanging the program
    // inside the handler.
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
    CallPrevious(sig == SIGTSTP ? g_previousTstp : g_previousCont, sig, info, context);
    errno = saved;
}

} // namespace

TPauseSignals::TPauseSignals(QObject *parent) : QObject(parent) {
    // One watcher per process: the signals have one handler each.
    if (g_pipe[0] >= 0 || ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    FNotifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, &TPauseSignals::ReadSignals);
    struct sigaction sa {};
    sa.sa_sigaction = OnPauseSignal;
    sa.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGTSTP, &sa, &g_previousTstp);
    ::sigaction(SIGCONT, &sa, &g_previousCont);
}

TPauseSignals::~TPauseSignals() {
    if (!FNotifier)
        return;
    ::sigaction(SIGTSTP, &g_previousTstp, nullptr);
    ::sigaction(SIGCONT, &g_previousCont, nullptr);
    // The notifier goes before the descriptor it watches is closed.
    delete FNotifier;
    FNotifier = nullptr;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    // The value -1 marks the pipe as free, so a later object can become the watcher.
    g_pipe[0] = g_pipe[1] = -1;
}

void TPauseSignals::ReadSignals() {
    char buffer[16];
    ssize_t n = 0;
    // Reads until the pipe is empty; being non-blocking, it then returns -1 and the loop ends.
    while ((n = ::read(g_pipe[0], buffer, sizeof buffer)) > 0)
        for (ssize_t i = 0; i < n; ++i) {
            if (buffer[i] == SIGTSTP)
                emit toggleRequested();
            else if (buffer[i] == SIGCONT)
                emit resumeRequested();
        }
}

QString PauseStateLine(bool paused, const QString &why) {
    if (!why.isEmpty())
        return why;
    if (paused)
        return QStringLiteral("Paused: the tools are held. Press Ctrl+Z again or send "
                              "SIGCONT (kill -CONT %1) to continue.")
            .arg(::getpid());
    return QStringLiteral("Continuing.");
}
