/*
 * Turns one probe result into a list item, or refuses it. MakeMediaItem settles the length first,
 * because a file without a usable length is dropped before any track is copied. It then fills in
 * subtitles, audio and video, calling DefaultLanguageIndex once for each kind of track to
 * preselect one. No state is kept between calls.
 */
#include "mediaitemfactory.h"

#include "fileinfoextractor.h"
#include "timetext.h"

#include "external/mediainfo.h"

#include <QFileInfo>

#include <climits>

int DefaultLanguageIndex(const QStringList &tracks, const QString &languages) {
    if (tracks.isEmpty())
        return -1;
    const QStringList langs = languages.split(QLatin1Char(';'));
    // Languages form the outer loop, so their order outranks track order: with "english;eng" and
    // tracks "FRENCH", "ENG", ENGLISH misses both and ENG then picks index 1.
    for (const QString &lang : langs) {
        const QString wanted = lang.toUpper();
        // QString::contains finds an empty string in every text, so without this check an empty
        // piece would select track 0.
        if (wanted.isEmpty())
            continue; // an empty piece (a trailing ";") hits nothing
        for (qsizetype i = 0; i < tracks.size(); ++i) {
            if (tracks[i].contains(wanted, Qt::CaseSensitive))
                return int(i);
        }
    }
    return 0;
}

std::unique_ptr<TFileInfoItem> MakeMediaItem(const QString &path, const TProbeResult &probe,
                                             const QString &audioLanguages,
                                             const QString &subtitleLanguages,
                                             QString *durationText, QString *reason) {
    const QString name = QFileInfo(path).fileName();
    if (probe.TimedOut) {
        if (reason)
            *reason = QStringLiteral("Probing took too long, file skipped: ") + name;
        return nullptr;
    }
    auto item = std::make_unique<TFileInfoItem>();
    item->StartPosition = 0;
    // The length to the millisecond where a tool tells it, -1 when unknown.
    qint64 lengthMs = -1;
    if (!probe.DurationStr.isEmpty()) {
        item->EndPosition = TimeToInt(probe.DurationStr);
        lengthMs = probe.DurationMs;
    } else {
        lengthMs = TMediaInfoLib::durationMs(path);
        // An unknown length of -1 divides to 0 and is refused below; 400 ms also gives 0 but is
        // rescued as subSecond. The clamp comes before the narrowing to int, so a huge length
        // cannot overflow.
        item->EndPosition = int(qMin<qint64>(lengthMs / 1000, INT_MAX));
    }
    // Positions are whole seconds: a sound or clip shorter than a second is media
    // all the same and counts as one second, which covers all of it.
    const bool subSecond = item->EndPosition < 1 && lengthMs > 0;
    if (subSecond)
        item->EndPosition = 1;
    if (item->EndPosition < 1) {
        if (reason)
            *reason = QStringLiteral("Duration is zero: ") + name;
        return nullptr;
    }

    item->SubtitleFiles = probe.SubtitleFiles;
    item->SubtitleIndex = item->SubtitleFiles.isEmpty() ? -1 : 0;
    item->SubtitleDelay = 0;

    item->SubtitleTracks = probe.SubtitleTracks;
    item->SubtitleTrackIndexes = probe.SubtitleTrackIndexes;
    item->SubtitleTrackIndex = DefaultLanguageIndex(item->SubtitleTracks, subtitleLanguages);
    // External subtitle files take precedence over embedded tracks, though a default embedded
    // track is still chosen above.
    item->SelectedSubtitleType =
        item->SubtitleFiles.isEmpty() ? TSubtitleType::embedded : TSubtitleType::subfile;

    item->AudioTracks = probe.AudioStreams;
    item->AudioIDs = probe.AudioIndexes;
    item->AudioMencoderIDs = probe.AudioMencoderIndexes;
    item->AudioIndex = DefaultLanguageIndex(item->AudioTracks, audioLanguages);
    item->AudioExtensions = probe.AudioExtensions;
    item->AudioDelay = 0;

    // Copied after the sub-second adjustment, so a 400 ms clip gets 1 here as well.
    item->ConstDuration = item->EndPosition;
    item->FilePath = path;
    item->FileDate = TFileInfoExtractor::GetFileDates(path);
    item->FFMmpegVideoID = probe.FFmpegVideoIndex;
    item->MEncoderVideoID = probe.MencoderVideoIndex;
    if (item->FFMmpegVideoID != -1 || item->MEncoderVideoID != -1) {
        item->VideoWidth = probe.VideoWidth;
        item->VideoHeight = probe.VideoHeight;
    }

    if (durationText) {
        // The row shows the real length, not the one second the item counts as.
        if (subSecond)
            *durationText = SubSecondText(lengthMs);
        else
            *durationText =
                probe.DurationStr.isEmpty() ? IntegerToTime(item->EndPosition) : probe.DurationStr;
    }
    return item;
}
