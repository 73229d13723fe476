#pragma once

#include "probeparse.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <optional>

class TProcessRunner;

// Probes several files with one FFmpeg run and one MPlayer run, both at once. Each
// tool is started only once for the whole group, which saves most of the cost of
// probing short files: starting either tool takes far longer than reading a file.
// Every file's result is read from exactly the lines a probe of that file alone
// would give. A file whose lines cannot be told apart with certainty (a tool gave
// up on it, crashed or ran too long) gets no result here and needs a probe of its
// own (TFileInfoExtractor).
class TBatchProbe : public QObject {
    Q_OBJECT
public:
    TBatchProbe(const QString &ffmpegPath, const QString &mplayerPath, QObject *parent = nullptr);
    ~TBatchProbe() override;

    // Any file names; each reaches the tools as one argument.
    void Start(const QStringList &files);
    bool IsBusy() const { return FFfmpegBusy || FMplayerBusy; }
    void Stop();
    void setTimeoutMs(int ms) { FTimeoutMs = ms; }

    const QStringList &files() const { return FFiles; }
    // One entry per file, in order; empty when the file needs a probe of its own.
    const QList<std::optional<TProbeResult>> &results() const { return FResults; }

signals:
    void probeDone();

private:
    void connectRunners();
    void toolEnded();
    void timedOut();

    TProcessRunner *FFfmpeg;
    TProcessRunner *FMplayer;
    bool FFfmpegBusy = false;
    bool FMplayerBusy = false;
    bool FTimedOut = false;
    int FMplayerExit = 0;
    QStringList FFiles;
    QList<std::optional<TProbeResult>> FResults;
    QTimer FTimeout;
    int FTimeoutMs = 60000;
};
