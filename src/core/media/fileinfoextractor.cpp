/*
 * Probes one file with FFmpeg and MPlayer at the same time and gathers what both print into a
 * single FResult. Start() resets the state and launches the tools; each tool's end runs its own
 * handler, which parses the lines into FResult and marks that side Done. The handler that finds
 * both sides Done stops the timer and emits probeDone(). A timeout kills the tools, and the same
 * handlers then finish the probe.
 */
#include "fileinfoextractor.h"

#include "external/mediainfo.h"
#include "external/processrunner.h"
#include "probecommand.h"

#include <QFileInfo>

TFileInfoExtractor::TFileInfoExtractor(const QString &ffmpegPath, const QString &mencoderPath,
                                       QObject *parent)
    : QObject(parent), FFFMpegProcess(new TProcessRunner(this)),
      FMencoderProcess(new TProcessRunner(this)) {
    FFFMpegProcess->setProgram(ffmpegPath);
    FMencoderProcess->setProgram(mencoderPath);
    connect(FFFMpegProcess, &TProcessRunner::finished, this, &TFileInfoExtractor::ffmpegEnded);
    connect(FMencoderProcess, &TProcessRunner::finished, this, &TFileInfoExtractor::mencoderEnded);
    FTimeout.setSingleShot(true);
    connect(&FTimeout, &QTimer::timeout, this, &TFileInfoExtractor::timedOut);
}

// Kills the tools without waiting for them to end.
TFileInfoExtractor::~TFileInfoExtractor() {
    FFFMpegProcess->kill();
    FMencoderProcess->kill();
}

void TFileInfoExtractor::Start(const QString &fileName) {
    // A probe still running from an earlier start is killed and left to end on its
    // own (its runner goes once it has ended); a fresh runner takes its place, so
    // the old output cannot mix with this one and nothing waits here.
    auto renew = [this](TProcessRunner *&runner, void (TFileInfoExtractor::*ended)()) {
        if (!runner->isRunning())
            return;
        const QString program = runner->program();
        // Without this the killed run's end would call the handler and mark the new probe's side
        // Done too early.
        runner->disconnect(this);
        connect(runner, &TProcessRunner::finished, runner, &QObject::deleteLater);
        runner->kill();
        runner = new TProcessRunner(this);
        runner->setProgram(program);
        connect(runner, &TProcessRunner::finished, this, ended);
    };
    renew(FFFMpegProcess, &TFileInfoExtractor::ffmpegEnded);
    renew(FMencoderProcess, &TFileInfoExtractor::mencoderEnded);
    FTimeout.stop();
    FResult.clear();
    FResult.FileName = fileName;
    FFFMpegProcess->clearLines();
    FMencoderProcess->clearLines();
    FResult.SubtitleFiles = FindSubtitleFiles(fileName);

    // Both sides count as busy before either tool starts, so the probe cannot look finished
    // halfway through.
    FFFMpegStatus = Reading;
    FMEncoderStatus = Reading;
    FFFMpegProcess->setArgumentList(FFmpegProbeArgs({fileName}).Values());
    FMencoderProcess->setArgumentList(MPlayerProbeArgs({fileName}).Values());
    // A tool that did not start will not report an end, so its side is marked Done here; the other
    // tool can still deliver a result.
    if (!FFFMpegProcess->start())
        FFFMpegStatus = Done;
    if (!FMencoderProcess->start())
        FMEncoderStatus = Done;
    // When neither tool started, probeDone() is sent from the event loop, after Start() has
    // returned, as in a normal run.
    if (IsBusy())
        FTimeout.start(FTimeoutMs);
    else
        QTimer::singleShot(0, this, &TFileInfoExtractor::probeDone);
}

void TFileInfoExtractor::Stop() {
    FFFMpegProcess->kill();
    FMencoderProcess->kill();
}

void TFileInfoExtractor::ffmpegEnded() {
    FFFMpegStatus = Reading;
    ParseFFmpegProbe(FFFMpegProcess->lines(), FResult);
    FFFMpegProcess->clearLines();
    FFFMpegStatus = Done;
    checkDone();
}

void TFileInfoExtractor::mencoderEnded() {
    FMEncoderStatus = Reading;
    ParseMPlayerProbe(FMencoderProcess->lines(), FResult);
    FMencoderProcess->clearLines();
    FMEncoderStatus = Done;
    checkDone();
}

// The flag is set before the kill, so the handlers that run when the tools end already see it in
// checkDone().
void TFileInfoExtractor::timedOut() {
    FResult.TimedOut = true;
    Stop();
}

void TFileInfoExtractor::checkDone() {
    if (IsBusy())
        return;
    FTimeout.stop();
    // A killed tool may have printed a duration already; it is overwritten so that a timed-out
    // file does not pass as readable.
    if (FResult.TimedOut)
        FResult.DurationStr = QStringLiteral("00:00:00.00");
    emit probeDone();
}

int TFileInfoExtractor::GetMediaInfoDuration(const QString &path) {
    // MediaInfo counts milliseconds; the media list keeps whole seconds.
    return int(TMediaInfoLib::durationMs(path) / 1000);
}

TFileDatePair TFileInfoExtractor::GetFileDates(const QString &path) {
    TFileDatePair dates;
    dates.CreateDate = QDateTime::currentDateTime();
    dates.ModifiedDate = dates.CreateDate;
    const QFileInfo info(path);
    if (info.exists()) {
        dates.ModifiedDate = info.lastModified().toLocalTime();
        dates.CreateDate = dates.ModifiedDate;
    }
    return dates;
}
