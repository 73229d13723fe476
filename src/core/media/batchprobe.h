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

    // The files must be absolute paths that the argument text can hold.
    void Start(const QStringList &files);
    bool IsBusy() const { return m_ffmpegBusy || m_mplayerBusy; }
    void Stop();
    void setTimeoutMs(int ms) { m_timeoutMs = ms; }

    const QStringList &files() const { return m_files; }
    // One entry per file, in order; empty when the file needs a probe of its own.
    const QList<std::optional<TProbeResult>> &results() const { return m_results; }

signals:
    void probeDone();

private:
    void connectRunners();
    void toolEnded();
    void timedOut();

    TProcessRunner *m_ffmpeg;
    TProcessRunner *m_mplayer;
    bool m_ffmpegBusy = false;
    bool m_mplayerBusy = false;
    bool m_timedOut = false;
    int m_mplayerExit = 0;
    QStringList m_files;
    QList<std::optional<TProbeResult>> m_results;
    QTimer m_timeout;
    int m_timeoutMs = 60000;
};
