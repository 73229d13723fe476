// Cutting one multi-file run of each probe tool into per-file parts: checked on the
// real tools' output, whole and cut off at every line (as when a tool crashes or
// is stopped part-way).
#include "external/commandline.h"
#include "external/processrunner.h"
#include "media/batchparse.h"
#include "media/probeparse.h"
#include "testutil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QStringList runLines(const QString &program, const QString &args) {
    TProcessRunner runner;
    runner.setProgram(program);
    runner.setArguments(args);
    EXPECT_TRUE(runner.start());
    EXPECT_TRUE(testutil::waitFor([&] { return !runner.isRunning(); }, 60000));
    return runner.lines();
}

QString ffmpegArgs(const QStringList &files) {
    QString args = " -y";
    for (const QString &f : files)
        args += " -i " + Quoted(f);
    return args;
}
QString mplayerArgs(const QStringList &files) {
    QString args = " -identify -frames 0 -vo null -ao null";
    for (const QString &f : files)
        args += " " + Quoted(f);
    return args;
}

// What parsing a file's own one-file run gives, as one comparable text.
QString facts(const TProbeResult &r) {
    QStringList f = {r.DurationStr,
                     r.AudioStreams.join('|'),
                     r.AudioExtensions.join('|'),
                     QString::number(r.FFmpegVideoIndex),
                     QString::number(r.MencoderVideoIndex),
                     r.SubtitleTracks.join('|')};
    for (int i : r.AudioIndexes)
        f << QString::number(i);
    f << "/";
    for (int i : r.AudioMencoderIndexes)
        f << QString::number(i);
    f << "/";
    for (int i : r.SubtitleTrackIndexes)
        f << QString::number(i);
    return f.join(';');
}
QString ffmpegFacts(const QStringList &lines) {
    TProbeResult r;
    ParseFFmpegProbe(lines, r);
    return facts(r);
}
QString mplayerFacts(const QStringList &lines) {
    TProbeResult r;
    ParseMPlayerProbe(lines, r);
    return facts(r);
}

class BatchParse : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        files = {testutil::clipTwoTracksMkv(), testutil::clipMp3WithCover(),
                 dir.path() + "/bad 'one'.mkv", testutil::clipVobLike(),
                 dir.path() + "/it's ☃ here.mp4"};
        ASSERT_TRUE(QFile::copy(testutil::clipVideoAudio(), files[4]));
        QFile bad(files[2]);
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
        bad.write("not media at all");
    }
    QTemporaryDir dir;
    QStringList files;
};

TEST_F(BatchParse, FFmpegPartsMatchOneFileRunsAndStopAtAFileItGaveUpOn) {
    const QStringList good = {files[0], files[1], files[3], files[4]};
    const QStringList lines = runLines(testutil::installedFFmpeg(), ffmpegArgs(good));
    const QList<std::optional<QStringList>> parts = SplitFFmpegInputs(lines, good);
    ASSERT_EQ(parts.size(), good.size());
    for (qsizetype k = 0; k < good.size(); ++k) {
        SCOPED_TRACE(good[k].toStdString());
        ASSERT_TRUE(parts[k]);
        EXPECT_EQ(ffmpegFacts(*parts[k]),
                  ffmpegFacts(runLines(testutil::installedFFmpeg(), ffmpegArgs({good[k]}))));
    }
    // The cover picture is the MP3's video stream, numbered within its own file.
    TProbeResult mp3;
    ParseFFmpegProbe(*parts[1], mp3);
    EXPECT_EQ(mp3.FFmpegVideoIndex, 1);
    EXPECT_EQ(mp3.AudioIndexes, QList<int>{0});

    // Cut off anywhere, a part is either missing or exactly what it is in full, and
    // parts are only ever missing from some file on.
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const QList<std::optional<QStringList>> cut = SplitFFmpegInputs(lines.mid(0, n), good);
        bool missing = false;
        for (qsizetype k = 0; k < good.size(); ++k) {
            SCOPED_TRACE(testing::Message() << "cut at line " << n << ", file " << k);
            if (!cut[k]) {
                missing = true;
                continue;
            }
            EXPECT_FALSE(missing);
            EXPECT_EQ(ffmpegFacts(*cut[k]), ffmpegFacts(*parts[k]));
        }
        EXPECT_TRUE(missing); // the last file's part is never complete in a cut run
    }

    // FFmpeg gives up at an unreadable file: the files before it are settled, that
    // one and the rest are not.
    const QList<std::optional<QStringList>> stopped =
        SplitFFmpegInputs(runLines(testutil::installedFFmpeg(), ffmpegArgs(files)), files);
    EXPECT_TRUE(stopped[0] && stopped[1]);
    EXPECT_FALSE(stopped[2] || stopped[3] || stopped[4]);
}

TEST_F(BatchParse, MPlayerPartsMatchOneFileRunsAndNeedTheRunsNormalEnd) {
    const QStringList lines = runLines(testutil::installedMPlayer(), mplayerArgs(files));
    const QList<std::optional<QStringList>> parts = SplitMPlayerFiles(lines, files, true);
    ASSERT_EQ(parts.size(), files.size());
    for (qsizetype k = 0; k < files.size(); ++k) {
        SCOPED_TRACE(files[k].toStdString());
        ASSERT_TRUE(parts[k]); // MPlayer goes on past an unreadable file
        EXPECT_EQ(mplayerFacts(*parts[k]),
                  mplayerFacts(runLines(testutil::installedMPlayer(), mplayerArgs({files[k]}))));
    }
    TProbeResult mkv;
    ParseMPlayerProbe(*parts[0], mkv);
    EXPECT_EQ(mkv.AudioMencoderIndexes, (QList<int>{0, 1}));
    EXPECT_EQ(mkv.SubtitleTrackIndexes, QList<int>{0});
    TProbeResult vob;
    ParseMPlayerProbe(*parts[3], vob);
    EXPECT_EQ(vob.AudioMencoderIndexes, QList<int>{128});

    for (qsizetype n = 0; n < lines.size(); ++n) {
        for (bool normal : {true, false}) {
            const QList<std::optional<QStringList>> cut =
                SplitMPlayerFiles(lines.mid(0, n), files, normal);
            bool missing = false;
            for (qsizetype k = 0; k < files.size(); ++k) {
                SCOPED_TRACE(testing::Message() << "cut at line " << n << ", file " << k);
                if (!cut[k]) {
                    missing = true;
                    continue;
                }
                EXPECT_FALSE(missing);
                EXPECT_EQ(mplayerFacts(*cut[k]), mplayerFacts(*parts[k]));
            }
            // Only the run's own end vouches for the last file.
            EXPECT_EQ(bool(cut.back()), false);
        }
    }
    // A run that was stopped or crashed does not vouch for its last file either.
    EXPECT_FALSE(SplitMPlayerFiles(lines, files, false).back());
}

// Both tools print a tag as it is, line breaks included. A tag that looks like the
// next file's header (with a shorter duration and another stream), or a line that
// cuts a file's description short, leaves the whole group to probes of their own.
TEST_F(BatchParse, TagsWithLineBreaksLeaveTheGroupToProbesOfTheirOwn) {
    const QString next = dir.path() + "/next.flac";
    auto make = [&](const QString &path, const QStringList &extra) {
        int code = 0;
        const QString out = testutil::runTool(
            "/usr/bin/ffmpeg",
            QStringList{"-y", "-v", "error", "-f", "lavfi", "-i", "sine=duration=6"} + extra +
                QStringList{path},
            &code);
        EXPECT_EQ(code, 0) << out.toStdString();
        return path;
    };
    make(next, {});
    const QString header =
        make(dir.path() + "/header.flac",
             {"-metadata",
              "k\nInput #1, flac, from '" + next +
                  "':\n  Duration: 00:00:05.00, start: 0.000000, bitrate: 1 kb/s\n"
                  "  Stream #1:0: Audio: flac, 44100 Hz, mono, s16\nx=v",
              "-metadata", "title=t\nPlaying " + next + ".\nID_AUDIO_ID=7"});
    const QString cut = make(dir.path() + "/cut.flac", {"-metadata", "k\nplain words=v"});
    const QString plain = make(dir.path() + "/plain.flac", {"-metadata", "title=t\nu"});

    for (const QString &first : {header, cut}) {
        SCOPED_TRACE(first.toStdString());
        const QStringList group = {first, next};
        for (const auto &part :
             SplitFFmpegInputs(runLines(testutil::installedFFmpeg(), ffmpegArgs(group)), group))
            EXPECT_FALSE(part);
    }
    const QStringList group = {header, next};
    for (const auto &part :
         SplitMPlayerFiles(runLines(testutil::installedMPlayer(), mplayerArgs(group)), group, true))
        EXPECT_FALSE(part);

    // A line break in a tag's value is printed as an indented continuation, which
    // leaves the output clear; the same file listed twice is fine too.
    const QStringList twice = {plain, next, plain};
    const auto ffmpeg =
        SplitFFmpegInputs(runLines(testutil::installedFFmpeg(), ffmpegArgs(twice)), twice);
    const auto mplayer =
        SplitMPlayerFiles(runLines(testutil::installedMPlayer(), mplayerArgs(twice)), twice, true);
    for (qsizetype k = 0; k < twice.size(); ++k) {
        SCOPED_TRACE(k);
        ASSERT_TRUE(ffmpeg[k]);
        ASSERT_TRUE(mplayer[k]);
        TProbeResult r;
        ParseFFmpegProbe(*ffmpeg[k], r);
        EXPECT_EQ(r.DurationStr, "00:00:06");
        EXPECT_EQ(r.AudioIndexes, QList<int>{0});
    }
}

} // namespace
