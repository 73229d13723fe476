/*
 * Follows one conversion run for a terminal: the constructor ties the run's signals to printed
 * lines and exit codes. Unix signals take a detour through a pipe: the handler writes the signal
 * number, the socket notifier wakes HandleSignal in the event loop, and that pauses, continues or
 * stops the run. Completion, a stop and a run that never started all meet in Finish, which emits
 * finished once.
 */
#include "headlessrun.h"

#include "conversionrun.h"
#include "pausesignals.h"

#include "app/services.h"
#include "logs/logs.h"

#include "queueestimate.h"

#include <QDateTime>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Global because a signal handler is given no object; -1 means that no THeadlessRun holds the
// pipe.
int g_signalPipe[2] = {-1, -1};

// Runs in signal context, where only async-signal-safe calls such as write are allowed, so it just
// passes the number on as one byte. The pipe does not block: when it is full the byte is dropped
// and the program does not hang.
void OnSignal(int sig) {
    const char c = char(sig);
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &c, 1);
}

} // namespace

THeadlessRun::THeadlessRun(TConversionRun &run, std::FILE *out, QObject *parent)
    : QObject(parent), FRun(run), FOut(out) {
    connect(&FRun, &TConversionRun::runStarted, this, [this] {
        // The stop was asked for before the run began. It is carried out from the event loop,
        // after the code that emitted runStarted has returned.
        if (FStopRequested)
            QTimer::singleShot(0, this, [this] { FRun.StopRun(); });
        if (FRun.IsTakingItems())
            Print(QStringLiteral("Converting: %1 jobs so far in %2 processes, while the other "
                                 "files are added")
                      .arg(FRun.TotalCommandCount())
                      .arg(FRun.SlotsUsed()));
        else
            Print(QStringLiteral("Converting: %1 jobs in %2 processes")
                      .arg(FRun.TotalCommandCount())
                      .arg(FRun.SlotsUsed()));
    });
    connect(&FRun, &TConversionRun::allItemsTaken, this, [this] {
        Print(QStringLiteral("All files added: %1 jobs in %2 processes")
                  .arg(FRun.TotalCommandCount())
                  .arg(FRun.SlotsUsed()));
    });
    connect(&FRun, &TConversionRun::progressChanged, this, [this](int position, int maximum) {
        const QString text =
            QString::number(position) + QLatin1Char('/') + QString::number(maximum);
        // Jobs that join while files are added show with the next finished job.
        const bool moved = FLastProgress.isEmpty() || position != FLastPosition;
        // After 3/10, a change to 3/12 prints nothing because the position is the same; 4/12
        // prints. The very first pair prints even at position 0.
        if (maximum > 0 && text != FLastProgress && moved) {
            FLastProgress = text;
            FLastPosition = position;
            // A negative value means no estimate, and the time left is then omitted from the line.
            const double left = FRun.Guard().SecondsLeft(position, maximum);
            Print(QStringLiteral("Progress: ") + text + QStringLiteral(" jobs done") +
                  (left >= 0 && position < maximum
                       ? QStringLiteral(", ") + QueueEstimate::Duration(int(left)) +
                             QStringLiteral(" left")
                       : QString()));
            FEstimateClock.start();
        }
    });
    // Between finished jobs the estimate shows now and then.
    FEstimateTimer.setInterval(EstimateIntervalMs);
    // The timer ticks every 30 s on its own, while the clock counts from the last progress line. A
    // tick 10 s after such a line prints nothing, the next one at 40 s does. Until the first
    // progress line the clock is invalid and the ticks stay silent.
    connect(&FEstimateTimer, &QTimer::timeout, this, [this] {
        if (FRun.IsRunning() && !FRun.IsPaused() && FEstimateClock.isValid() &&
            FEstimateClock.elapsed() >= EstimateIntervalMs) {
            Print(QStringLiteral("Progress: ") + FRun.EstimateText());
            FEstimateClock.start();
        }
    });
    FEstimateTimer.start();
    connect(&FRun, &TConversionRun::pausedChanged, this,
            [this](bool paused, const QString &why) { Print(PauseStateLine(paused, why)); });
    // Every main-log line about a file that was not added or not converted.
    connect(&Services::logs(), &TLogs::fileProblemLogged, this,
            [this](TLogs::FileProblem kind, const QString &file, const QString &msg) {
                Print(msg);
                // A file reported twice is printed twice but counted once.
                if (kind == TLogs::FileProblem::NotAdded && !FNotAdded.contains(file))
                    FNotAdded.append(file);
            });
    connect(&FRun, &TConversionRun::completed, this, [this](bool) {
        const int failed = FRun.FailedCount();
        const int notAdded = NotAddedCount();
        QStringList parts;
        if (failed > 0)
            parts << QStringLiteral("%1 files failed to convert").arg(failed);
        if (notAdded > 0)
            parts << QStringLiteral("%1 files were not added").arg(notAdded);
        Print(QStringLiteral("Finished after %1 s: %2")
                  .arg(FRun.TimePassed())
                  .arg(parts.isEmpty() ? QStringLiteral("all output files found")
                                       : parts.join(QStringLiteral(", "))));
        // A single failed or not added file is enough for SomeFailed, even if the others were
        // converted.
        Finish(parts.isEmpty() ? AllFound : SomeFailed);
    });
    connect(&FRun, &TConversionRun::stopped, this, [this] {
        Print(QStringLiteral("Conversion stopped."));
        // The stopped tools end first, so that their unfinished files can go.
        auto *wait = new QTimer(this);
        connect(wait, &QTimer::timeout, this, [this, wait] {
            if (FRun.AnyProcessRunning())
                return;
            // The timer is still delivering its own signal here, so it must not be deleted
            // directly.
            wait->deleteLater();
            Finish(Stopped);
        });
        wait->start(100);
    });

    // Only one object at a time owns the pipe and the handlers; another one finds the pipe open
    // and keeps FNotifier null. Both ends close on exec, so that started tools do not inherit
    // them, and neither blocks, so that the reading loop in HandleSignal ends when the pipe is
    // empty.
    if (g_signalPipe[0] < 0 && ::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) == 0) {
        FNotifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, this);
        connect(FNotifier, &QSocketNotifier::activated, this, &THeadlessRun::HandleSignal);
        struct sigaction sa {};
        sa.sa_handler = OnSignal;
        sigemptyset(&sa.sa_mask);
        ::sigaction(SIGINT, &sa, nullptr);
        ::sigaction(SIGTERM, &sa, nullptr);
        // Ctrl+Z would stop this program and leave its tools running: it pauses
        // the tools instead, and SIGCONT (or a second Ctrl+Z) continues them.
        ::sigaction(SIGTSTP, &sa, nullptr);
        ::sigaction(SIGCONT, &sa, nullptr);
    }
}

THeadlessRun::~THeadlessRun() {
    // The default actions come back before the pipe closes, since a handler still in place would
    // write to a closed or reused descriptor. The -1 at the end lets a later object open a new
    // pipe.
    if (FNotifier) {
        ::signal(SIGINT, SIG_DFL);
        ::signal(SIGTERM, SIG_DFL);
        ::signal(SIGTSTP, SIG_DFL);
        ::signal(SIGCONT, SIG_DFL);
        delete FNotifier;
        ::close(g_signalPipe[0]);
        ::close(g_signalPipe[1]);
        g_signalPipe[0] = g_signalPipe[1] = -1;
    }
}

void THeadlessRun::CheckStarted() {
    // The hosts are tried before the run starts: look again once they have answered.
    if (!FDone && FRun.IsCheckingHosts()) {
        QTimer::singleShot(HostCheckPollMs, this, &THeadlessRun::CheckStarted);
        return;
    }
    // Comes before the general case below, so that a signal during the adding of files gives
    // Stopped and not NothingStarted.
    if (!FDone && !FRun.IsRunning() && FStopRequested) {
        Finish(Stopped);
        return;
    }
    if (!FDone && !FRun.IsRunning()) {
        if (NotAddedCount() > 0)
            Print(QStringLiteral("%1 files were not added.").arg(NotAddedCount()));
        Print(QStringLiteral("No conversion was started (empty list, no output folder or "
                             "the options were refused)."));
        Finish(NothingStarted);
    }
}

void THeadlessRun::HandleSignal() {
    char buf[16];
    bool stop = false;
    ssize_t n = 0;
    // One wake-up may stand for several signals, so the pipe is read until it is empty. Pausing
    // and continuing happen at once and in order; a stop is only noted, so that two quick Ctrl+C
    // read together stop the run once.
    while ((n = ::read(g_signalPipe[0], buf, sizeof buf)) > 0) {
        for (ssize_t i = 0; i < n; ++i) {
            if (buf[i] == SIGTSTP) {
                if (FRun.IsRunning() && FRun.IsPaused())
                    FRun.Resume();
                else
                    FRun.Pause();
            } else if (buf[i] == SIGCONT) {
                FRun.Resume();
            } else {
                stop = true;
            }
        }
    }
    if (!stop)
        return;
    Print(QStringLiteral("Stopping..."));
    emit stopRequested();
    if (FRun.IsRunning())
        FRun.StopRun();
    else
        FStopRequested = true; // still adding files: no run starts
}

void THeadlessRun::Print(const QString &text) {
    const QString line = QLatin1Char('[') +
                         QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss")) +
                         QStringLiteral("] ") + text + QLatin1Char('\n');
    std::fputs(line.toLocal8Bit().constData(), FOut);
    // Standard streams that lead to a file or pipe are buffered in blocks; the flush makes each
    // line appear at once.
    std::fflush(FOut);
}

void THeadlessRun::Finish(int code) {
    // The first code wins: later calls change nothing.
    if (FDone)
        return;
    FDone = true;
    emit finished(code);
}
