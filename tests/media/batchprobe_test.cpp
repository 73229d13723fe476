// The group prober as a whole: results per file, and what a stopped run leaves.
#include "media/batchprobe.h"
#include "media/fileinfoextractor.h"
#include "media/probecommand.h"
#include "testutil.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The expected values come from probing the same three files one at a time with
// TFileInfoExtractor, so the check holds whichever tool versions are installed.
TEST(BatchProbe, GivesEachFileWhatItsOwnProbeGives) {
    QTemporaryDir dir;
    const QString withSrt = dir.path() + "/movie.mkv";
    // The clip is copied so that movie.srt can stand beside it under the same base name; the
    // subtitle lookup is thereby part of the comparison.
    ASSERT_TRUE(QFile::copy(testutil::clipTwoTracksMkv(), withSrt));
    QFile srt(dir.path() + "/movie.srt");
    ASSERT_TRUE(srt.open(QIODevice::WriteOnly));
    srt.write("1\n00:00:00,000 --> 00:00:01,000\nHi\n\n");
    srt.close();
    const QStringList files = {withSrt, testutil::clipMp3WithCover(), testutil::clipAudioOnly()};

    TBatchProbe batch(testutil::installedFFmpeg(), testutil::installedMPlayer());
    // Connected before Start so that no emission can be missed. The count below is one for the
    // whole group of three, not one per file.
    QSignalSpy done(&batch, &TBatchProbe::probeDone);
    batch.Start(files);
    ASSERT_TRUE(testutil::waitFor([&] { return !batch.IsBusy(); }, 60000));
    EXPECT_EQ(done.count(), 1);
    ASSERT_EQ(batch.results().size(), files.size());

    // One extractor serves all files in turn, so each result is compared before the next Start.
    TFileInfoExtractor single(testutil::installedFFmpeg(), testutil::installedMPlayer());
    for (qsizetype k = 0; k < files.size(); ++k) {
        SCOPED_TRACE(files[k].toStdString());
        single.Start(files[k]);
        ASSERT_TRUE(testutil::waitFor([&] { return !single.IsBusy(); }, 60000));
        // An entry is empty when the group run did not settle that file, so this must hold before
        // the dereference below.
        ASSERT_TRUE(batch.results()[k]);
        const TProbeResult &a = *batch.results()[k];
        const TProbeResult &b = single.result();
        EXPECT_EQ(a.FileName, b.FileName);
        EXPECT_EQ(a.DurationStr, b.DurationStr);
        EXPECT_EQ(a.SubtitleFiles, b.SubtitleFiles);
        EXPECT_EQ(a.SubtitleTracks, b.SubtitleTracks);
        EXPECT_EQ(a.SubtitleTrackIndexes, b.SubtitleTrackIndexes);
        EXPECT_EQ(a.AudioStreams, b.AudioStreams);
        EXPECT_EQ(a.AudioIndexes, b.AudioIndexes);
        EXPECT_EQ(a.AudioMencoderIndexes, b.AudioMencoderIndexes);
        EXPECT_EQ(a.AudioExtensions, b.AudioExtensions);
        EXPECT_EQ(a.FFmpegVideoIndex, b.FFmpegVideoIndex);
        EXPECT_EQ(a.MencoderVideoIndex, b.MencoderVideoIndex);
    }
    // Comparing the two probers would also pass if both overlooked the subtitle file, so its path
    // is checked outright.
    EXPECT_EQ(batch.results()[0]->SubtitleFiles, QStringList{dir.path() + "/movie.srt"});
}

// Relative names, one looking like an option and one like a protocol, and names a
// shell would run: each tool gets every name as one argument of its own, in front of
// "./", and the group's output is still cut at the right places.
TEST(BatchProbe, RelativeAndAwkwardNamesAreOneArgumentEach) {
    // An absolute path stays as it is, while "-i.mkv" becomes "./-i.mkv" and so can't be read as a
    // second -i option.
    EXPECT_EQ(FFmpegProbeArgs({"/a b.mkv", "-i.mkv"}).Text(),
              " -y -i \"/a b.mkv\" -i \"./-i.mkv\"");
    EXPECT_EQ(MPlayerProbeArgs({"/a b.mkv"}).Text(),
              " -identify -frames 0 -vo null -ao null \"/a b.mkv\"");

    QTemporaryDir dir;
    const QStringList files = {"-i.mp4", "say \"hi\".mp4", "file:x;$(touch PWNED).mp4",
                               "`touch X` ü.mp3"};
    for (const QString &f : files)
        ASSERT_TRUE(
            QFile::copy(f.endsWith(".mp3") ? testutil::clipAudioOnly() : testutil::clipVideoAudio(),
                        dir.path() + "/" + f));
    // The names are relative, so the whole process has to move into the folder. Its old directory
    // is put back before the first ASSERT that follows the probing.
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    TBatchProbe batch(testutil::installedFFmpeg(), testutil::installedMPlayer());
    batch.Start(files);
    // Kept in a variable, not asserted here: a failed ASSERT would leave the function with the
    // process still in the temporary folder.
    const bool ended = testutil::waitFor([&] { return !batch.IsBusy(); }, 60000);
    TFileInfoExtractor single(testutil::installedFFmpeg(), testutil::installedMPlayer());
    // Holds finished probes alone. A timeout makes it shorter than files, which the size check
    // catches before alone[k] is used.
    QList<TProbeResult> alone;
    for (const QString &f : files) {
        single.Start(f);
        if (testutil::waitFor([&] { return !single.IsBusy(); }, 60000))
            alone.append(single.result());
    }
    QDir::setCurrent(before);
    ASSERT_TRUE(ended);
    ASSERT_EQ(alone.size(), files.size());
    for (qsizetype k = 0; k < files.size(); ++k) {
        SCOPED_TRACE(files[k].toStdString());
        ASSERT_TRUE(batch.results()[k]);
        const TProbeResult &a = *batch.results()[k];
        EXPECT_EQ(a.FileName, files[k]);
        // Eight characters cover hh:mm:ss, so a fraction after the seconds doesn't matter.
        EXPECT_EQ(a.DurationStr.left(8), "00:00:03");
        EXPECT_EQ(a.AudioStreams.size(), 1);
        EXPECT_EQ(a.AudioMencoderIndexes.size(), 1);
        // The MP3 copy has no video stream, hence -1; in the MP4 copies video is stream 0.
        EXPECT_EQ(a.FFmpegVideoIndex, files[k].endsWith(".mp3") ? -1 : 0);
        EXPECT_EQ(alone[k].FileName, files[k]);
        EXPECT_EQ(alone[k].DurationStr, a.DurationStr);
        EXPECT_EQ(alone[k].AudioStreams, a.AudioStreams);
        EXPECT_EQ(alone[k].FFmpegVideoIndex, a.FFmpegVideoIndex);
    }
    // The four copies must still be the only files. A "touch" run from one of the names would have
    // made a fifth.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), files.size());
}

TEST(BatchProbe, ARunStoppedForTakingTooLongSettlesNothingUnfinished) {
    const QStringList files = {testutil::clipVideoAudio(), testutil::clipAudioOnly()};
    TBatchProbe batch(testutil::installedFFmpeg(), testutil::installedMPlayer());
    // One millisecond is far too short for the tools to finish, so the run gets stopped.
    batch.setTimeoutMs(1);
    batch.Start(files);
    ASSERT_TRUE(testutil::waitFor([&] { return !batch.IsBusy(); }, 30000));
    // There is an entry for each file even when nothing was settled, so callers can index by file.
    ASSERT_EQ(batch.results().size(), 2);
    // Stopped almost at once: the last file can never count as settled.
    EXPECT_FALSE(batch.results()[1]);

    // The same object probes normally afterwards.
    batch.setTimeoutMs(60000);
    batch.Start(files);
    ASSERT_TRUE(testutil::waitFor([&] { return !batch.IsBusy(); }, 60000));
    EXPECT_TRUE(batch.results()[0] && batch.results()[1]);
    EXPECT_EQ(batch.results()[1]->DurationStr, "00:00:03");
}

} // namespace
