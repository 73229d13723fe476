#include "batchprobe.h"

#include "batchparse.h"
#include "external/processrunner.h"
#include "probecommand.h"

#include <functional>

TBatchProbe::TBatchProbe(const QString &ffmpegPath, const QString &mplayerPath, QObject *parent)
    : QObject(parent), FFfmpeg(new TProcessRunner(this)), FMplayer(new TProcessRunner(this)) {
    FFfmpeg->setProgram(ffmpegPath);
    FMplayer->setProgram(mplayerPath);
    connectRunners();
    FTimeout.setSingleShot(true);
    connect(&FTimeout, &QTimer::timeout, this, &TBatchProbe::timedOut);
}

TBatchProbe::~TBatchProbe() {
    FFfmpeg->kill();
    FMplayer->kill();
}

void TBatchProbe::Start(const QStringList &files) {
    // Runs still going from an earlier start are killed and left to end on their
    // own (their runners go once they have ended); fresh runners take their place,
    // so nothing waits here and no old output mixes in.
    if (FFfmpeg->isRunning() || FMplayer->isRunning()) {
        for (TProcessRunner *&runner : {std::ref(FFfmpeg), std::ref(FMplayer)}) {
            const QString program = runner->program();
            runner->disconnect(this);
            connect(runner, &TProcessRunner::finished, runner, &QObject::deleteLater);
            runner->kill();
            if (!runner->isRunning())
                runner->deleteLater();
            runner = new TProcessRunner(this);
            runner->setProgram(program);
        }
        connectRunners();
    }
    FTimeout.stop();
    FTimedOut = false;
    FMplayerExit = 0;
    FFiles = files;
    FResults = QList<std::optional<TProbeResult>>(files.size());
    FFfmpeg->clearLines();
    FMplayer->clearLines();

    // The same arguments as the one-file probe, with every file in turn, each one
    // argument of its own.
    FFfmpeg->setArgumentList(FFmpegProbeArgs(files).Values());
    FMplayer->setArgumentList(MPlayerProbeArgs(files).Values());
    FFfmpegBusy = !files.isEmpty() && FFfmpeg->start();
    FMplayerBusy = !files.isEmpty() && FMplayer->start();
    if (IsBusy())
        FTimeout.start(FTimeoutMs);
    else
        QTimer::singleShot(0, this, &TBatchProbe::toolEnded);
}

void TBatchProbe::connectRunners() {
    connect(FFfmpeg, &TProcessRunner::finished, this, [this] {
        FFfmpegBusy = false;
        toolEnded();
    });
    connect(FMplayer, &TProcessRunner::finished, this, [this](int code) {
        FMplayerExit = code;
        FMplayerBusy = false;
        toolEnded();
    });
}

void TBatchProbe::Stop() {
    FFfmpeg->kill();
    FMplayer->kill();
}

void TBatchProbe::timedOut() {
    FTimedOut = true;
    Stop();
}

void TBatchProbe::toolEnded() {
    if (IsBusy())
        return;
    FTimeout.stop();
    const bool ran = !FFiles.isEmpty() && !FFfmpeg->lines().isEmpty();
    if (ran) {
        // The tools print the paths as they were given them.
        QStringList toolPaths;
        for (const QString &file : FFiles)
            toolPaths.append(ProbeToolPath(file));
        const QList<std::optional<QStringList>> ffmpeg =
            SplitFFmpegInputs(FFfmpeg->lines(), toolPaths);
        const QList<std::optional<QStringList>> mplayer =
            SplitMPlayerFiles(FMplayer->lines(), toolPaths, !FTimedOut && FMplayerExit >= 0);
        for (qsizetype i = 0; i < FFiles.size(); ++i) {
            if (!ffmpeg[i] || !mplayer[i])
                continue;
            TProbeResult result;
            result.FileName = FFiles[i];
            result.SubtitleFiles = FindSubtitleFiles(FFiles[i]);
            ParseFFmpegProbe(*ffmpeg[i], result);
            ParseMPlayerProbe(*mplayer[i], result);
            FResults[i] = result;
        }
    }
    FFfmpeg->clearLines();
    FMplayer->clearLines();
    emit probeDone();
}
