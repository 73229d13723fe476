// The ordered jobs of one item: FFmpeg single and two-pass, MEncoder with the MP4
// extract-and-mux path, the audio re-encode with its renaming list file, and what
// the run is told to check and to delete.
#include "builder_fixture.h"

#include "app/outputreservation.h"
#include "app/services.h"
#include "encode/encodejobs.h"
#include "logs/logs.h"
#include "testutil.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace OptionLists;

namespace {

struct JobsFixture : BuilderFixture {
    QList<TFileInfoItem> items;
    TItemEncodeJobs run(int encoder, bool twoPass, int index = 0) {
        if (items.isEmpty())
            items << item;
        return CreateEncodeJobs(items, index, o, encoder, twoPass, env);
    }
    QString p(const QString &name) const { return out + "/" + name; }
};

QStringList labels(const TItemEncodeJobs &r) {
    QStringList l;
    for (const TEncodeJob &j : r.Jobs)
        l << j.EncodingInformation;
    return l;
}

TEST(EncodeJobs, AudioOnlyItemIgnoresMencoderTwoPassMp4) {
    JobsFixture f;
    f.item.FFMmpegVideoID = -1;
    f.item.MEncoderVideoID = -1;
    f.item.FilePath = QStringLiteral("/media/src/song.wav");
    f.o.Container = ctMP4;
    f.o.TwoPass = true;
    const TItemEncodeJobs r = f.run(enMEncoder, true);
    ASSERT_EQ(r.Jobs.size(), 1);
    const TEncodeJob &j = r.Jobs[0];
    EXPECT_EQ(j.EncodingInformation, QStringLiteral(" Encoding"));
    EXPECT_EQ(j.ProcessType, TProcessType::ffmpeg);
    EXPECT_EQ(j.ProcessPath, f.env.FFmpegPath);
    EXPECT_EQ(j.SourceDuration, 10);
    EXPECT_EQ(j.SourceFileName, f.item.FilePath);
    EXPECT_TRUE(j.CommandLine.startsWith(" -y  -itsoffset 0  -i \"/media/src/song.wav\""));
    EXPECT_TRUE(j.CommandLine.endsWith(f.q("song.mp3")));
    EXPECT_EQ(j.EncodingOutputFilePath, f.p("song.mp3"));
    EXPECT_EQ(r.FilesToCheck, QStringList{f.p("song.mp3")});
    EXPECT_TRUE(r.TempFilesToDelete.isEmpty());
    EXPECT_FALSE(f.o.TwoPass); // the option shows the value used for the item
}

TEST(EncodeJobs, FFmpegTwoPassJobs) {
    JobsFixture f;
    f.o.VideoCodec = vcMpeg4;
    f.item.StartPosition = 2;
    f.item.EndPosition = 9;
    const TItemEncodeJobs r = f.run(enFFmpeg, true);
    ASSERT_EQ(r.Jobs.size(), 2);
    EXPECT_EQ(labels(r), (QStringList{" 1st pass of 2", " 2nd pass of 2"}));
    EXPECT_TRUE(r.Jobs[0].CommandLine.contains(" -pass 1 -passlogfile \"/data/clip.log\""));
    EXPECT_TRUE(r.Jobs[1].CommandLine.contains(" -pass 2 -passlogfile \"/data/clip.log\""));
    for (const TEncodeJob &j : r.Jobs) {
        EXPECT_EQ(j.SourceDuration, 7);
        EXPECT_EQ(j.ProcessType, TProcessType::ffmpeg);
        EXPECT_EQ(j.EncodingOutputFilePath, f.p("clip.avi"));
        EXPECT_TRUE(j.FinalFilePath.isEmpty());
    }
    EXPECT_EQ(r.FilesToCheck, QStringList{f.p("clip.avi")});
    EXPECT_TRUE(f.o.TwoPass);
}

TEST(EncodeJobs, MencoderMp4ExtractsAndMuxes) {
    JobsFixture f;
    f.o.VideoCodec = vcH264;
    f.o.Container = ctMP4;
    const TItemEncodeJobs r = f.run(enMEncoder, false);
    EXPECT_EQ(labels(r),
              (QStringList{" Encoding", "Extracting audio", "Extracting video", "Muxing"}));
    ASSERT_EQ(r.Jobs.size(), 4);
    EXPECT_EQ(r.Jobs[0].ProcessType, TProcessType::mencoder);
    EXPECT_EQ(r.Jobs[0].ProcessPath, f.env.MencoderPath);
    EXPECT_EQ(r.Jobs[0].SourceDuration, 0); // MEncoder reports its own percentage
    EXPECT_TRUE(
        r.Jobs[0].CommandLine.endsWith(" -o " + f.q("clip.avi") + " \"/media/src/clip.mkv\""));
    EXPECT_EQ(r.Jobs[1].CommandLine,
              " -y -i " + f.q("clip.avi") + " -vn -f mp4 " + " " + f.q("clip_.mp3"));
    EXPECT_EQ(r.Jobs[1].ProcessType, TProcessType::ffmpeg);
    EXPECT_EQ(r.Jobs[1].SourceDuration, 10);
    EXPECT_EQ(r.Jobs[2].CommandLine,
              " -of rawvideo -ovc copy -nosound " + f.q("clip.avi") + " -o " + f.q("clip_.h264"));
    EXPECT_EQ(r.Jobs[2].ProcessType, TProcessType::mencoder);
    EXPECT_EQ(r.Jobs[3].CommandLine, " -add " + f.q("clip_.h264") + " -add " + f.q("clip_.mp3") +
                                         " -new " + f.q("clip.mp4"));
    EXPECT_EQ(r.Jobs[3].ProcessType, TProcessType::mp4box);
    EXPECT_EQ(r.Jobs[3].ProcessPath, f.env.Mp4BoxPath);
    EXPECT_EQ(r.Jobs[3].SourceDuration, 10);
    // Each job names the file it writes, so a stopped job removes its own part.
    EXPECT_EQ(r.Jobs[1].EncodingOutputFilePath, f.p("clip_.mp3"));
    EXPECT_EQ(r.Jobs[3].EncodingOutputFilePath, f.p("clip.mp4"));
    EXPECT_EQ(r.TempFilesToDelete,
              (QStringList{f.p("clip_.h264"), f.p("clip_.mp3"), f.p("clip.avi")}));
    EXPECT_EQ(r.FilesToCheck, QStringList{f.p("clip.mp4")});
}

TEST(EncodeJobs, MencoderMp4WithoutAudio) {
    for (bool noTrack : {false, true}) {
        JobsFixture f;
        f.o.VideoCodec = vcMpeg4;
        f.o.Container = ctMP4;
        if (noTrack)
            f.item.AudioIndex = -1;
        else
            f.o.AudioCodec = acNone;
        const TItemEncodeJobs r = f.run(enMEncoder, false);
        EXPECT_EQ(labels(r), (QStringList{" Encoding", "Extracting video", "Muxing"}));
        ASSERT_EQ(r.Jobs.size(), 3);
        EXPECT_EQ(r.Jobs[2].CommandLine, " -add " + f.q("clip_.m4v") + " -new " + f.q("clip.mp4"));
        EXPECT_EQ(r.Jobs[2].SourceDuration, 10);
        EXPECT_EQ(r.TempFilesToDelete, (QStringList{f.p("clip_.m4v"), f.p("clip.avi")}));
    }
}

TEST(EncodeJobs, FlacIntoMp4SingleAndTwoPass) {
    for (bool twoPass : {false, true}) {
        JobsFixture f;
        f.o.VideoCodec = vcXvid;
        f.o.Container = ctMP4;
        f.o.AudioCodec = acFlac;
        const TItemEncodeJobs r = f.run(enMEncoder, twoPass);
        ASSERT_EQ(r.Jobs.size(), twoPass ? 5 : 4);
        const TEncodeJob &extract = r.Jobs[twoPass ? 2 : 1];
        EXPECT_EQ(extract.EncodingInformation, QStringLiteral("Extracting audio"));
        EXPECT_TRUE(extract.CommandLine.endsWith(f.q("clip_.flac")));
        EXPECT_TRUE(r.Jobs[twoPass ? 3 : 2].CommandLine.endsWith(f.q("clip_.h263")));
        if (twoPass) {
            EXPECT_TRUE(r.Jobs[0].CommandLine.contains(":pass=1:turbo"));
            EXPECT_TRUE(r.Jobs[0].CommandLine.contains(" -nosound -o /dev/null "));
            EXPECT_TRUE(r.Jobs[1].CommandLine.contains(":pass=2"));
        }
    }
}

// Ogg Vorbis: MEncoder writes PCM, FFmpeg re-encodes into clip_temp.avi and the
// renaming tool puts it in place, through the list file named after the item index.
TEST(EncodeJobs, OggVorbisReencodeAndRename) {
    Services::logs().DVDCMDLog.clear();
    JobsFixture f;
    f.o.AudioCodec = acVorbis;
    f.o.AudioBitrate = QStringLiteral("96");
    for (int i = 0; i < 4; ++i)
        f.items << f.item;
    const TItemEncodeJobs r = f.run(enMEncoder, false, 3);
    EXPECT_EQ(labels(r), (QStringList{" Encoding", "Encoding", "Renaming"}));
    ASSERT_EQ(r.Jobs.size(), 3);
    EXPECT_TRUE(r.Jobs[0].CommandLine.contains(" -oac  pcm "));
    const TEncodeJob &enc = r.Jobs[1];
    EXPECT_EQ(enc.CommandLine, "-y -i " + f.q("clip.avi") + " -c:v copy -c:a libvorbis -ab 96k " +
                                   f.q("clip_temp.avi"));
    EXPECT_EQ(enc.ProcessType, TProcessType::ffmpeg);
    EXPECT_EQ(enc.SourceDuration, 0); // kept from the MEncoder job
    EXPECT_EQ(enc.FileListIndex, 3);
    const QString list = f.env.TempFolder + "3.txt";
    const TEncodeJob &ren = r.Jobs[2];
    EXPECT_EQ(ren.CommandLine, "\"/opt/v/dvdrenametool\" \"" + list + "\"");
    EXPECT_EQ(ren.ProcessType, TProcessType::renametool);
    EXPECT_TRUE(ren.ProcessPath.isEmpty());
    QFile file(list);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "\xEF\xBB\xBF" + f.p("clip.avi").toUtf8() + "\r\n" +
                                  f.p("clip_temp.avi").toUtf8() + "\r\n");
    EXPECT_EQ(r.FilesToCheck, QStringList{f.p("clip.avi")});
    const QStringList log = Services::logs().DVDCMDLog;
    ASSERT_EQ(log.size(), 2);
    EXPECT_TRUE(log[0].endsWith("] Ogg encoding command: " + enc.CommandLine));
    EXPECT_TRUE(log[1].endsWith("] Renaming command: " + ren.CommandLine));
}

// The longest sequence: MEncoder, two-pass, MP4, Ogg Vorbis, seven jobs; the
// re-encode works on the muxed file.
TEST(EncodeJobs, SevenJobsForTwoPassMp4Vorbis) {
    JobsFixture f;
    f.o.VideoCodec = vcH264;
    f.o.Container = ctMP4;
    f.o.AudioCodec = acVorbis;
    const TItemEncodeJobs r = f.run(enMEncoder, true);
    EXPECT_EQ(labels(r), (QStringList{" 1st pass of 2", " 2nd pass of 2", "Extracting audio",
                                      "Extracting video", "Muxing", "Encoding", "Renaming"}));
    ASSERT_EQ(r.Jobs.size(), 7);
    EXPECT_TRUE(r.Jobs[2].CommandLine.endsWith(f.q("clip_.ogg")));
    EXPECT_TRUE(r.Jobs[5].CommandLine.startsWith("-y -i " + f.q("clip.mp4")));
    EXPECT_TRUE(r.Jobs[5].CommandLine.endsWith(f.q("clip_temp.mp4")));
    EXPECT_EQ(r.FilesToCheck, QStringList{f.p("clip.mp4")});
}

// Audio this MEncoder cannot encode goes the same way as Vorbis with FFmpeg's coder.
TEST(EncodeJobs, AudioMencoderCannotEncodeIsReencoded) {
    const struct {
        int codec;
        const char *option;
    } rows[] = {
        {acAAC, "-c:a aac"}, {acAC3, "-c:a ac3"}, {acMp2, "-c:a mp2"}, {acWmav2, "-c:a wmav2"}};
    for (const auto &row : rows) {
        JobsFixture f;
        f.o.Container = ctMKV;
        f.o.AudioCodec = row.codec;
        const TItemEncodeJobs r = f.run(enMEncoder, false);
        ASSERT_EQ(r.Jobs.size(), 3) << row.option;
        EXPECT_EQ(r.Jobs[1].CommandLine, "-y -i " + f.q("clip.mkv") + " -c:v copy " + row.option +
                                             " -ab 128k " + f.q("clip_temp.mkv"));
    }
    for (int codec : {acMp3, acWAV, acFlac, acNone, acDirectCopy}) {
        JobsFixture f;
        f.item.AudioExtensions = {QStringLiteral(".mp3")}; // MEncoder copies MP3
        f.o.AudioCodec = codec;
        EXPECT_EQ(f.run(enMEncoder, false).Jobs.size(), 1) << codec;
    }
}

TEST(EncodeJobs, ExistingOutputsGetIndexedNames) {
    JobsFixture f;
    f.o.VideoCodec = vcH264;
    f.o.Container = ctMP4;
    f.touch(f.p("clip.mp4"));
    TItemEncodeJobs r = f.run(enMEncoder, false);
    EXPECT_EQ(r.FilesToCheck, QStringList{f.p("clip_1.mp4")});
    EXPECT_TRUE(r.Jobs.last().CommandLine.endsWith(" -new " + f.q("clip_1.mp4")));

    f.touch(f.p("clip.avi"));
    r = f.run(enMEncoder, false);
    EXPECT_TRUE(r.Jobs[0].CommandLine.contains(" -o " + f.q("clip_1.avi")));
    EXPECT_EQ(r.FilesToCheck, QStringList{f.p("clip_1.mp4")}); // from clip_1.avi: clip_1.mp4

    JobsFixture g;
    g.touch(g.p("clip.avi"));
    r = g.run(enFFmpeg, false);
    EXPECT_EQ(r.FilesToCheck, QStringList{g.p("clip_1.avi")});
}

// With the run's reservation every item of the run gets names of its own: the same
// name from two folders, one file twice, two passes with their pass logs, and the
// intermediates and results of the MEncoder MP4 and audio re-encode paths.
TEST(EncodeJobs, ReservedNamesAreNeverSharedWithinARun) {
    JobsFixture f;
    TOutputReservation reservation;
    f.env.Reservation = &reservation;
    f.o.NoFolderStructure = true;
    f.o.VideoCodec = vcMpeg4;
    f.o.Container = ctMKV;
    TFileInfoItem a = f.item;
    TFileInfoItem b = f.item;
    a.FilePath = QStringLiteral("/media/a/clip.mkv");
    b.FilePath = QStringLiteral("/media/b/clip.mkv");
    f.items = {a, b, a};
    f.touch(f.p("clip.mkv")); // taken on disk
    QStringList outputs;
    QStringList passLogs;
    for (int i = 0; i < 3; ++i) {
        const TItemEncodeJobs r = f.run(enFFmpeg, true, i);
        ASSERT_EQ(r.Jobs.size(), 2);
        EXPECT_EQ(r.Jobs[0].EncodingOutputFilePath, r.Jobs[1].EncodingOutputFilePath)
            << "both passes write the same file";
        EXPECT_EQ(r.Jobs[0].CheckFilePath, r.Jobs[0].EncodingOutputFilePath);
        outputs << r.FilesToCheck;
        const QString log0 = r.Jobs[0].CommandLine.section(" -passlogfile ", 1).section('"', 1, 1);
        const QString log1 = r.Jobs[1].CommandLine.section(" -passlogfile ", 1).section('"', 1, 1);
        EXPECT_EQ(log0, log1) << "both passes share their pass log";
        passLogs << log0;
    }
    EXPECT_EQ(outputs, (QStringList{f.p("clip_1.mkv"), f.p("clip_2.mkv"), f.p("clip_3.mkv")}));
    EXPECT_EQ(passLogs, (QStringList{"/data/clip.log", "/data/clip_1.log", "/data/clip_2.log"}));

    // MEncoder into MP4 with Ogg Vorbis: every file it writes is its own as well.
    f.o.Container = ctMP4;
    f.o.VideoCodec = vcH264;
    f.o.AudioCodec = acVorbis;
    QStringList written;
    for (int i = 0; i < 2; ++i) {
        const TItemEncodeJobs r = f.run(enMEncoder, true, i);
        ASSERT_TRUE(r.Error.isEmpty()) << r.Error.toStdString();
        EXPECT_TRUE(r.Jobs[0].CheckFilePath.isEmpty()) << "the first pass writes nothing";
        for (const TEncodeJob &job : r.Jobs)
            if (!job.CheckFilePath.isEmpty() && job.ProcessType != TProcessType::renametool)
                written << job.CheckFilePath;
        EXPECT_EQ(r.Jobs.last().CheckFilePath, r.FilesToCheck.value(0))
            << "the renaming leaves the expected file";
    }
    QStringList distinct = written;
    distinct.removeDuplicates();
    EXPECT_EQ(distinct.size(), written.size()) << written.join(' ').toStdString();
    EXPECT_EQ(reservation.Count(), 3 + 3 + 2 * 6) << "outputs, pass logs and MP4 path names";
}

// Codec and container pairs the installed tools reject are refused per item, before
// any job exists; the message names the reason. Audio-only outputs ignore the
// container.
TEST(EncodeJobs, CombinationsTheToolsRejectAreRefused) {
    const struct {
        int encoder, video, audio, container;
        bool video_in_item;
        const char *ext;
        const char *message; // empty: accepted
    } rows[] = {
        {enFFmpeg, vcProRes, acFlac, ctMOV, true, ".m4a",
         "Flac audio cannot be stored in the MOV container with FFMpeg!"},
        {enFFmpeg, vcH264, acFlac, ctMKV, true, ".m4a", ""},
        {enFFmpeg, vcMpeg4, acMp3, ctFLV, true, ".m4a",
         "Mpeg 4 video cannot be stored in the FLV container with FFMpeg!"},
        {enFFmpeg, vcH264, acSpeex, ctMKV, true, ".m4a",
         "Speex audio can only be written into an audio file without video!"},
        {enFFmpeg, vcXvid, acSpeex, ctMKV, false, ".m4a", ""},    // audio-only item: an .spx file
        {enFFmpeg, vcNone, acFlac, ctMOV, true, ".m4a", ""},      // no video: a .flac file
        {enFFmpeg, vcDirectCopy, acMp3, ct3GP, true, ".m4a", ""}, // written as .avi
        {enFFmpeg, vcFLV, acMp3, ctFLV, true, ".m4a", ""},
        {enMEncoder, vcH264, acMp3, ctMPEG, true, ".m4a",
         "H264 video cannot be stored in the MPEG container with Mencoder!"},
        {enMEncoder, vcXvid, acWAV, ctMPEG, true, ".m4a",
         "WAV audio cannot be stored in the MPEG container with Mencoder!"},
        {enMEncoder, vcFLV, acVorbis, ctFLV, true, ".m4a",
         "Ogg Vorbis audio cannot be stored in the FLV container with Mencoder!"},
        {enMEncoder, vcH264, acMp3, ctMKV, true, ".m4a", ""},
        {enMEncoder, vcMpeg4, acDirectCopy, ctAVI, true, ".m4a", "Mencoder cannot copy AAC audio!"},
        {enMEncoder, vcMpeg4, acDirectCopy, ctAVI, true, ".mp3", ""},
    };
    for (const auto &r : rows) {
        JobsFixture f;
        f.o.VideoCodec = r.video;
        f.o.AudioCodec = r.audio;
        f.o.Container = r.container;
        f.o.SetSampleRateIndex(5);
        f.item.AudioExtensions = {QString::fromLatin1(r.ext)};
        if (!r.video_in_item)
            f.item.FFMmpegVideoID = f.item.MEncoderVideoID = -1;
        const TItemEncodeJobs out = f.run(r.encoder, false);
        const QString what =
            QStringLiteral("%1 %2/%3/%4").arg(r.encoder).arg(r.video).arg(r.audio).arg(r.container);
        if (*r.message) {
            EXPECT_TRUE(out.Error.contains(QLatin1String(r.message)))
                << what.toStdString() << ": " << out.Error.toStdString();
            EXPECT_TRUE(out.Jobs.isEmpty()) << what.toStdString();
            EXPECT_TRUE(out.FilesToCheck.isEmpty()) << what.toStdString();
        } else {
            EXPECT_TRUE(out.Error.isEmpty())
                << what.toStdString() << ": " << out.Error.toStdString();
            EXPECT_FALSE(out.Jobs.isEmpty()) << what.toStdString();
        }
    }
}

// A path with a double quote cannot be written into an argument text safely.
TEST(EncodeJobs, QuoteInPathRefusedWithReason) {
    JobsFixture f;
    f.item.FilePath = QStringLiteral("/media/a\" -f null \"b.mkv");
    const TItemEncodeJobs r = f.run(enFFmpeg, false);
    EXPECT_TRUE(r.Jobs.isEmpty());
    EXPECT_TRUE(r.FilesToCheck.isEmpty());
    EXPECT_TRUE(r.Error.contains("double quote")) << r.Error.toStdString();
}

TEST(EncodeJobs, FoldersWithoutTrailingSeparator) {
    JobsFixture f;
    f.o.AudioCodec = acVorbis;
    f.o.TwoPass = true;
    f.env.TempFolder.chop(1);
    f.env.AppDataFolder = QStringLiteral("/data");
    const TItemEncodeJobs r = f.run(enMEncoder, true);
    ASSERT_EQ(r.Jobs.size(), 4);
    EXPECT_TRUE(r.Jobs[0].CommandLine.contains(" -passlogfile \"/data/clip.log\" "));
    EXPECT_TRUE(r.Jobs[3].CommandLine.endsWith(" \"" + f.env.TempFolder + "/0.txt\""));
    EXPECT_TRUE(QFileInfo::exists(f.env.TempFolder + "/0.txt"));
}

TEST(EncodeJobs, UnwritableListFileRefusesItem) {
    JobsFixture f;
    f.o.AudioCodec = acVorbis;
    f.env.TempFolder = f.dir.path() + "/missing/";
    const TItemEncodeJobs r = f.run(enMEncoder, false);
    EXPECT_TRUE(r.Jobs.isEmpty());
    EXPECT_TRUE(r.Error.contains(f.dir.path() + "/missing/0.txt"));
}

TEST(EncodeJobs, StatusTextBeforeCommands) {
    JobsFixture f;
    f.items << f.item;
    QStringList seen;
    CreateEncodeJobs(f.items, 0, f.o, enFFmpeg, false, f.env,
                     [&seen](const QString &s) { seen << s; });
    EXPECT_EQ(seen, QStringList{"Creating command lines (clip.mkv)"});
}

} // namespace
