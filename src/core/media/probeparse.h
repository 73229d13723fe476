#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// What one probe of a source file found. Filled by the FFmpeg and MPlayer output
// readers below; the audio lists are filled together, as are the subtitle lists.
struct TProbeResult {
    QString FileName;
    QStringList SubtitleFiles;
    QStringList SubtitleTracks;
    QList<int> SubtitleTrackIndexes;
    QStringList AudioStreams;
    QList<int> AudioIndexes;
    QList<int> AudioMencoderIndexes;
    QStringList AudioExtensions;
    int FFmpegVideoIndex = -1;
    int MencoderVideoIndex = -1;
    int VideoWidth = 0; // frame size of the video stream, 0 when not found
    int VideoHeight = 0;
    QString DurationStr = QStringLiteral("00:00:00.00");
    // The same duration to the millisecond, -1 when FFmpeg gave none (N/A, no line).
    qint64 DurationMs = -1;
    bool TimedOut = false; // a probe tool had to be stopped

    void clear() { *this = TProbeResult(); }
};

// File extension for an audio codec text (".ogg", ".mp3", ...); empty when unknown.
QString AudioExtensionForCodec(const QString &codec);

// Reads FFmpeg's description of its input: the duration, the audio streams and the
// video stream number and frame size. Stops at a stream number that is not a whole number.
void ParseFFmpegProbe(const QStringList &lines, TProbeResult &result);

// Reads MPlayer's identify lines: audio ids, the video id, embedded subtitle tracks,
// and the frame size when FFmpeg gave none.
void ParseMPlayerProbe(const QStringList &lines, TProbeResult &result);

// Subtitle files lying beside the source with the same base name, in the order
// ".srt", ".idx", ".ass", ".sub".
QStringList FindSubtitleFiles(const QString &sourcePath);
