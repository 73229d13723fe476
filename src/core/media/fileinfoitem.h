#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// Which subtitle source a media item uses: a track inside the file or a file beside it.
enum class TSubtitleType { embedded, subfile };

// The two dates of a source file; both hold its last modification time (local time).
struct TFileDatePair {
    QDateTime CreateDate;
    QDateTime ModifiedDate;
};

// One source file of the converter: what the probe found plus the user's per-file
// choices. Durations and positions are whole seconds, delays seconds. A source
// shorter than one second has the duration 1, which covers all of it.
class TFileInfoItem {
public:
    int FFMmpegVideoID = -1;  // FFmpeg stream number of the video stream
    int MEncoderVideoID = -1; // MPlayer/MEncoder video id
    int VideoWidth = 0;       // the video's frame size as probed, 0 when not known
    int VideoHeight = 0;

    QStringList SubtitleFiles; // subtitle files beside the source (full paths)
    int SubtitleIndex = -1;
    double SubtitleDelay = 0.0;
    QStringList SubtitleTracks; // embedded subtitle track texts
    int SubtitleTrackIndex = -1;
    QList<int> SubtitleTrackIndexes; // MPlayer subtitle id of each track
    TSubtitleType SelectedSubtitleType = TSubtitleType::embedded;

    QStringList AudioTracks;     // audio stream texts
    int AudioIndex = -1;         // -1: no audio
    QList<int> AudioIDs;         // FFmpeg stream number of each track
    QList<int> AudioMencoderIDs; // MPlayer audio ids in MPlayer's order
    QStringList AudioExtensions; // file extension of each track
    double AudioDelay = 0.0;

    int StartPosition = 0;
    int EndPosition = 0;
    int ConstDuration = 0; // full duration, never changed after adding

    QString FilePath;
    TFileDatePair FileDate;

    // FFmpeg stream number of the chosen audio track, "1" when none is chosen.
    QString SelectedAudio() const {
        return inside(AudioIndex, AudioIDs.size()) ? QString::number(AudioIDs[AudioIndex])
                                                   : QStringLiteral("1");
    }
    // MPlayer audio id at the chosen position, "1" when outside.
    QString SelectedMEncoderAudio() const {
        return inside(AudioIndex, AudioMencoderIDs.size())
                   ? QString::number(AudioMencoderIDs[AudioIndex])
                   : QStringLiteral("1");
    }
    // Extension for the chosen audio track, ".wav" when none is chosen.
    QString SelectedAudioExt() const {
        return inside(AudioIndex, AudioExtensions.size()) ? AudioExtensions[AudioIndex]
                                                          : QStringLiteral(".wav");
    }
    QString SelectedSubtitleFile() const {
        return inside(SubtitleIndex, SubtitleFiles.size()) ? SubtitleFiles[SubtitleIndex]
                                                           : QString();
    }
    // MPlayer subtitle id of the chosen embedded track, empty when none.
    QString SelectedSubtitleTrack() const {
        return inside(SubtitleTrackIndex, SubtitleTrackIndexes.size())
                   ? QString::number(SubtitleTrackIndexes[SubtitleTrackIndex])
                   : QString();
    }

private:
    static bool inside(int index, qsizetype count) { return index >= 0 && index < count; }
};
