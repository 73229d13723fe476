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

    void setTimeoutMs(int ms) { FTimeoutMs = ms; }
    int timeoutMs() const { return FTimeoutMs; }

    TStatus FFMpegStatus() const { return FFFMpegStatus; }
    TStatus MEncoderStatus() const { return FMEncoderStatus; }
    QString FileName() const { return FResult.FileName; }
    QStringList SubtitleFiles() const { return FResult.SubtitleFiles; }
    QStringList SubtitleTracks() const { return FResult.SubtitleTracks; }
    QList<int> SubtitleTrackIndexes() const { return FResult.SubtitleTrackIndexes; }
    QStringList AudioStreams() const { return FResult.AudioStreams; }
    QList<int> AudioIndexes() const { return FResult.AudioIndexes; }
    QList<int> AudioMencoderIndexes() const { return FResult.AudioMencoderIndexes; }
    QStringList AudioExtensions() const { return FResult.AudioExtensions; }
    QString DurationStr() const { return FResult.DurationStr; }
    int FFmpegVideoID() const { return FResult.FFmpegVideoIndex; }
    int MEncoderVideoID() const { return FResult.MencoderVideoIndex; }
    bool TimedOut() const { return FResult.TimedOut; }
    // Everything the last probe found, as one record.
    const TProbeResult &result() const { return FResult; }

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
    TProbeResult FResult;
    QTimer FTimeout;
    int FTimeoutMs = 60000;
};
