#include "batchprobe.h"

#include "batchparse.h"
#include "external/commandline.h"
#include "external/processrunner.h"

#include <functional>

TBatchProbe::TBatchProbe(const QString &ffmpegPath, const QString &mplayerPath, QObject *parent)
    : QObject(parent), m_ffmpeg(new TProcessRunner(this)), m_mplayer(new TProcessRunner(this)) {
    m_ffmpeg->setProgram(ffmpegPath);
    m_mplayer->setProgram(mplayerPath);
    connectRunners();
    m_timeout.setSingleShot(true);
    connect(&m_timeout, &QTimer::timeout, this, &TBatchProbe::timedOut);
}

TBatchProbe::~TBatchProbe() {
    m_ffmpeg->kill();
    m_mplayer->kill();
}

void TBatchProbe::Start(const QStringList &files) {
    // Runs still going from an earlier start are killed and left to end on their
    // own (their runners go once they have ended); fresh runners take their place,
    // so nothing waits here and no old output mixes in.
    if (m_ffmpeg->isRunning() || m_mplayer->isRunning()) {
        for (TProcessRunner *&runner : {std::ref(m_ffmpeg), std::ref(m_mplayer)}) {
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
    m_timeout.stop();
    m_timedOut = false;
    m_mplayerExit = 0;
    m_files = files;
    m_results = QList<std::optional<TProbeResult>>(files.size());
    m_ffmpeg->clearLines();
    m_mplayer->clearLines();

    // The same arguments as the one-file probe, with every file in turn.
    QString ffmpegArgs = QStringLiteral(" -y");
    QString mplayerArgs = QStringLiteral(" -identify -frames 0 -vo null -ao null");
    bool quotable = true;
    for (const QString &file : files) {
        quotable = quotable && IsQuotablePath(file);
        ffmpegArgs += QStringLiteral(" -i ") + Quoted(file);
        mplayerArgs += QLatin1Char(' ') + Quoted(file);
    }
    m_ffmpeg->setArguments(ffmpegArgs);
    m_mplayer->setArguments(mplayerArgs);
    // Nothing that cannot be quoted is ever handed to a tool; such files simply get
    // no result here.
    m_ffmpegBusy = quotable && !files.isEmpty() && m_ffmpeg->start();
    m_mplayerBusy = quotable && !files.isEmpty() && m_mplayer->start();
    if (IsBusy())
        m_timeout.start(m_timeoutMs);
    else
        QTimer::singleShot(0, this, &TBatchProbe::toolEnded);
}

void TBatchProbe::connectRunners() {
    connect(m_ffmpeg, &TProcessRunner::finished, this, [this] {
        m_ffmpegBusy = false;
        toolEnded();
    });
    connect(m_mplayer, &TProcessRunner::finished, this, [this](int code) {
        m_mplayerExit = code;
        m_mplayerBusy = false;
        toolEnded();
    });
}

void TBatchProbe::Stop() {
    m_ffmpeg->kill();
    m_mplayer->kill();
}

void TBatchProbe::timedOut() {
    m_timedOut = true;
    Stop();
}

void TBatchProbe::toolEnded() {
    if (IsBusy())
        return;
    m_timeout.stop();
    const bool ran = !m_files.isEmpty() && !m_ffmpeg->lines().isEmpty();
    if (ran) {
        const QList<std::optional<QStringList>> ffmpeg =
            SplitFFmpegInputs(m_ffmpeg->lines(), m_files);
        const QList<std::optional<QStringList>> mplayer =
            SplitMPlayerFiles(m_mplayer->lines(), m_files, !m_timedOut && m_mplayerExit >= 0);
        for (qsizetype i = 0; i < m_files.size(); ++i) {
            if (!ffmpeg[i] || !mplayer[i])
                continue;
            TProbeResult result;
            result.FileName = m_files[i];
            result.SubtitleFiles = FindSubtitleFiles(m_files[i]);
            ParseFFmpegProbe(*ffmpeg[i], result);
            ParseMPlayerProbe(*mplayer[i], result);
            m_results[i] = result;
        }
    }
    m_ffmpeg->clearLines();
    m_mplayer->clearLines();
    emit probeDone();
}
