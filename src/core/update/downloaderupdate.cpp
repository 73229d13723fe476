/*
 * Runs youtube-dl's self-update as a child process and relays its output as signals. Start
 * launches the process, and the runner's finished signal produces a closing line followed by
 * finished.
 */
#include "downloaderupdate.h"

#include <QFileInfo>
#include <QTimer>

TDownloaderUpdate::TDownloaderUpdate(const QString &youtubeDlPath, QObject *parent)
    : QObject(parent), FPath(youtubeDlPath) {
    connect(&FRunner, &TProcessRunner::lineRead, this, &TDownloaderUpdate::lineRead);
    connect(&FRunner, &TProcessRunner::finished, this, [this](int exitCode) {
        // A crash is reported as -1, whatever exit code came with it.
        const int code = FRunner.crashed() ? -1 : exitCode;
        emit lineRead(code == 0 ? QStringLiteral("youtube-dl ended.")
                                : QStringLiteral("youtube-dl ended with exit code %1.").arg(code));
        emit finished(code);
    });
}

TDownloaderUpdate::~TDownloaderUpdate() {
    // Killed at once, with no grace period as in Stop.
    if (FRunner.isRunning())
        FRunner.kill();
}

bool TDownloaderUpdate::Start() {
    if (FRunner.isRunning())
        return false;
    // A missing program and a failed launch are reported through lineRead alone; finished does not
    // follow from these returns.
    if (!QFileInfo(FPath).isFile()) {
        emit lineRead(QStringLiteral("Cannot find youtube-dl: ") + FPath);
        return false;
    }
    FRunner.clearLines();
    FRunner.setProgram(FPath);
    FRunner.setArguments(QStringLiteral(" -U"));
    if (!FRunner.start()) {
        emit lineRead(FRunner.errorString());
        return false;
    }
    return true;
}

void TDownloaderUpdate::Stop() {
    if (FRunner.isRunning())
        FRunner.terminate(StopGraceMs);
}
