/*
 * Checks a table model that keeps media items and the texts of their rows together, the choice of
 * a default track by language, and the building of an item from a probe result. The list tests
 * fill a list through two helpers, change it by row number, then read items and row texts back, so
 * a row that drifts from its item fails. The item tests hand-fill a probe result and pass it to
 * the factory, which returns either an item or nothing plus a reason. The last test also needs
 * MediaInfo loaded before the factory can measure a real clip.
 */
#include "app/services.h"
#include "external/mediainfo.h"
#include "logs/logs.h"
#include "media/mediaitemfactory.h"
#include "media/medialist.h"
#include "testutil.h"

#include <QFileInfo>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace {

// EndPosition and ConstDuration get the same value, so the item is not trimmed at its end. The
// default of 10 agrees with the "00:00:10" text that fill() passes for each row.
std::unique_ptr<TFileInfoItem> namedItem(const QString &name, int duration = 10) {
    auto item = std::make_unique<TFileInfoItem>();
    item->FilePath = "/media/" + name;
    item->EndPosition = duration;
    item->ConstDuration = duration;
    return item;
}

// The names of the items in list order, and checks that every row shows its item.
QStringList namesInStep(const TMediaList &list) {
    QStringList names;
    // These are EXPECT checks because gtest's ASSERT macros return without a value and cannot be
    // used in a function that returns a list.
    EXPECT_EQ(list.rowCount(), list.count());
    for (int i = 0; i < list.count(); ++i) {
        const QString name = QFileInfo(list.item(i).FilePath).fileName();
        EXPECT_EQ(list.rowText(i, TMediaList::FileNameColumn), name) << i;
        EXPECT_EQ(list.data(list.index(i, 0)).toString(), name) << i;
        names.append(name);
    }
    return names;
}

TMediaList &fill(TMediaList &list, const QStringList &names) {
    for (const QString &n : names)
        list.append(namedItem(n), "00:00:10");
    return list;
}

TEST(MediaList, RowsAndColumnsOfAddedItems) {
    TMediaList list;
    list.append(namedItem("clip one.mp4", 70), "00:01:10");
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(list.columnCount(), 4);
    const QStringList headers = {"File Name", "Duration", "Audio Delay", "Subtitle Delay"};
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(list.headerData(c, Qt::Horizontal).toString(), headers[c]);
    EXPECT_EQ(list.rowText(0, TMediaList::FileNameColumn), "clip one.mp4");
    EXPECT_EQ(list.rowText(0, TMediaList::DurationColumn), "00:01:10");
    EXPECT_EQ(list.rowText(0, TMediaList::AudioDelayColumn), "0");
    EXPECT_EQ(list.rowText(0, TMediaList::SubtitleDelayColumn), "0");
    // The audio text comes first, the subtitle text second. Different values, one of them
    // negative, would expose swapped columns.
    list.setDelayTexts(0, "1.5", "-0.2");
    EXPECT_EQ(list.rowText(0, TMediaList::AudioDelayColumn), "1.5");
    EXPECT_EQ(list.rowText(0, TMediaList::SubtitleDelayColumn), "-0.2");

    // The range is 50 - 20 = 30 seconds. Trimming must leave ConstDuration at the full 70.
    list.item(0).StartPosition = 20;
    list.item(0).EndPosition = 50;
    EXPECT_EQ(list.RangeDuration(0), 30);
    EXPECT_EQ(list.item(0).ConstDuration, 70);
}

TEST(MediaList, RemoveMoveAndClearKeepRowsWithItems) {
    TMediaList list;
    fill(list, {"a", "b", "c", "d", "e"});
    EXPECT_EQ(namesInStep(list), (QStringList{"a", "b", "c", "d", "e"}));

    // Both numbers mean rows as they were before the call: 3 is "d" and 1 is "b", so "a", "c" and
    // "e" remain.
    list.removeRows({3, 1});
    EXPECT_EQ(namesInStep(list), (QStringList{"a", "c", "e"}));

    // Rows 0 and 2 of three, Down: row 0 moves to 1, the last row stays.
    EXPECT_EQ(list.moveDown({0, 2}), (QList<int>{1, 2}));
    EXPECT_EQ(namesInStep(list), (QStringList{"c", "a", "e"}));

    // Up: a selected row 0 stays, others move one up.
    EXPECT_EQ(list.moveUp({0, 2}), (QList<int>{0, 1}));
    EXPECT_EQ(namesInStep(list), (QStringList{"c", "e", "a"}));

    list.clear();
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.rowCount(), 0);
}

TEST(MediaList, MovingASelectedBlockAtTheEdgeKeepsItsOrder) {
    TMediaList list;
    fill(list, {"a", "b", "c", "d"});
    // A block touching the top cannot move; its rows must not trade places.
    EXPECT_EQ(list.moveUp({0, 1}), (QList<int>{0, 1}));
    EXPECT_EQ(namesInStep(list), (QStringList{"a", "b", "c", "d"}));
    // The same rule at the bottom: row 3 has nowhere to go, so row 2 must stay too, or "c" and "d"
    // would swap.
    EXPECT_EQ(list.moveDown({2, 3}), (QList<int>{2, 3}));
    EXPECT_EQ(namesInStep(list), (QStringList{"a", "b", "c", "d"}));
    // A free block moves as a whole.
    EXPECT_EQ(list.moveUp({1, 2}), (QList<int>{0, 1}));
    EXPECT_EQ(namesInStep(list), (QStringList{"b", "c", "a", "d"}));
    // Going down, the lower row has to move first: "c" passes "a", then "b" passes "a". Starting
    // with row 0 would swap "b" and "c" and end as c, a, b, d.
    EXPECT_EQ(list.moveDown({0, 1}), (QList<int>{1, 2}));
    EXPECT_EQ(namesInStep(list), (QStringList{"a", "b", "c", "d"}));
    // Out-of-range rows are ignored.
    list.removeRows({7, -1});
    list.remove(9);
    EXPECT_EQ(namesInStep(list), (QStringList{"a", "b", "c", "d"}));
}

TEST(MediaList, ViewSignalsFollowEveryChange) {
    TMediaList list;
    // A spy records only what is emitted after it is built, so all four are attached before the
    // list is filled.
    QSignalSpy inserted(&list, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&list, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&list, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&list, &QAbstractItemModel::modelReset);
    fill(list, {"a", "b", "c"});
    EXPECT_EQ(inserted.count(), 3);
    // The swap of two rows is announced once, as changed data rather than as a removal and an
    // insertion.
    list.moveDown({0});
    EXPECT_EQ(changed.count(), 1);
    // Ascending rows are the hard case. If row 0 went first and row 2 were then looked up in the
    // two rows left, it would be out of range and only one removal would be signalled.
    list.removeRows({0, 2});
    EXPECT_EQ(removed.count(), 2);
    list.clear();
    EXPECT_EQ(reset.count(), 1);
}

TEST(DefaultLanguage, SearchOrderAndSubstringQuirk) {
    const QStringList engJpn = {"ENG, AC3, 48000 HZ, 5.1(SIDE), FLTP, 384 KB/S",
                                "JPN, AAC (LC), 48000 HZ, STEREO"};
    // The setting is split at semicolons, and the first language found in some track decides. With
    // "english;eng;en" on FRE and ENG tracks, "english" hits nothing and "eng" hits track 1.
    // Without a hit the answer is 0, and with no tracks it is -1. Empty pieces, as in ";;fre;",
    // have to be skipped, since an empty text is contained in every track.
    const struct {
        QStringList tracks;
        const char *languages;
        int index;
    } cases[] = {
        {engJpn, "japanese;jpn", 1},
        {engJpn, "fre", 0},
        {engJpn, "english;eng;en", 0},
        {{"FRE, AAC", "ENG, AAC"}, "english;eng;en", 1},
        // Languages are tried in the setting's order, not the tracks' order.
        {{"FRE, AAC", "ENG, AAC"}, "eng;fre", 1},
        // The whole text is searched: "de" hits "5.1(SIDE)" of the first track.
        {{"FRE, DTS, 48000 HZ, 5.1(SIDE)", "DEU, AC3, 48000 HZ, STEREO"}, "de", 0},
        // "Und" is not upper case, so "und" never hits it.
        {{"ENG, MP3", "Und, MP3"}, "und", 0},
        {{"ENG, MP3", "FRE, MP3"}, "", 0},
        {{"ENG, MP3", "FRE, MP3"}, ";;fre;", 1},
        {{}, "english;eng;en", -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DefaultLanguageIndex(c.tracks, c.languages), c.index) << c.languages;
}

TEST(MediaItem, MadeFromProbe) {
    TProbeResult probe;
    probe.DurationStr = "00:00:10";
    // The audio lists run in parallel: position 1 is the JPN track in each of them, with stream 2,
    // extension ".m4a" and MEncoder id 129.
    probe.AudioStreams = {"ENG, AC3, 48000 HZ", "JPN, AAC (LC), 48000 HZ"};
    probe.AudioIndexes = {1, 2};
    probe.AudioExtensions = {".ac3", ".m4a"};
    probe.AudioMencoderIndexes = {128, 129};
    probe.SubtitleTracks = {"ENG, ENGLISH", "FRE, FRENCH"};
    probe.SubtitleTrackIndexes = {0, 1};
    probe.SubtitleFiles = {"/m/movie.srt"};
    probe.FFmpegVideoIndex = 0;
    probe.MencoderVideoIndex = 0;
    QString duration;
    QString reason;
    auto item = MakeMediaItem("/m/movie.mkv", probe, "japanese;jpn", "fre", &duration, &reason);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->EndPosition, 10);
    EXPECT_EQ(item->ConstDuration, 10);
    EXPECT_EQ(item->StartPosition, 0);
    EXPECT_EQ(duration, "00:00:10");
    // AudioIndex is a position in the lists, not a stream number. "jpn" hits position 1, and the
    // Selected calls below turn that into "2", "129" and ".m4a".
    EXPECT_EQ(item->AudioIndex, 1);
    EXPECT_EQ(item->SelectedAudio(), "2");
    EXPECT_EQ(item->SelectedMEncoderAudio(), "129");
    EXPECT_EQ(item->SelectedAudioExt(), ".m4a");
    EXPECT_EQ(item->SubtitleTrackIndex, 1);
    EXPECT_EQ(item->SelectedSubtitleTrack(), "1");
    // A subtitle file beside the source wins over embedded tracks.
    EXPECT_EQ(item->SelectedSubtitleType, TSubtitleType::subfile);
    EXPECT_EQ(item->SubtitleIndex, 0);
    EXPECT_EQ(item->SelectedSubtitleFile(), "/m/movie.srt");
    EXPECT_EQ(item->FilePath, "/m/movie.mkv");

    // No audio, no subtitles.
    TProbeResult silent;
    silent.DurationStr = "00:00:05";
    auto quiet = MakeMediaItem("/m/silent.mp4", silent, "english", "english", &duration, &reason);
    ASSERT_TRUE(quiet);
    EXPECT_EQ(quiet->AudioIndex, -1);
    // With AudioIndex at -1 there is no list entry to read, so fixed fallbacks are returned
    // instead.
    EXPECT_EQ(quiet->SelectedAudio(), "1");
    EXPECT_EQ(quiet->SelectedMEncoderAudio(), "1");
    EXPECT_EQ(quiet->SelectedAudioExt(), ".wav");
    EXPECT_EQ(quiet->SubtitleTrackIndex, -1);
    EXPECT_EQ(quiet->SubtitleIndex, -1);
    EXPECT_EQ(quiet->SelectedSubtitleTrack(), "");
    EXPECT_EQ(quiet->SelectedSubtitleFile(), "");
    EXPECT_EQ(quiet->SelectedSubtitleType, TSubtitleType::embedded);
    EXPECT_EQ(quiet->FFMmpegVideoID, -1);
    EXPECT_EQ(quiet->MEncoderVideoID, -1);
}

TEST(MediaItem, RejectedOrMeasuredByMediaInfo) {
    QString duration;
    QString reason;
    TProbeResult nothing; // "00:00:00.00"
    // A rejected file yields a null pointer, and the reason names the file without its directory.
    EXPECT_FALSE(MakeMediaItem("/m/junk.mkv", nothing, "", "", &duration, &reason));
    EXPECT_EQ(reason, "Duration is zero: junk.mkv");

    TProbeResult stopped;
    stopped.TimedOut = true;
    EXPECT_FALSE(MakeMediaItem("/m/slow.mkv", stopped, "", "", &duration, &reason));
    EXPECT_TRUE(reason.endsWith("slow.mkv"));

    // No duration text: MediaInfo's milliseconds become whole seconds, and the row
    // shows them as a time.
    ASSERT_TRUE(TMediaInfoLib::load());
    TProbeResult na;
    na.DurationStr = "";
    const QString clip = testutil::clipVideoAudio();
    auto item = MakeMediaItem(clip, na, "", "", &duration, &reason);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->EndPosition, 3);
    EXPECT_EQ(duration, "00:00:03");

    // The same empty duration text with a file that does not exist: MediaInfo measures 0, so the
    // item is refused.
    EXPECT_FALSE(MakeMediaItem("/m/none.mp4", na, "", "", &duration, &reason));
    EXPECT_EQ(reason, "Duration is zero: none.mp4");
}

} // namespace
