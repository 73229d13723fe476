/*
 * Checks how the console output of FFmpeg and MPlayer becomes a probe result, first with literal
 * lines and then by running the tools on real clips. Each parser adds to a result passed in by
 * reference, so both can fill the same one; for the frame size FFmpeg's value takes precedence.
 * Tracks are described by parallel lists, which is why a line that cannot be used must leave no
 * entry in any of them. The extractor works in the background: a timeout is set before Start, and
 * results are read once IsBusy turns false.
 */
#include "external/mediainfo.h"
#include "media/fileinfoextractor.h"
#include "media/probeparse.h"
#include "testutil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// ---------------------------------------------------------------- FFmpeg lines

TEST(FFmpegProbeLines, AudioStreamsTable) {
    // The expected text is the language, a comma and the description after "Audio: ", all in upper
    // case. A line with no parenthesis at all gets the mixed-case "Und", which stays distinct from
    // a real "(und)" tag shown as "UND". A bracketed id such as [0x1101] does not affect the
    // index: "#0:2[0x1101]" gives 2. A codec without a known extension, here opus, gives an empty
    // text but still gets its list entry.
    const struct {
        const char *line;
        int index;
        const char *text;
        const char *ext;
    } cases[] = {
        {"Stream #0:1(eng): Audio: ac3, 48000 Hz, 5.1(side), fltp, 384 kb/s", 1,
         "ENG, AC3, 48000 HZ, 5.1(SIDE), FLTP, 384 KB/S", ".ac3"},
        {"Stream #0:2[0x1101](jpn): Audio: aac (LC), 48000 Hz, stereo", 2,
         "JPN, AAC (LC), 48000 HZ, STEREO", ".m4a"},
        {"Stream #0:1: Audio: mp3, 44100 Hz, stereo, fltp, 128 kb/s", 1,
         "Und, MP3, 44100 HZ, STEREO, FLTP, 128 KB/S", ".mp3"},
        // The first parenthesis is taken as the language wherever it stands.
        {"Stream #0:1: Audio: aac (LC), 44100 Hz", 1, "LC, AAC (LC), 44100 HZ", ".m4a"},
        {"Stream #0:2[0x80]: Audio: ac3, 48000 Hz, stereo, fltp, 192 kb/s", 2,
         "Und, AC3, 48000 HZ, STEREO, FLTP, 192 KB/S", ".ac3"},
        {"  Stream #0:3(ger): Audio: vorbis, 44100 Hz, stereo, fltp", 3,
         "GER, VORBIS, 44100 HZ, STEREO, FLTP", ".ogg"},
        {"Stream #0:1(eng): Audio: truehd, 48000 Hz, 7.1, s32 (24 bit)", 1,
         "ENG, TRUEHD, 48000 HZ, 7.1, S32 (24 BIT)", ".thd"},
        {"Stream #0:1: Audio: pcm_s16le ([1][0][0][0] / 0x0001), 44100 Hz, 2 channels", 1,
         "[1][0][0][0] / 0X0001, PCM_S16LE ([1][0][0][0] / 0X0001), 44100 HZ, 2 CHANNELS", ".wav"},
        {"Stream #0:1(und): Audio: opus, 48000 Hz, stereo, fltp", 1,
         "UND, OPUS, 48000 HZ, STEREO, FLTP", ""},
    };
    for (const auto &c : cases) {
        // The parser appends, so every case needs a fresh result for its entry to be at position
        // 0.
        TProbeResult r;
        ParseFFmpegProbe({QString::fromUtf8(c.line)}, r);
        // The sizes are asserted, not just expected, because the lines below index the lists and
        // an empty one would abort the run.
        ASSERT_EQ(r.AudioStreams.size(), 1) << c.line;
        ASSERT_EQ(r.AudioIndexes.size(), 1);
        ASSERT_EQ(r.AudioExtensions.size(), 1);
        EXPECT_EQ(r.AudioIndexes[0], c.index) << c.line;
        EXPECT_EQ(r.AudioStreams[0], QString::fromUtf8(c.text)) << c.line;
        EXPECT_EQ(r.AudioExtensions[0], QString::fromUtf8(c.ext)) << c.line;
    }
}

TEST(FFmpegProbeLines, DroppedLinesKeepListsInStep) {
    TProbeResult r;
    // Three lines are dropped for different reasons: no comma, no stream number after "#0", and
    // not audio. Only the flac line remains, and its index 4 must stand beside its own text and
    // extension.
    ParseFFmpegProbe({"Stream #0:1(eng): Audio: dts", // no "," in the description
                      "Stream #0 Audio: aac, 44100 Hz", "Stream #0:3(eng): Subtitle: subrip",
                      "Stream #0:4(eng): Audio: flac, 44100 Hz"},
                     r);
    EXPECT_EQ(r.AudioStreams, QStringList{"ENG, FLAC, 44100 HZ"});
    EXPECT_EQ(r.AudioIndexes, QList<int>{4});
    EXPECT_EQ(r.AudioExtensions, QStringList{".flac"});
}

TEST(FFmpegProbeLines, DurationAndVideo) {
    // The fraction is cut, not rounded: 01:00:00.50 becomes "01:00:00". "N/A" gives an empty text,
    // which differs from the initial "00:00:00.00" kept when nothing could be read; an empty text
    // is what lets MakeMediaItem ask MediaInfo.
    const struct {
        const char *line;
        const char *duration;
    } durations[] = {
        {"  Duration: 00:23:40.03, start: 0.000000, bitrate: 145 kb/s", "00:23:40"},
        {"Duration: 01:00:00.50, bitrate: 64 kb/s", "01:00:00"},
        {"Duration: N/A, start: 0.000000, bitrate: N/A", ""},
        {"Duration: 00:00:05.00", "00:00:00.00"}, // neither marker: unchanged
    };
    for (const auto &c : durations) {
        TProbeResult r;
        ParseFFmpegProbe({QString::fromUtf8(c.line)}, r);
        EXPECT_EQ(r.DurationStr, QString::fromUtf8(c.duration)) << c.line;
    }

    TProbeResult r;
    // An attached picture is listed as a video stream like any other, so it replaces the film's
    // index 0 even though an audio line stands between them.
    ParseFFmpegProbe({"Stream #0:0[0x1](und): Video: h264 (High) (avc1 / 0x31637661), yuv420p",
                      "Stream #0:1: Audio: mp3, 44100 Hz, stereo",
                      "Stream #0:2: Video: mjpeg (Baseline), yuvj420p, 64x64 (attached pic)"},
                     r);
    EXPECT_EQ(r.FFmpegVideoIndex, 2); // the later video line wins
    EXPECT_EQ(r.VideoWidth, 64);      // and so does its frame size
    EXPECT_EQ(r.VideoHeight, 64);
}

TEST(FFmpegProbeLines, FrameSize) {
    // Hex values are the trap here: "0x31637661" and "[0x1]" also look like a number, an "x" and a
    // number. Neither may be taken for a frame size, so the last line must give 0 by 0 although it
    // contains both.
    const struct {
        const char *line;
        int width;
        int height;
    } cases[] = {
        {"  Stream #0:0[0x1e0]: Video: mpeg2video (Main), yuv420p(tv, progressive), 720x405 "
         "[SAR 1:1 DAR 16:9], 25 fps, 25 tbr, 90k tbn",
         720, 405},
        {"  Stream #0:0[0x1](und): Video: h264 (High) (avc1 / 0x31637661), yuv420p(progressive), "
         "161x121 [SAR 1:1 DAR 161:121], 39 kb/s, 25 fps (default)",
         161, 121},
        {"  Stream #0:0: Video: rawvideo (I420 / 0x30323449), yuv420p, 1920x1080, 25 tbr", 1920,
         1080},
        // No size on the line: nothing is made up.
        {"  Stream #0:0[0x1](und): Video: h264 (avc1 / 0x31637661), none", 0, 0},
    };
    for (const auto &c : cases) {
        TProbeResult r;
        ParseFFmpegProbe({QString::fromUtf8(c.line)}, r);
        // The index is set even when the line carries no size, so a width of 0 does not mean there
        // is no video.
        EXPECT_EQ(r.FFmpegVideoIndex, 0) << c.line;
        EXPECT_EQ(r.VideoWidth, c.width) << c.line;
        EXPECT_EQ(r.VideoHeight, c.height) << c.line;
    }
    // MPlayer's size counts only where FFmpeg gave none.
    TProbeResult r;
    ParseMPlayerProbe({"ID_VIDEO_ID=0", "ID_VIDEO_WIDTH=161", "ID_VIDEO_HEIGHT=121"}, r);
    EXPECT_EQ(r.VideoWidth, 161);
    EXPECT_EQ(r.VideoHeight, 121);
    TProbeResult both;
    ParseFFmpegProbe({"Stream #0:0: Video: mpeg4, yuv420p, 720x405, 25 fps"}, both);
    // The heights differ by one on purpose of the check: 405 shows that FFmpeg's value survived,
    // while 404 would mean MPlayer had overwritten it.
    ParseMPlayerProbe({"ID_VIDEO_WIDTH=720", "ID_VIDEO_HEIGHT=404"}, both);
    EXPECT_EQ(both.VideoHeight, 405);
}

// A stream number that is not a number ends the reading, unlike the lines above that are merely
// skipped. Entries collected before it are kept.
TEST(FFmpegProbeLines, BadStreamNumberStopsReading) {
    TProbeResult r;
    ParseFFmpegProbe({"Stream #0:1(eng): Audio: aac, 44100 Hz",
                      "Stream #0:x(eng): Audio: aac, 44100 Hz",
                      "Stream #0:3(eng): Audio: aac, 44100 Hz", "Duration: 00:00:09.00, start: 0"},
                     r);
    EXPECT_EQ(r.AudioIndexes, QList<int>{1});
    EXPECT_EQ(r.AudioStreams.size(), 1);
    // The duration line comes after the bad one, so the untouched initial value proves that
    // nothing further was read.
    EXPECT_EQ(r.DurationStr, "00:00:00.00");
}

TEST(AudioExtension, TableOrder) {
    // Letter case does not matter: "VORBIS" here and "vorbis" in the stream lines both give
    // ".ogg". Variants share an extension with their relatives, as "eac3" does with "ac3" and
    // "pcm_u8" with "pcm_s16le". Unknown and empty names give an empty text.
    const struct {
        const char *codec;
        const char *ext;
    } cases[] = {{"VORBIS", ".ogg"}, {"mp3float", ".mp3"}, {"mpeg", ".mp3"},   {"aac", ".m4a"},
                 {"truehd", ".thd"}, {"eac3", ".ac3"},     {"pcm_u8", ".wav"}, {"mp2", ".mp2"},
                 {"amr_nb", ".amr"}, {"flac", ".flac"},    {"opus", ""},       {"", ""},
                 {"mpa1l2", ".mp2"}};
    for (const auto &c : cases)
        EXPECT_EQ(AudioExtensionForCodec(c.codec), QString::fromUtf8(c.ext)) << c.codec;
}

// --------------------------------------------------------------- MPlayer lines

TEST(MPlayerProbeLines, IdsAndSubtitleTracks) {
    TProbeResult r;
    // A subtitle track is built from its id line and the two lines after it. Track 0 has a
    // language and a name. Track 1 has no name, so the text between the colon and the comma of the
    // "[lavf]" line is used. Track 2 offers neither and is called "SUBTITLE 3", counting from one.
    // Track 3 has no language line and is dropped.
    ParseMPlayerProbe({"ID_VIDEO_ID=0", "ID_AUDIO_ID=0", "ID_AID_0_LANG=eng", "ID_AUDIO_ID=1",
                       "ID_SUBTITLE_ID=0", "ID_SID_0_LANG=eng", "ID_SID_0_NAME=English",
                       "ID_SUBTITLE_ID=1", "ID_SID_1_LANG=fre",
                       "[lavf] stream 4: subtitle (srt), -sid 1, -slang fre", "ID_SUBTITLE_ID=2",
                       "ID_SID_2_LANG=ger", "[lavf] stream 5", "ID_SUBTITLE_ID=3",
                       "ID_SID_3_NAME=NoLanguage", "ID_VIDEO_ID=2"},
                      r);
    EXPECT_EQ(r.AudioMencoderIndexes, (QList<int>{0, 1}));
    // As with FFmpeg, the last video id wins: 2 replaces 0.
    EXPECT_EQ(r.MencoderVideoIndex, 2);
    EXPECT_EQ(r.SubtitleTracks,
              (QStringList{"ENG, ENGLISH", "FRE, SUBTITLE (SRT)", "GER, SUBTITLE 3"}));
    EXPECT_EQ(r.SubtitleTrackIndexes, (QList<int>{0, 1, 2}));
}

// The language line is the last one here, so the second of the two lines a track needs does not
// exist. The parser must skip the track rather than read past the end of the list.
TEST(MPlayerProbeLines, SubtitleAtEndOfOutputIsSkipped) {
    TProbeResult r;
    ParseMPlayerProbe({"ID_SUBTITLE_ID=0", "ID_SID_0_LANG=eng"}, r);
    EXPECT_TRUE(r.SubtitleTracks.isEmpty());
    EXPECT_TRUE(r.SubtitleTrackIndexes.isEmpty());
}

TEST(SubtitleFiles, OnlyExactBaseNamesInFixedOrder) {
    QTemporaryDir dir;
    const QString base = dir.path() + "/movie";
    // The files are created in a different order from the one expected below, so the result cannot
    // simply follow the directory. "movie.en.srt" has a longer base name, and "movie.SRT.txt" is a
    // text file.
    for (const char *name : {".mkv", ".sub", ".srt", ".en.srt", ".ass", ".SRT.txt"}) {
        QFile f(base + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(FindSubtitleFiles(base + ".mkv"),
              (QStringList{base + ".srt", base + ".ass", base + ".sub"}));
    EXPECT_TRUE(FindSubtitleFiles(dir.path() + "/other.mkv").isEmpty());
}

// ------------------------------------------------------- probing real files

TProbeResult probeFile(const QString &path, int timeoutMs = 60000) {
    TFileInfoExtractor probe(testutil::installedFFmpeg(), testutil::installedMPlayer());
    EXPECT_TRUE(probe.IsBusy()); // Reading before the first start
    // The limit has to be in place before Start launches the tools.
    probe.setTimeoutMs(timeoutMs);
    probe.Start(path);
    // The wait is longer than the default limit of 60 seconds, leaving the extractor time to stop
    // a hanging tool by itself.
    EXPECT_TRUE(testutil::waitFor([&] { return !probe.IsBusy(); }, 90000));
    // The result is returned by value because the extractor is destroyed here.
    return probe.result();
}

TEST(FileInfoExtractor, MatroskaWithTwoLanguagesAndSubtitle) {
    const TProbeResult r = probeFile(testutil::clipTwoTracksMkv());
    EXPECT_EQ(r.DurationStr, "00:00:03");
    EXPECT_EQ(r.FFmpegVideoIndex, 0);
    EXPECT_EQ(r.MencoderVideoIndex, 0);
    ASSERT_EQ(r.AudioStreams.size(), 2);
    // Only the beginning is compared, since the rest of the line comes from the installed FFmpeg
    // and the encoded clip.
    EXPECT_TRUE(r.AudioStreams[0].startsWith("ENG, AAC (LC), 44100 HZ"))
        << r.AudioStreams[0].toStdString();
    EXPECT_TRUE(r.AudioStreams[1].startsWith("FRE, AAC (LC)")) << r.AudioStreams[1].toStdString();
    // FFmpeg numbers all streams together, so audio starts at 1 after the video. MPlayer counts
    // audio on its own and reports 0 and 1 for the same tracks, which is why both lists are kept.
    EXPECT_EQ(r.AudioIndexes, (QList<int>{1, 2}));
    EXPECT_EQ(r.AudioExtensions, (QStringList{".m4a", ".m4a"}));
    EXPECT_EQ(r.AudioMencoderIndexes, (QList<int>{0, 1}));
    ASSERT_EQ(r.SubtitleTracks.size(), 1);
    EXPECT_TRUE(r.SubtitleTracks[0].startsWith("ENG, ")) << r.SubtitleTracks[0].toStdString();
    EXPECT_EQ(r.SubtitleTrackIndexes, QList<int>{0});
    EXPECT_FALSE(r.TimedOut);
}

TEST(FileInfoExtractor, Mp4Mp3CoverAndProgramStream) {
    const TProbeResult mp4 = probeFile(testutil::clipVideoAudio());
    EXPECT_EQ(mp4.DurationStr, "00:00:03");
    EXPECT_EQ(mp4.FFmpegVideoIndex, 0);
    EXPECT_EQ(mp4.AudioIndexes, QList<int>{1});
    EXPECT_EQ(mp4.AudioExtensions, QStringList{".m4a"});
    ASSERT_EQ(mp4.AudioStreams.size(), 1);
    EXPECT_TRUE(mp4.AudioStreams[0].startsWith("UND, AAC (LC)"))
        << mp4.AudioStreams[0].toStdString();

    const TProbeResult mp3 = probeFile(testutil::clipMp3WithCover());
    EXPECT_EQ(mp3.DurationStr, "00:00:03");
    // In an MP3 with a cover the audio is stream 0, so code must not assume that video comes
    // first.
    EXPECT_EQ(mp3.AudioIndexes, QList<int>{0});
    EXPECT_EQ(mp3.AudioExtensions, QStringList{".mp3"});
    EXPECT_EQ(mp3.FFmpegVideoIndex, 1); // the cover picture

    const TProbeResult vob = probeFile(testutil::clipVobLike());
    EXPECT_EQ(vob.DurationStr, "00:00:02"); // FFmpeg reads 00:00:02.97 here
    EXPECT_EQ(vob.FFmpegVideoIndex, 0);
    ASSERT_EQ(vob.AudioStreams.size(), 1);
    // "Und" in mixed case is the parser's own word for a stream without a language; the MP4 above
    // carries a real tag and shows "UND".
    EXPECT_TRUE(vob.AudioStreams[0].startsWith("Und, AC3, 44100 HZ"))
        << vob.AudioStreams[0].toStdString();
    EXPECT_EQ(vob.AudioExtensions, QStringList{".ac3"});
    EXPECT_EQ(vob.AudioMencoderIndexes, QList<int>{128}); // MPEG-PS AC3 ids start at 128
}

TEST(FileInfoExtractor, SubtitleBesideSourceAndUnreadableFiles) {
    QTemporaryDir dir;
    const QString movie = dir.path() + "/my movie.mp4";
    // The clip is copied so that subtitles can be put beside it without touching the shared test
    // file.
    ASSERT_TRUE(QFile::copy(testutil::clipVideoAudio(), movie));
    for (const char *name : {"/my movie.srt", "/my movie.en.srt"}) {
        QFile f(dir.path() + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("1\n00:00:00,000 --> 00:00:01,000\nHi\n\n");
    }
    const TProbeResult r = probeFile(movie);
    EXPECT_EQ(r.SubtitleFiles, QStringList{dir.path() + "/my movie.srt"});
    EXPECT_EQ(r.DurationStr, "00:00:03");

    // Random bytes and an empty file: nothing is found, the duration stays unset.
    const QString junk = dir.path() + "/junk.mkv";
    {
        // The block closes the file, so all its bytes are on disk before the tools open it.
        QFile f(junk);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray bytes(20000, '\0');
        // A fixed seed makes the same bytes on every run. The unsigned arithmetic wraps by
        // definition, and the top byte is taken because the low bits of such a generator repeat
        // after short periods.
        quint32 x = 12345;
        for (char &b : bytes) {
            x = x * 1103515245u + 12345u;
            b = char(x >> 24);
        }
        f.write(bytes);
    }
    const QString empty = dir.path() + "/empty.mp4";
    // Opening for writing creates the file, and the temporary closes it at the end of the
    // statement with nothing written.
    QFile(empty).open(QIODevice::WriteOnly);
    for (const QString &path : {junk, empty, dir.path() + "/missing.mp4"}) {
        const TProbeResult bad = probeFile(path);
        EXPECT_TRUE(bad.AudioStreams.isEmpty()) << path.toStdString();
        EXPECT_EQ(bad.FFmpegVideoIndex, -1);
        // Both texts mean that no duration is known: the initial value if no duration line was
        // read, or an empty one after "N/A".
        EXPECT_TRUE(bad.DurationStr == "00:00:00.00" || bad.DurationStr.isEmpty());
    }
}

TEST(FileInfoExtractor, ToolThatNeverEndsIsStopped) {
    // A "tool" that waits forever stands in for a hanging probe.
    QTemporaryDir dir;
    const QString fake = dir.path() + "/hang";
    {
        // The script has to be closed before it is started: its text must be flushed, and Linux
        // refuses to execute a file that is still open for writing.
        QFile f(fake);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // With exec the shell becomes the sleep process, so stopping the started process stops the
        // sleeper itself and leaves no child behind.
        f.write("#!/bin/sh\nexec sleep 600\n");
    }
    // A newly written file is not executable, and without this the tool would fail to start
    // instead of hanging.
    QFile::setPermissions(fake, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Only MPlayer is replaced; FFmpeg is the real one.
    TFileInfoExtractor probe(testutil::installedFFmpeg(), fake);
    probe.setTimeoutMs(1500);
    probe.Start(testutil::clipVideoAudio());
    // The tool would sleep for ten minutes: ending at all means it was stopped.
    ASSERT_TRUE(testutil::waitFor([&] { return !probe.IsBusy(); }, 120000));
    EXPECT_TRUE(probe.TimedOut());
    // After a timeout the duration keeps its initial value, even though the clip itself is
    // readable.
    EXPECT_EQ(probe.DurationStr(), "00:00:00.00");
}

TEST(FileInfoExtractor, DoubleQuoteInNameIsProbed) {
    QTemporaryDir dir;
    // The name holds a space and double quotes, so it reaches a tool intact only if it is passed
    // as one argument and not split or unquoted on the way.
    const QString odd = dir.path() + "/say \"hi\".mp4";
    ASSERT_TRUE(QFile::copy(testutil::clipVideoAudio(), odd));
    TFileInfoExtractor probe(testutil::installedFFmpeg(), testutil::installedMPlayer());
    probe.Start(odd);
    ASSERT_TRUE(testutil::waitFor([&] { return !probe.IsBusy(); }, 60000));
    EXPECT_EQ(probe.FileName(), odd);
    // One list comes from FFmpeg and the other from MPlayer, so together they show that both tools
    // opened the file.
    EXPECT_EQ(probe.AudioStreams().size(), 1);
    EXPECT_EQ(probe.AudioMencoderIndexes().size(), 1);
    EXPECT_EQ(probe.DurationStr().left(8), "00:00:03");
}

TEST(FileInfoExtractor, MediaInfoDurationInSecondsAndFileDates) {
    ASSERT_TRUE(TMediaInfoLib::load());
    // MediaInfo counts in milliseconds, while this call returns whole seconds. A file that cannot
    // be read gives 0, not an error.
    EXPECT_EQ(TFileInfoExtractor::GetMediaInfoDuration(testutil::clipVideoAudio()), 3);
    EXPECT_EQ(TFileInfoExtractor::GetMediaInfoDuration("/nonexistent.mp4"), 0);

    QTemporaryDir dir;
    const QString path = dir.path() + "/dated.mp3";
    ASSERT_TRUE(QFile::copy(testutil::clipAudioOnly(), path));
    const QDateTime when(QDate(2020, 5, 17), QTime(8, 30, 0));
    {
        // Qt can set a file time only on an open file. The block closes it again before the dates
        // are read.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
    }
    const TFileDatePair dates = TFileInfoExtractor::GetFileDates(path);
    EXPECT_EQ(dates.ModifiedDate, when);
    // The copy was made a moment ago, yet CreateDate must equal the modification time set above,
    // not the time of copying.
    EXPECT_EQ(dates.CreateDate, when);
    const TFileDatePair none = TFileInfoExtractor::GetFileDates(dir.path() + "/none");
    // A missing file gets the current time. The five seconds allow for the clock moving on between
    // the two readings.
    EXPECT_LE(qAbs(none.ModifiedDate.secsTo(QDateTime::currentDateTime())), 5);
}

} // namespace
