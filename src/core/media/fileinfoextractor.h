#pragma once

#include "fileinfoitem.h"
#include "probeparse.h"

#include <QObject>
#include <QTimer>

class TProcessRunner;

// Probes one media file at a time: FFmpeg and MPlayer run on it at once, and each
// one's console output is read when it ends. Start() returns at once; the caller
// polls IsBusy() while the event loop runs (or waits for probeDone()). The results
// stay until the next Start().
//
// A probe never waits forever: a tool still running after timeoutMs() is stopped
// and the file counts as unreadable (TimedOut, duration "00:00:00.00").
class TFileInfoExtractor : public QObject {
    Q_OBJECT
public:
    enum TStatus { Reading, Done };

    TFileInfoExtractor(const QString &ffmpegPath, const QString &mencoderPath,
                       QObject *parent = nullptr);
    ~TFileInfoExtractor() override;

    void Start(const QString &fileName);
    bool IsBusy() const { return FFFMpegStatus != Done || FMEncoderStatus != Done; }
    // Stops whichever probe is still running; its status becomes Done once it ended.
    void Stop();

    void setTimeoutMs(int ms) { m_timeoutMs = ms; }
    int timeoutMs() const { return m_timeoutMs; }

    TStatus FFMpegStatus() const { return FFFMpegStatus; }
    TStatus MEncoderStatus() const { return FMEncoderStatus; }
    QString FileName() const { return m_result.FileName; }
    QStringList SubtitleFiles() const { return m_result.SubtitleFiles; }
    QStringList SubtitleTracks() const { return m_result.SubtitleTracks; }
    QList<int> SubtitleTrackIndexes() const { return m_result.SubtitleTrackIndexes; }
    QStringList AudioStreams() const { return m_result.AudioStreams; }
    QList<int> AudioIndexes() const { return m_result.AudioIndexes; }
    QList<int> AudioMencoderIndexes() const { return m_result.AudioMencoderIndexes; }
    QStringList AudioExtensions() const { return m_result.AudioExtensions; }
    QString DurationStr() const { return m_result.DurationStr; }
    int FFmpegVideoID() const { return m_result.FFmpegVideoIndex; }
    int MEncoderVideoID() const { return m_result.MencoderVideoIndex; }
    bool TimedOut() const { return m_result.TimedOut; }
    // Everything the last probe found, as one record.
    const TProbeResult &result() const { return m_result; }

    // Duration through MediaInfo, in whole seconds (MediaInfo reports milliseconds);
    // 0 when the file is missing or unreadable.
    static int GetMediaInfoDuration(const QString &path);
    // Both dates hold the file's last modification time; the current time when the
    // file is not found.
    static TFileDatePair GetFileDates(const QString &path);

signals:
    // Both probes have ended (or could not start).
    void probeDone();

private:
    void ffmpegEnded();
    void mencoderEnded();
    void timedOut();
    void checkDone();

    TProcessRunner *FFFMpegProcess;
    TProcessRunner *FMencoderProcess;
    TStatus FFFMpegStatus = Reading;
    TStatus FMEncoderStatus = Reading;
    TProbeResult m_result;
    QTimer m_timeout;
    int m_timeoutMs = 60000;
};
