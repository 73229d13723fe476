// The ordered jobs of one item: FFmpeg single and two-pass, MEncoder with the MP4
// extract-and-mux path, the audio re-encode with its renaming list file, and what
// the run is told to check and to delete.
#include "builder_fixture.h"

#include "awkwardnames.h"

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

// Builds the ordered tool steps for one item and compares them with the expected programs,
// arguments, durations, outputs and files to delete, from a single FFmpeg call up to the seven
// steps of a two-pass MEncoder MP4 with Vorbis. Tests set up the item, options and environment,
// then go through run, which calls CreateEncodeJobs, or through steps, which narrows the result to
// the step list of the one job. No encoder is started here: the jobs are data, and the renaming
// list reaches the disk only through WriteJobFiles. Tests that look at the shared logs clear them
// first.
struct JobsFixture : BuilderFixture {
    // Stays empty until the first run copies item into it. After that, changes to item are no
    // longer seen, so a test must finish setting up item before it runs, or fill this list itself.
    QList<TFileInfoItem> items;
    TItemEncodeJobs run(int encoder, bool twoPass, int index = 0) {
        if (items.isEmpty())
            items << item;
        return CreateEncodeJobs(items, index, o, encoder, twoPass, env);
    }
    // The steps of the item's one job.
    QList<TToolStep> steps(int encoder, bool twoPass, int index = 0) {
        // A refused item has no job and gives an empty list here, so callers check the size before
        // they index into the steps.
        const TItemEncodeJobs r = run(encoder, twoPass, index);
        EXPECT_LE(r.Jobs.size(), 1);
        return r.Jobs.isEmpty() ? QList<TToolStep>() : r.Jobs[0].Steps;
    }
    QString p(const QString &name) const { return out + "/" + name; }
};

// Comparing the captions in one go pins the number and the order of the steps. The leading blank
// counts: " Encoding" is the main encoder's step, "Encoding" the later audio re-encode.
QStringList labels(const QList<TToolStep> &steps) {
    QStringList l;
    for (const TToolStep &s : steps)
        l << s.Caption;
    return l;
}

// The command text of a step (paths in double quotes, one blank before each argument).
QString text(const TToolStep &s) {
    // This form shows quotes around paths. Where the exact value of an argument matters, the tests
    // compare Values() or At() instead.
    return s.Arguments.Text();
}

TEST(EncodeJobs, AudioOnlyItemIgnoresMencoderTwoPassMp4) {
    JobsFixture f;
    // With both IDs cleared the item has sound only. The chosen encoder, the container and the
    // second pass then all give way to a single FFmpeg step that writes an audio file.
    f.item.FFMmpegVideoID = -1;
    f.item.MEncoderVideoID = -1;
    f.item.FilePath = QStringLiteral("/media/src/song.wav");
    f.o.Container = ctMP4;
    f.o.TwoPass = true;
    const TItemEncodeJobs r = f.run(enMEncoder, true);
    ASSERT_EQ(r.Jobs.size(), 1);
    const TToolJob &job = r.Jobs[0];
    EXPECT_EQ(job.Item, 0);
    EXPECT_EQ(job.SourceFileName, f.item.FilePath);
    ASSERT_EQ(job.StepCount(), 1);
    const TToolStep &j = job.Steps[0];
    EXPECT_EQ(j.Caption, QStringLiteral(" Encoding"));
    EXPECT_EQ(j.Kind, int(TProcessType::ffmpeg));
    EXPECT_EQ(j.Program, f.env.FFmpegPath);
    EXPECT_EQ(j.Duration, 10);
    EXPECT_TRUE(text(j).startsWith(" -y -itsoffset 0 -i \"/media/src/song.wav\""));
    EXPECT_TRUE(text(j).endsWith(f.q("song.mp3")));
    // Output is the file a stopped step removes, and CheckFile the one looked at afterwards. They
    // are the same here, but a first pass written to /dev/null has no CheckFile.
    EXPECT_EQ(j.Output, f.p("song.mp3"));
    EXPECT_EQ(j.CheckFile, f.p("song.mp3"));
    EXPECT_TRUE(j.CheckStreams.Audio);
    EXPECT_EQ(job.FilesToCheck, QStringList{f.p("song.mp3")});
    EXPECT_TRUE(job.TempFiles.isEmpty());
    EXPECT_FALSE(r.TwoPass); // the value used for the item
    EXPECT_TRUE(f.o.TwoPass) << "the options are left as they are";
}

TEST(EncodeJobs, FFmpegTwoPassJobs) {
    JobsFixture f;
    f.o.VideoCodec = vcMpeg4;
    // The steps last only as long as the cut: from 2 to 9 makes 7, in both passes.
    f.item.StartPosition = 2;
    f.item.EndPosition = 9;
    const TItemEncodeJobs r = f.run(enFFmpeg, true);
    ASSERT_EQ(r.Jobs.size(), 1);
    const QList<TToolStep> &s = r.Jobs[0].Steps;
    ASSERT_EQ(s.size(), 2);
    EXPECT_EQ(labels(s), (QStringList{" 1st pass of 2", " 2nd pass of 2"}));
    // Both passes must name the same log, because the second reads the statistics the first has
    // written.
    EXPECT_TRUE(text(s[0]).contains(" -pass 1 -passlogfile \"/data/clip.log\""));
    EXPECT_TRUE(text(s[1]).contains(" -pass 2 -passlogfile \"/data/clip.log\""));
    for (const TToolStep &j : s) {
        EXPECT_EQ(j.Duration, 7);
        EXPECT_EQ(j.Kind, int(TProcessType::ffmpeg));
        EXPECT_EQ(j.Output, f.p("clip.avi"));
    }
    EXPECT_FALSE(s[0].CheckStreams.Audio) << "the first pass writes no sound";
    EXPECT_TRUE(s[1].CheckStreams.Audio);
    EXPECT_EQ(r.Jobs[0].FilesToCheck, QStringList{f.p("clip.avi")});
    EXPECT_TRUE(r.TwoPass);
}

TEST(EncodeJobs, MencoderMp4ExtractsAndMuxes) {
    JobsFixture f;
    // MEncoder does not write the MP4 itself here. It makes clip.avi, from which the audio and the
    // raw video are extracted, and MP4Box joins the two into clip.mp4.
    f.o.VideoCodec = vcH264;
    f.o.Container = ctMP4;
    const TItemEncodeJobs r = f.run(enMEncoder, false);
    ASSERT_EQ(r.Jobs.size(), 1);
    const QList<TToolStep> &s = r.Jobs[0].Steps;
    EXPECT_EQ(labels(s),
              (QStringList{" Encoding", "Extracting audio", "Extracting video", "Muxing"}));
    ASSERT_EQ(s.size(), 4);
    EXPECT_EQ(s[0].Kind, int(TProcessType::mencoder));
    EXPECT_EQ(s[0].Program, f.env.MencoderPath);
    EXPECT_EQ(s[0].Duration, 0); // MEncoder reports its own percentage
    EXPECT_TRUE(text(s[0]).endsWith(" -o " + f.q("clip.avi") + " \"/media/src/clip.mkv\""));
    EXPECT_EQ(text(s[1]), " -y -i " + f.q("clip.avi") + " -vn -f mp4 " + f.q("clip_.mp3"));
    EXPECT_EQ(s[1].Kind, int(TProcessType::ffmpeg));
    EXPECT_EQ(s[1].Duration, 10);
    // The raw stream is named after the codec: .h264 here, .m4v for vcMpeg4 and .h263 for vcXvid
    // in the tests below.
    EXPECT_EQ(text(s[2]),
              " -of rawvideo -ovc copy -nosound " + f.q("clip.avi") + " -o " + f.q("clip_.h264"));
    EXPECT_EQ(s[2].Kind, int(TProcessType::mencoder));
    // The video is added before the audio, although the audio was extracted first.
    EXPECT_EQ(text(s[3]), " -add " + f.q("clip_.h264") + " -add " + f.q("clip_.mp3") + " -new " +
                              f.q("clip.mp4"));
    EXPECT_EQ(s[3].Kind, int(TProcessType::mp4box));
    EXPECT_EQ(s[3].Program, f.env.Mp4BoxPath);
    EXPECT_EQ(s[3].Duration, 10);
    // Each step names the file it writes, so a stopped step removes its own part.
    EXPECT_EQ(s[1].Output, f.p("clip_.mp3"));
    EXPECT_EQ(s[3].Output, f.p("clip.mp4"));
    // The list holds just the files made on the way. clip.avi is the source of both extractions,
    // so it has to last until they are done, and the finished clip.mp4 must not appear here.
    EXPECT_EQ(r.Jobs[0].TempFiles,
              (QStringList{f.p("clip_.h264"), f.p("clip_.mp3"), f.p("clip.avi")}));
    EXPECT_EQ(r.Jobs[0].FilesToCheck, QStringList{f.p("clip.mp4")});
}

TEST(EncodeJobs, MencoderMp4WithoutAudio) {
    // An item without an audio track and an audio codec of none must lead to the same steps: no
    // audio extraction, and a muxing step with a single -add.
    for (bool noTrack : {false, true}) {
        JobsFixture f;
        f.o.VideoCodec = vcMpeg4;
        f.o.Container = ctMP4;
        if (noTrack)
            f.item.AudioIndex = -1;
        else
            f.o.AudioCodec = acNone;
        const TItemEncodeJobs r = f.run(enMEncoder, false);
        ASSERT_EQ(r.Jobs.size(), 1);
        const QList<TToolStep> &s = r.Jobs[0].Steps;
        EXPECT_EQ(labels(s), (QStringList{" Encoding", "Extracting video", "Muxing"}));
        ASSERT_EQ(s.size(), 3);
        EXPECT_EQ(text(s[2]), " -add " + f.q("clip_.m4v") + " -new " + f.q("clip.mp4"));
        EXPECT_EQ(s[2].Duration, 10);
        // Sound must not be expected in the result, or a correct silent file would fail its check.
        EXPECT_FALSE(s[2].CheckStreams.Audio);
        EXPECT_EQ(r.Jobs[0].TempFiles, (QStringList{f.p("clip_.m4v"), f.p("clip.avi")}));
    }
}

TEST(EncodeJobs, FlacIntoMp4SingleAndTwoPass) {
    for (bool twoPass : {false, true}) {
        JobsFixture f;
        f.o.VideoCodec = vcXvid;
        f.o.Container = ctMP4;
        f.o.AudioCodec = acFlac;
        const QList<TToolStep> s = f.steps(enMEncoder, twoPass);
        // A second pass adds one step at the front, which moves each later step up by one: the
        // audio extraction is s[1] in a single pass and s[2] with two.
        ASSERT_EQ(s.size(), twoPass ? 5 : 4);
        const TToolStep &extract = s[twoPass ? 2 : 1];
        EXPECT_EQ(extract.Caption, QStringLiteral("Extracting audio"));
        EXPECT_TRUE(text(extract).endsWith(f.q("clip_.flac")));
        EXPECT_TRUE(text(s[twoPass ? 3 : 2]).endsWith(f.q("clip_.h263")));
        if (twoPass) {
            EXPECT_TRUE(text(s[0]).contains(":pass=1:turbo"));
            // The first pass is run for its statistics alone, so its picture goes to /dev/null and
            // the sound is left out.
            EXPECT_TRUE(text(s[0]).contains(" -nosound -o /dev/null "));
            EXPECT_TRUE(s[0].CheckFile.isEmpty()) << "the first pass writes nothing";
            EXPECT_TRUE(text(s[1]).contains(":pass=2"));
        }
    }
}

// Ogg Vorbis: MEncoder writes PCM, FFmpeg re-encodes into clip_temp.avi and the
// renaming tool puts it in place, through the list file named after the item index.
// The list and the log lines come back as data: nothing is written or logged.
TEST(EncodeJobs, OggVorbisReencodeAndRename) {
    // This log is shared by the whole program. It is cleared so that the check for an empty log
    // further down speaks for this run alone.
    Services::logs().DVDCMDLog.clear();
    JobsFixture f;
    f.o.AudioCodec = acVorbis;
    f.o.AudioBitrate = QStringLiteral("96");
    // Four copies make index 3 valid. An index other than 0 shows that the list file is named
    // after the item's place in the run.
    for (int i = 0; i < 4; ++i)
        f.items << f.item;
    const TItemEncodeJobs r = f.run(enMEncoder, false, 3);
    ASSERT_EQ(r.Jobs.size(), 1);
    const TToolJob &job = r.Jobs[0];
    EXPECT_EQ(job.Item, 3);
    const QList<TToolStep> &s = job.Steps;
    EXPECT_EQ(labels(s), (QStringList{" Encoding", "Encoding", "Renaming"}));
    ASSERT_EQ(s.size(), 3);
    // The sound stays uncompressed in this step, so the Vorbis encoder does not work on audio that
    // has already lost quality.
    EXPECT_TRUE(text(s[0]).contains(" -oac pcm "));
    const TToolStep &enc = s[1];
    // The video is copied and only the sound is encoded, with the bitrate 96 written as 96k. The
    // result needs a name of its own, since FFmpeg cannot write to the file it is reading.
    EXPECT_EQ(text(enc), " -y -i " + f.q("clip.avi") + " -c:v copy -c:a libvorbis -ab 96k " +
                             f.q("clip_temp.avi"));
    EXPECT_EQ(enc.Kind, int(TProcessType::ffmpeg));
    EXPECT_EQ(enc.Duration, 0); // kept from the MEncoder step
    const QString list = f.env.TempFolder + "3.txt";
    const TToolStep &ren = s[2];
    EXPECT_EQ(ren.Program, QStringLiteral("/opt/v/dvdrenametool"));
    // The tool gets no file names on its command line, only the path of the list that holds them.
    EXPECT_EQ(ren.Arguments.Values(), QStringList{list});
    EXPECT_EQ(ren.Kind, int(TProcessType::renametool));
    // The file to check is clip.avi, the name in place after the renaming, and no longer
    // clip_temp.avi.
    EXPECT_EQ(ren.CheckFile, f.p("clip.avi"));
    EXPECT_TRUE(ren.CheckStreams.Audio);
    ASSERT_EQ(job.FilesToWrite.size(), 1);
    EXPECT_EQ(job.FilesToWrite[0].Path, list);
    // The content starts with the UTF-8 byte order mark EF BB BF. The final name comes first and
    // the re-encoded file second, each line ending in CR LF; swapping the lines would swap the
    // roles of the two files.
    EXPECT_EQ(job.FilesToWrite[0].Content.toUtf8(), "\xEF\xBB\xBF" + f.p("clip.avi").toUtf8() +
                                                        "\r\n" + f.p("clip_temp.avi").toUtf8() +
                                                        "\r\n");
    EXPECT_FALSE(QFileInfo::exists(list));
    EXPECT_EQ(job.FilesToCheck, QStringList{f.p("clip.avi")});
    // mid(1) drops the blank that stands before the first argument in the text form.
    EXPECT_EQ(r.DVDLogLines,
              (QStringList{"Ogg encoding command: " + text(enc).mid(1),
                           "Renaming command: \"/opt/v/dvdrenametool\" \"" + list + "\""}));
    EXPECT_TRUE(Services::logs().DVDCMDLog.isEmpty());

    // The run writes the list: the same bytes the renaming tool has always read.
    ASSERT_TRUE(WriteJobFiles(job));
    QFile file(list);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "\xEF\xBB\xBF" + f.p("clip.avi").toUtf8() + "\r\n" +
                                  f.p("clip_temp.avi").toUtf8() + "\r\n");
}

// The longest sequence: MEncoder, two-pass, MP4, Ogg Vorbis, seven steps; the
// re-encode works on the muxed file.
TEST(EncodeJobs, SevenJobsForTwoPassMp4Vorbis) {
    JobsFixture f;
    f.o.VideoCodec = vcH264;
    f.o.Container = ctMP4;
    f.o.AudioCodec = acVorbis;
    const TItemEncodeJobs r = f.run(enMEncoder, true);
    ASSERT_EQ(r.Jobs.size(), 1);
    const QList<TToolStep> &s = r.Jobs[0].Steps;
    // Two passes, two extractions, the muxing, the re-encode and the renaming add up to seven. The
    // re-encode comes after the muxing, so it reads clip.mp4 and its temporary file ends in .mp4
    // as well.
    EXPECT_EQ(labels(s), (QStringList{" 1st pass of 2", " 2nd pass of 2", "Extracting audio",
                                      "Extracting video", "Muxing", "Encoding", "Renaming"}));
    ASSERT_EQ(s.size(), 7);
    EXPECT_TRUE(text(s[2]).endsWith(f.q("clip_.ogg")));
    EXPECT_TRUE(text(s[5]).startsWith(" -y -i " + f.q("clip.mp4")));
    EXPECT_TRUE(text(s[5]).endsWith(f.q("clip_temp.mp4")));
    EXPECT_EQ(r.Jobs[0].FilesToCheck, QStringList{f.p("clip.mp4")});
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
        const QList<TToolStep> s = f.steps(enMEncoder, false);
        // The three steps are the MEncoder run, the audio re-encode and the renaming. The
        // temporary file keeps the extension of the output, here .mkv.
        ASSERT_EQ(s.size(), 3) << row.option;
        EXPECT_EQ(text(s[1]), " -y -i " + f.q("clip.mkv") + " -c:v copy " + row.option +
                                  " -ab 128k " + f.q("clip_temp.mkv"));
    }
    // These codecs need no second tool, so the MEncoder step stands alone. Direct copy is among
    // them only because the source track is MP3; with an .m4a track the item is refused, as a
    // later table shows.
    for (int codec : {acMp3, acWAV, acFlac, acNone, acDirectCopy}) {
        JobsFixture f;
        f.item.AudioExtensions = {QStringLiteral(".mp3")}; // MEncoder copies MP3
        f.o.AudioCodec = codec;
        EXPECT_EQ(f.steps(enMEncoder, false).size(), 1) << codec;
    }
}

TEST(EncodeJobs, ExistingOutputsGetIndexedNames) {
    JobsFixture f;
    f.o.VideoCodec = vcH264;
    f.o.Container = ctMP4;
    // The file exists before the run, so the result moves on to the next free name, clip_1.mp4,
    // and the existing one is not overwritten.
    f.touch(f.p("clip.mp4"));
    TItemEncodeJobs r = f.run(enMEncoder, false);
    ASSERT_EQ(r.Jobs.size(), 1);
    EXPECT_EQ(r.Jobs[0].FilesToCheck, QStringList{f.p("clip_1.mp4")});
    EXPECT_TRUE(text(r.Jobs[0].Steps.last()).endsWith(" -new " + f.q("clip_1.mp4")));

    // Now the intermediate AVI is taken too. It becomes clip_1.avi, and the MP4 takes its name
    // from that file, so the index is not added a second time.
    f.touch(f.p("clip.avi"));
    r = f.run(enMEncoder, false);
    ASSERT_EQ(r.Jobs.size(), 1);
    EXPECT_TRUE(text(r.Jobs[0].Steps[0]).contains(" -o " + f.q("clip_1.avi")));
    // from clip_1.avi: clip_1.mp4
    EXPECT_EQ(r.Jobs[0].FilesToCheck, QStringList{f.p("clip_1.mp4")});

    JobsFixture g;
    g.touch(g.p("clip.avi"));
    // FFmpeg writes the AVI as its result, without an intermediate, and steps aside for the
    // existing file in the same way.
    r = g.run(enFFmpeg, false);
    ASSERT_EQ(r.Jobs.size(), 1);
    EXPECT_EQ(r.Jobs[0].FilesToCheck, QStringList{g.p("clip_1.avi")});
}

// With the run's reservation every item of the run gets names of its own: the same
// name from two folders, one file twice, two passes with their pass logs, and the
// intermediates and results of the MEncoder MP4 and audio re-encode paths.
TEST(EncodeJobs, ReservedNamesAreNeverSharedWithinARun) {
    JobsFixture f;
    TOutputReservation reservation;
    // The environment holds a pointer, so the reservation must live as long as the runs that use
    // it. It makes names handed out earlier count as taken, although no file of that name exists
    // yet.
    f.env.Reservation = &reservation;
    // Both source folders now lead to the same output folder, which is what makes the equal names
    // collide.
    f.o.NoFolderStructure = true;
    f.o.VideoCodec = vcMpeg4;
    f.o.Container = ctMKV;
    TFileInfoItem a = f.item;
    TFileInfoItem b = f.item;
    a.FilePath = QStringLiteral("/media/a/clip.mkv");
    b.FilePath = QStringLiteral("/media/b/clip.mkv");
    // The first and last entries are the same file, so the list covers one name from two folders
    // as well as one file queued twice.
    f.items = {a, b, a};
    f.touch(f.p("clip.mkv")); // taken on disk
    QStringList outputs;
    QStringList passLogs;
    for (int i = 0; i < 3; ++i) {
        const TItemEncodeJobs r = f.run(enFFmpeg, true, i);
        ASSERT_EQ(r.Jobs.size(), 1);
        const QList<TToolStep> &s = r.Jobs[0].Steps;
        ASSERT_EQ(s.size(), 2);
        EXPECT_EQ(s[0].Output, s[1].Output) << "both passes write the same file";
        EXPECT_EQ(s[0].CheckFile, s[0].Output);
        outputs << r.Jobs[0].FilesToCheck;
        const auto passLog = [](const TToolStep &step) {
            // The log's path is the argument right after -passlogfile.
            return step.Arguments.At(step.Arguments.IndexOf(QStringLiteral("-passlogfile")) + 1);
        };
        EXPECT_EQ(passLog(s[0]), passLog(s[1])) << "both passes share their pass log";
        passLogs << passLog(s[0]);
    }
    // The outputs start at clip_1 because clip.mkv is on disk. No pass log is taken at first, so
    // the logs start without an index, and the two counts run apart.
    EXPECT_EQ(outputs, (QStringList{f.p("clip_1.mkv"), f.p("clip_2.mkv"), f.p("clip_3.mkv")}));
    EXPECT_EQ(passLogs, (QStringList{"/data/clip.log", "/data/clip_1.log", "/data/clip_2.log"}));

    // MEncoder into MP4 with Ogg Vorbis: every file it writes is its own as well.
    f.o.Container = ctMP4;
    f.o.VideoCodec = vcH264;
    f.o.AudioCodec = acVorbis;
    QStringList written;
    // The same reservation goes on, so the names taken by the FFmpeg runs above still count.
    for (int i = 0; i < 2; ++i) {
        const TItemEncodeJobs r = f.run(enMEncoder, true, i);
        ASSERT_TRUE(r.Error.isEmpty()) << r.Error.toStdString();
        ASSERT_EQ(r.Jobs.size(), 1);
        const QList<TToolStep> &s = r.Jobs[0].Steps;
        EXPECT_TRUE(s[0].CheckFile.isEmpty()) << "the first pass writes nothing";
        // The renaming step is left out because its CheckFile repeats the muxed file, which would
        // look like a name used twice. First passes have no CheckFile and drop out as well.
        for (const TToolStep &step : s)
            if (!step.CheckFile.isEmpty() && step.Kind != int(TProcessType::renametool))
                written << step.CheckFile;
        EXPECT_EQ(s.last().CheckFile, r.Jobs[0].FilesToCheck.value(0))
            << "the renaming leaves the expected file";
    }
    // If any two steps had been given the same file, removing duplicates would make this list
    // shorter than the original.
    QStringList distinct = written;
    distinct.removeDuplicates();
    EXPECT_EQ(distinct.size(), written.size()) << written.join(' ').toStdString();
    // That makes 18 names: an FFmpeg two-pass item takes two, its output and its pass log, and an
    // item on the MEncoder MP4 path takes six.
    EXPECT_EQ(reservation.Count(), 3 + 3 + 2 * 6) << "outputs, pass logs and MP4 path names";
}

// Codec and container pairs the installed tools reject are refused per item, before
// any job exists; the message names the reason. Audio-only outputs ignore the
// container.
TEST(EncodeJobs, CombinationsTheToolsRejectAreRefused) {
    // Each refused pair has accepted neighbours that differ in little: Flac is refused in MOV but
    // accepted in MKV, and accepted with MOV again once there is no video. The message is searched
    // for as a part of the error, so text around it does not matter.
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
        // The extension tells what kind of sound the source holds. It decides the direct copy
        // rows: MEncoder takes .mp3 and refuses .m4a, which it reports as AAC.
        f.item.AudioExtensions = {QString::fromLatin1(r.ext)};
        if (!r.video_in_item)
            f.item.FFMmpegVideoID = f.item.MEncoderVideoID = -1;
        const TItemEncodeJobs out = f.run(r.encoder, false);
        // Encoder, video, audio and container numbers, so that a failure names its row.
        const QString what =
            QStringLiteral("%1 %2/%3/%4").arg(r.encoder).arg(r.video).arg(r.audio).arg(r.container);
        // An empty message marks an accepted row. Both halves are checked either way: a refused
        // item has an error and no job, an accepted one has jobs and no error.
        if (*r.message) {
            EXPECT_TRUE(out.Error.contains(QLatin1String(r.message)))
                << what.toStdString() << ": " << out.Error.toStdString();
            EXPECT_TRUE(out.Jobs.isEmpty()) << what.toStdString();
        } else {
            EXPECT_TRUE(out.Error.isEmpty())
                << what.toStdString() << ": " << out.Error.toStdString();
            EXPECT_FALSE(out.Jobs.isEmpty()) << what.toStdString();
        }
    }
}

// Any name is handed over exactly: the argument lists hold each path as one argument,
// whatever it holds (a double quote, a command substitution, a ";", a single quote,
// blanks, letters outside ASCII), in every step of both encoders' longest paths.
TEST(EncodeJobs, AwkwardNamesAreHeldExactlyInTheArgumentLists) {
    const QStringList names = {QStringLiteral("say \"hi\".mkv"),
                               QStringLiteral("$(touch x).mkv"),
                               QStringLiteral("a;b.mkv"),
                               QStringLiteral("it's.mkv"),
                               QStringLiteral("  two  blanks .mkv"),
                               QStringLiteral("Ünïcødé 映画 \u00a0.mkv"),
                               QStringLiteral("back\\slash `id`.mkv"),
                               QStringLiteral("-y.mkv")};
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        for (int encoder : {enFFmpeg, enMEncoder}) {
            JobsFixture f;
            f.item.FilePath = QStringLiteral("/media/src/") + name;
            f.o.VideoCodec = vcH264;
            f.o.Container = ctMP4;
            f.o.AudioCodec = acVorbis;
            f.o.NoFolderStructure = true;
            // With MEncoder these options give the longest sequence, so the name passes through
            // extraction, muxing, re-encode and renaming as well.
            const TItemEncodeJobs r = f.run(encoder, true);
            ASSERT_TRUE(r.Error.isEmpty()) << r.Error.toStdString();
            ASSERT_EQ(r.Jobs.size(), 1);
            const TToolJob &job = r.Jobs[0];
            // Cuts at the last dot only, so "-y.mkv" gives "-y", and quotes and blanks in the name
            // stay as they are.
            const QString base = name.left(name.lastIndexOf('.'));
            // Every path argument is one the job reads or writes, as a whole.
            QStringList paths;
            for (const TToolStep &s : job.Steps)
                for (int i = 0; i < s.Arguments.Size(); ++i)
                    if (s.Arguments.IsPath(i))
                        paths << s.Arguments.At(i);
            EXPECT_TRUE(paths.contains(f.item.FilePath));
            // A path may be the source itself, a file in the output folder, a pass log in /data or
            // the renaming list in the temporary folder. A name broken at a blank or a quote would
            // match none of these in full.
            for (const QString &p : paths)
                EXPECT_TRUE(p == f.item.FilePath || p.startsWith(f.out + "/" + base) ||
                            p.startsWith("/data/" + base) || p.startsWith(f.env.TempFolder))
                    << p.toStdString();
            // No option comes out of a name: the options are the same as for a plain one.
            JobsFixture plain;
            plain.item.FilePath = QStringLiteral("/media/src/plain.mkv");
            // The second fixture takes over the options, output folder and environment, so the two
            // runs differ in nothing but the source name.
            plain.o = f.o;
            plain.o.OutputFolder = f.out;
            plain.env = f.env;
            const TItemEncodeJobs p = plain.run(encoder, true);
            ASSERT_EQ(p.Jobs.size(), 1);
            ASSERT_EQ(p.Jobs[0].StepCount(), job.StepCount());
            for (int k = 0; k < job.StepCount(); ++k) {
                const TCommandArgs &a = job.Steps[k].Arguments;
                const TCommandArgs &b = p.Jobs[0].Steps[k].Arguments;
                // A name that was split would add arguments. The sizes must match before the loop,
                // which uses one index for both lists.
                ASSERT_EQ(a.Size(), b.Size()) << k;
                for (int i = 0; i < a.Size(); ++i) {
                    // Paths differ between the two runs by design, so for them only the marking as
                    // a path is compared; each other argument must have the same text.
                    EXPECT_EQ(a.IsPath(i), b.IsPath(i)) << k << ":" << i;
                    if (!a.IsPath(i))
                        EXPECT_EQ(a.At(i), b.At(i)) << k << ":" << i;
                }
            }
            // value(0) gives an empty text for an empty list, so a missing entry fails the
            // comparison instead of stopping the program.
            EXPECT_EQ(job.FilesToCheck.value(0), f.out + "/" + base + ".mp4");
        }
    }
}

// The same inputs give the same result, and making it writes nothing: no renaming
// list, no output, no log line.
TEST(EncodeJobs, PureSameResultTwiceNothingWritten) {
    // Both logs are shared with the other tests, so they are emptied before the checks at the end
    // can mean anything.
    Services::logs().DVDCMDLog.clear();
    Services::logs().MainLog.clear();
    JobsFixture f;
    f.o.VideoCodec = vcH264;
    f.o.Container = ctMP4;
    f.o.AudioCodec = acVorbis;
    f.item.VideoWidth = 721; // a size the codec does not take: a notice
    f.o.SizeIndex = 0;
    f.o.NoFolderStructure = true;
    const ConversionOptions before = f.o;
    for (int encoder : {enFFmpeg, enMEncoder}) {
        const TItemEncodeJobs a = f.run(encoder, true);
        // No reservation is set here, which is why the second run may give the same names. With
        // one, the names of the first run would be taken and these would get an index.
        const TItemEncodeJobs b = f.run(encoder, true);
        ASSERT_EQ(a.Jobs.size(), 1);
        ASSERT_EQ(b.Jobs.size(), 1);
        EXPECT_EQ(a.Jobs[0].Steps.size(), b.Jobs[0].Steps.size());
        for (int i = 0; i < a.Jobs[0].StepCount(); ++i) {
            const TToolStep &x = a.Jobs[0].Steps[i];
            const TToolStep &y = b.Jobs[0].Steps[i];
            EXPECT_EQ(x.Program, y.Program);
            // Compares the whole argument list, not just its text form.
            EXPECT_EQ(x.Arguments, y.Arguments);
            EXPECT_EQ(x.Caption, y.Caption);
            EXPECT_EQ(x.Output, y.Output);
            EXPECT_EQ(x.CheckFile, y.CheckFile);
            EXPECT_EQ(x.CheckStreams, y.CheckStreams);
        }
        EXPECT_EQ(a.Jobs[0].FilesToWrite, b.Jobs[0].FilesToWrite);
        EXPECT_EQ(a.Jobs[0].FilesToCheck, b.Jobs[0].FilesToCheck);
        EXPECT_EQ(a.Jobs[0].TempFiles, b.Jobs[0].TempFiles);
        EXPECT_EQ(a.DVDLogLines, b.DVDLogLines);
        EXPECT_EQ(a.Notice, b.Notice);
        // Without this check two missing notices would also count as equal.
        EXPECT_FALSE(a.Notice.isEmpty());
        EXPECT_EQ(a.TwoPass, b.TwoPass);
    }
    // Had a run written a renaming list or an output, it would be found in this folder.
    EXPECT_TRUE(awkward::FilesBelow(f.dir.path()).isEmpty())
        << awkward::FilesBelow(f.dir.path()).join('\n').toStdString();
    EXPECT_TRUE(Services::logs().DVDCMDLog.isEmpty());
    EXPECT_TRUE(Services::logs().MainLog.isEmpty());
    EXPECT_EQ(f.o.TwoPass, before.TwoPass);
}

// A custom option text that cannot be split refuses the item with the reason instead
// of guessing where its arguments end.
TEST(EncodeJobs, UnsplittableCustomOptionsRefuseTheItem) {
    for (int encoder : {enFFmpeg, enMEncoder}) {
        JobsFixture f;
        // Both custom texts open a double quote and do not close it. Setting the two together lets
        // each encoder meet a broken text in its own option.
        f.o.FFmpegCustomVideo = QStringLiteral("-metadata title=\"open");
        f.o.MEncoderCustomVideo = QStringLiteral("keyint=\"25");
        const TItemEncodeJobs r = f.run(encoder, false);
        EXPECT_TRUE(r.Jobs.isEmpty());
        // The message carries both the reason and the source path, so the user can tell which item
        // was refused and why.
        EXPECT_TRUE(r.Error.contains("Unterminated double quote")) << r.Error.toStdString();
        EXPECT_TRUE(r.Error.startsWith("Cannot convert /media/src/clip.mkv"))
            << r.Error.toStdString();
    }
    // A quoted value the user typed is one argument, as it always was.
    JobsFixture f;
    f.o.FFmpegCustomVideo = QStringLiteral("-metadata \"title=a b\"");
    const QList<TToolStep> s = f.steps(enFFmpeg, false);
    ASSERT_EQ(s.size(), 1);
    // Values() holds the arguments without the quotes of the text form: the typed quotes are gone,
    // and the blank in "a b" has not split the value.
    EXPECT_TRUE(s[0].Arguments.Values().contains(QStringLiteral("title=a b")));
}

TEST(EncodeJobs, FoldersWithoutTrailingSeparator) {
    JobsFixture f;
    f.o.AudioCodec = acVorbis;
    f.o.TwoPass = true;
    // Takes away the last character, the separator. The parts must still be joined as
    // /data/clip.log and not as /dataclip.log.
    f.env.TempFolder.chop(1);
    f.env.AppDataFolder = QStringLiteral("/data");
    const QList<TToolStep> s = f.steps(enMEncoder, true);
    // Two passes, the Vorbis re-encode and the renaming; there is no muxing here.
    ASSERT_EQ(s.size(), 4);
    EXPECT_TRUE(text(s[0]).contains(" -passlogfile \"/data/clip.log\" "));
    // The run uses index 0, so the list is 0.txt, with the separator put back before it.
    EXPECT_EQ(s[3].Arguments.Values(), QStringList{f.env.TempFolder + "/0.txt"});
}

TEST(EncodeJobs, UnwritableListFileIsSaidWhenWritten) {
    JobsFixture f;
    f.o.AudioCodec = acVorbis;
    // This folder does not exist. The job can still be made, because making it writes nothing; the
    // trouble shows when WriteJobFiles is called, which returns false and names the file.
    f.env.TempFolder = f.dir.path() + "/missing/";
    const TItemEncodeJobs r = f.run(enMEncoder, false);
    ASSERT_EQ(r.Jobs.size(), 1);
    QString error;
    EXPECT_FALSE(WriteJobFiles(r.Jobs[0], &error));
    EXPECT_TRUE(error.contains(f.dir.path() + "/missing/0.txt")) << error.toStdString();
}

TEST(EncodeJobs, StatusTextForTheAddingWindow) {
    JobsFixture f;
    f.items << f.item;
    // The status shows the file name without its folder.
    EXPECT_EQ(f.run(enFFmpeg, false).Status, QStringLiteral("Creating command lines (clip.mkv)"));
}

} // namespace
