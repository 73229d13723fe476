/*
 * Polls on a timer and restarts the quiet clock when the output file's size has changed; Feed does
 * the same for a line from the tool. Check raises stalled() once that clock reaches the limit.
 */
#include "stallwatchdog.h"

#include <QFileInfo>

TStallWatchdog::TStallWatchdog(QObject *parent) : QObject(parent) {
    FTimer.setInterval(CheckIntervalMs);
    connect(&FTimer, &QTimer::timeout, this, &TStallWatchdog::Check);
}

void TStallWatchdog::Watch(int kind, const QString &outputFile) {
    FLimit = Limit(kind);
    FOutput = outputFile;
    FLastSize = OutputSize();
    FQuiet.Start();
    if (FLimit > 0)
        FTimer.start();
    else
        FTimer.stop();
}

void TStallWatchdog::Feed() {
    if (FTimer.isActive() && !FQuiet.IsPaused())
        FQuiet.Start();
}

void TStallWatchdog::Pause() {
    FQuiet.Pause();
}

void TStallWatchdog::Resume() {
    FQuiet.Resume();
}

void TStallWatchdog::Stop() {
    FTimer.stop();
    FQuiet.Reset();
}

qint64 TStallWatchdog::OutputSize() const {
    // -1 differs from the 0 of an empty file, so the file's appearance counts as work.
    if (FOutput.isEmpty())
        return -1;
    const QFileInfo info(FOutput);
    return info.exists() ? info.size() : -1;
}

void TStallWatchdog::Check() {
    if (FQuiet.IsPaused())
        return;
    const qint64 size = OutputSize();
    if (size != FLastSize) {
        FLastSize = size;
        FQuiet.Start();
        return;
    }
    if (FQuiet.Seconds() >= FLimit) {
        // Copied and stopped first, so that a handler may call Watch again.
        const int limit = FLimit;
        Stop();
        emit stalled(limit);
    }
}
