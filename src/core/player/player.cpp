/*
 * Runs MPlayer as a child process and keeps the player's status in step with it. StartPlaying
 * builds the arguments and Launch starts the process; after that each command goes through Send,
 * output lines arrive in OnMPlayerRead and the end of the process in OnMPlayerTerminate. Stopping
 * takes time, so FStopping marks a process that is on its way out, and FStartPending a start that
 * must wait for it. SetStatus is the one place where the status changes and is announced.
 */
#include "player.h"

#include "external/processrunner.h"
#include "playercommandline.h"
#include "playerparse.h"

namespace {
// Time MPlayer gets to act on "quit" before it is killed.
constexpr int QuitGraceMs = 1500;
} // namespace

TPlayer::TPlayer(const TPlayerEnvironment &environment, QObject *parent)
    : QObject(parent), FEnv(environment), FMPlayer(new TProcessRunner(this)) {
    FMPlayer->setProgram(FEnv.MPlayerPath);
    // Send writes commands during playback, so the input must stay open after the start.
    FMPlayer->setKeepStdinOpen(true);
    connect(FMPlayer, &TProcessRunner::lineRead, this, &TPlayer::OnMPlayerRead);
    connect(FMPlayer, &TProcessRunner::finished, this, &TPlayer::OnMPlayerTerminate);
    // Fires at most once for each "quit", and only if MPlayer has not ended by then.
    FQuitTimer.setSingleShot(true);
    connect(&FQuitTimer, &QTimer::timeout, this, [this] { FMPlayer->kill(); });
}

TPlayer::~TPlayer() {
    // The runner kills MPlayer's process group when it goes.
    FMPlayer->disconnect(this);
}

bool TPlayer::IsRunning() const {
    // A player told to stop counts as stopped while its MPlayer is ending.
    return FMPlayer->isRunning() && !FStopping;
}

qint64 TPlayer::ProcessId() const {
    return FMPlayer->processId();
}

bool TPlayer::StartPlaying() {
    if (IsRunning())
        return false;
    TCommandArgs args;
    // Tested before anything is changed, so a refused start leaves the last arguments, the command
    // text and an ending MPlayer as they were.
    if (!BuildPlayerArguments(Options, FEnv, &args))
        return false;
    // Kept in a member because a delayed start uses them later, from OnMPlayerTerminate.
    FArguments = args.Values();
    FCommandLine = BuildPlayerCommandLine(Options, FEnv);
    if (FMPlayer->isRunning()) {
        // The previous MPlayer is still ending: end it now, start when it is gone.
        FStartPending = true;
        FMPlayer->kill();
        SetStatus(psPlaying);
        // True here means the start is scheduled. If it fails later, that shows as psStopped and
        // the stopped signal.
        return true;
    }
    return Launch();
}

bool TPlayer::Launch() {
    // Progress begins at the start time, so a first position equal to it sends no progressChanged.
    // The cleared size lets the same picture size be announced again for the new run.
    FProgress = Options.StartTime;
    FVideoSize = QSize();
    FMPlayer->setProgram(FEnv.MPlayerPath);
    FMPlayer->setArgumentList(FArguments);
    FMPlayer->clearLines();
    // A failed start does not touch the status here; that is left to the callers.
    if (!FMPlayer->start()) {
        if (KeepMplayerOutput)
            FConsoleOutput << FMPlayer->errorString();
        return false;
    }
    SetStatus(psPlaying);
    return true;
}

bool TPlayer::Send(const QString &command) {
    if (!IsRunning())
        return false;
    // Any plain command resumes a paused MPlayer; while paused the picture stays
    // paused, as the status says.
    const bool keepPaused = FPlayerStatus == psPaused && command != QLatin1String(" pause ") &&
                            command != QLatin1String(" quit ");
    // While paused, " seek 90 2" goes out as "pausing_keep seek 90 2". The exceptions above are
    // compared as exact text, blanks included.
    const QString line = keepPaused ? QStringLiteral("pausing_keep") + command : command;
    if (!FMPlayer->writeLine(line))
        return false;
    emit commandSent(line);
    return true;
}

void TPlayer::SetStatus(TPlayerStatus status) {
    // Setting the same status again sends nothing, so Stop and the later end of MPlayer announce
    // psStopped once.
    if (status == FPlayerStatus)
        return;
    FPlayerStatus = status;
    emit statusChanged(status);
}

void TPlayer::Pause() {
    if (!Send(QStringLiteral(" pause ")))
        return;
    // MPlayer's "pause" is a toggle, so the status is flipped with it, and only after the command
    // was written.
    SetStatus(FPlayerStatus == psPlaying ? psPaused : psPlaying);
}

void TPlayer::Stop() {
    // Also cancels a start that is still waiting for the old process to end.
    FStartPending = false;
    // FStopping is set only after sending, because Send refuses commands once it is set. For the
    // same reason a second Stop does not restart the timer.
    if (Send(QStringLiteral(" quit "))) {
        FStopping = true;
        FQuitTimer.start(QuitGraceMs);
    }
    // The status follows at once; MPlayer's end confirms it.
    SetStatus(psStopped);
}

bool TPlayer::Seek(int position) {
    // The closing 2 makes the position absolute, in seconds; SeekBack and SeekForward use 0 for a
    // move relative to the current one.
    return Send(QStringLiteral(" seek ") + QString::number(position) + QStringLiteral(" 2"));
}

bool TPlayer::SeekBack(int seconds) {
    return Send(QStringLiteral(" seek -") + QString::number(seconds) + QStringLiteral(" 0"));
}

bool TPlayer::SeekForward(int seconds) {
    return Send(QStringLiteral(" seek +") + QString::number(seconds) + QStringLiteral(" 0"));
}

bool TPlayer::SetVolume(int level) {
    return Send(QStringLiteral(" volume ") + QString::number(level) + QStringLiteral(" 2"));
}

bool TPlayer::VolumeUp() {
    return Send(QStringLiteral("volume +1 0"));
}

bool TPlayer::VolumeDown() {
    return Send(QStringLiteral("volume -1 0"));
}

bool TPlayer::SubtitleDelayUp(int) {
    return Send(QStringLiteral(" sub_delay +0.1 0"));
}

bool TPlayer::SubtitleDelaYDown(int) {
    return Send(QStringLiteral(" sub_delay -0.1 0"));
}

bool TPlayer::AudioDelayUp(int) {
    return Send(QStringLiteral(" audio_delay +0.1 0"));
}

bool TPlayer::AudioDelayDown(int) {
    return Send(QStringLiteral(" audio_delay -0.1 0"));
}

bool TPlayer::RedrawSubtitles() {
    return Send(QStringLiteral("set_property sub_visibility 1"));
}

void TPlayer::OnMPlayerRead(const QString &line) {
    int seconds = FProgress;
    const TPlayerLineKind kind = ParsePlayerLine(line, &seconds);
    if (KeepMplayerOutput) {
        // Status lines come many times a second: the kept output holds the latest of
        // a run of them, as a console window would.
        if (kind == TPlayerLineKind::Position && FLastKeptWasStatus && !FConsoleOutput.isEmpty())
            FConsoleOutput.last() = line;
        else
            FConsoleOutput << line;
        // Any other line ends the run: two positions, a message and a position leave three
        // entries.
        FLastKeptWasStatus = kind == TPlayerLineKind::Position;
    }
    switch (kind) {
    case TPlayerLineKind::FontCache:
        SetStatus(psFontCache);
        return;
    case TPlayerLineKind::Position:
        FMplayerOutput = line;
        // Sent before FProgress is updated, so a receiver asking MplayerProgress() still gets the
        // previous position.
        emit positionRead(seconds);
        if (seconds != FProgress) {
            FProgress = seconds;
            emit progressChanged(seconds);
        }
        return;
    case TPlayerLineKind::Other:
        FMplayerOutput = line.isEmpty() ? QStringLiteral("N/A") : line;
        // Only a size that differs from the last one is announced; lines without a size leave it
        // alone.
        if (const QSize size = ParsePlayerVideoSize(line); size.isValid() && size != FVideoSize) {
            FVideoSize = size;
            emit videoSizeChanged(size);
        }
        return;
    }
}

void TPlayer::OnMPlayerTerminate() {
    // A timer left running could kill the MPlayer that is launched below.
    FQuitTimer.stop();
    FStopping = false;
    if (KeepMplayerOutput) {
        FConsoleOutput << FCommandLine;
        FLastKeptWasStatus = false;
    }
    // A successful restart returns without the stopped signal, so receivers see continuous
    // playing. If Launch fails, the code goes on as for an ordinary end.
    if (FStartPending) {
        FStartPending = false;
        if (Launch())
            return;
    }
    // The status changes first, so receivers of stopped already find psStopped.
    SetStatus(psStopped);
    emit stopped();
}
