// The DVD job builder: the checks and their messages, the MEncoder command texts,
// the steps of each container and audio choice, and names kept apart across the
// queue (outputs, pass logs, renaming lists).
#include "app/outputreservation.h"
#include "app/services.h"
#include "dvd/dvdcommand.h"
#include "dvd/dvdlanguage.h"
#include "encode/optionlists.h"
#include "logs/logs.h"
#include "testutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

using namespace OptionLists;

namespace {

// Two boundaries make three chapters: the times are where chapters 2 and 3 begin, and the last
// chapter runs to the 6 s duration. The second string of each stream is the id that goes into the
// command, so audio index 1 becomes -aid 129. Several tests rely on these exact numbers.
TTitle ThreeChapterTitle() {
    TTitle t;
    t.DurationStr = "6.000";
    t.AudioStreams = {{"AC3 (STEREO), EN", "128"}, {"AC3 (STEREO), FR", "129"}};
    t.SubtitleStreams = {{"EN", "0"}};
    t.Chapters = {"00:00:01.920", "00:00:03.840"};
    return t;
}

// The command texts, captions and programs of a job's steps.
QStringList Texts(const TDVDJob &job) {
    QStringList texts;
    for (const TToolStep &step : job.Job.Steps)
        texts << step.Arguments.Text();
    return texts;
}
QStringList Captions(const TDVDJob &job) {
    QStringList captions;
    for (const TToolStep &step : job.Job.Steps)
        captions << step.Caption;
    return captions;
}
QStringList Programs(const TDVDJob &job) {
    QStringList programs;
    for (const TToolStep &step : job.Job.Steps)
        programs << step.Program;
    return programs;
}

// Starts each test from a job that CheckDVDJob accepts as it stands: single pass Xvid and MP3 in
// AVI, whole title, no subtitle. A test changes just the fields it is about, so a new default here
// shifts the expected texts of many tests at once.
struct Fixture : ::testing::Test {
    testutil::ScopedServices services;
    QTemporaryDir dir;
    ConversionOptions o;
    TDVDChoices c;
    TDVDEnvironment env;
    TOutputReservation reservation;

    void SetUp() override {
        o.VideoCodec = vcXvid;
        o.AudioCodec = acMp3;
        o.Container = ctAVI;
        o.VideoBitrate = "1000";
        o.AudioBitrate = "128";
        // With these rate, channel, size and frame rate choices the expected command carries no
        // option for rate, channels or fps, and only the plain "-vf-add scale" for the size.
        o.SetSampleRateIndex(7);
        o.ChannelsIndex = 3;
        o.SizeIndex = 0;
        o.AspectIndex = 0;
        o.SetFpsIndex(0);
        o.OutputFolder = dir.path() + "/Out";
        QDir().mkpath(o.OutputFolder);
        c.Folder = "/media/VIDEO_TS";
        c.HasTitle = true;
        c.Title = ThreeChapterTitle();
        c.TitleIndex = 1;
        c.TitleText = "Title 2, Duration: 00:00:06.0";
        c.AudioIndex = 0;
        c.SubtitleIndex = 0;
        // Wins over SubtitleIndex: the command gets -nosub although a stream is selected.
        c.DisableSub = true;
        // Chapters count from one and the end is included, so 1 to 3 is the whole title and adds
        // no -chapter option.
        c.StartChapter = 1;
        c.EndChapter = 3;
        c.OutputName = "Movie";
        env.MencoderPath = "/bin/mencoder";
        env.FFmpegPath = "/bin/ffmpeg";
        env.Mp4BoxPath = "/bin/MP4Box";
        env.DVDRenamePath = "/bin/dvdrenametool";
        env.AppDataFolder = dir.path() + "/data/";
        env.TempFolder = dir.path() + "/tmp/";
        QDir().mkpath(env.AppDataFolder);
        QDir().mkpath(env.TempFolder);
        // A fixed number, so that the expected "threads=4" does not depend on the machine running
        // the tests.
        env.ProcessorCount = 4;
    }

    // Builds a job and queues its names, as the run does.
    TDVDJob Build() {
        // BuildDVDJob only reads the reservation and lists the names it took in Reserved. Without
        // the loop below, a second job in the same test would be given the same names again.
        const TDVDJob job = BuildDVDJob(o, c, env, reservation, 0);
        for (const QString &name : job.Reserved)
            reservation.ReserveExact(name);
        return job;
    }
};

// Pins the whole command once, both as text and as separate arguments; the other tests look for
// pieces of it.
TEST_F(Fixture, SinglePassXvidMp3AviCommand) {
    const TDVDJob job = Build();
    const QString out = o.OutputFolder + "/Movie.avi";
    ASSERT_EQ(job.StepCount(), 1);
    EXPECT_EQ(Texts(job)[0], " -mc 0 -aid 128 -vf-add scale -ovc xvid -xvidencopts "
                             "bitrate=1000:threads=4 -of avi -nosub -oac mp3lame -lameopts "
                             "cbr:br=128: -o \"" +
                                 out + "\" dvd://2 -dvd-device \"/media/VIDEO_TS\"");
    // Values holds what the program receives, one entry per argument. The paths have no quotes
    // here, whereas the text form above puts them in quotes.
    EXPECT_EQ(job.Job.Steps[0].Arguments.Values(), QStringList({"-mc",
                                                                "0",
                                                                "-aid",
                                                                "128",
                                                                "-vf-add",
                                                                "scale",
                                                                "-ovc",
                                                                "xvid",
                                                                "-xvidencopts",
                                                                "bitrate=1000:threads=4",
                                                                "-of",
                                                                "avi",
                                                                "-nosub",
                                                                "-oac",
                                                                "mp3lame",
                                                                "-lameopts",
                                                                "cbr:br=128:",
                                                                "-o",
                                                                out,
                                                                "dvd://2",
                                                                "-dvd-device",
                                                                "/media/VIDEO_TS"}));
    EXPECT_EQ(Captions(job), QStringList{"Encoding"});
    EXPECT_EQ(Programs(job), QStringList{"/bin/mencoder"});
    EXPECT_EQ(job.Job.Steps[0].CheckFile, out);
    EXPECT_TRUE(job.Job.Steps[0].CheckStreams.Video && job.Job.Steps[0].CheckStreams.Audio);
    EXPECT_EQ(job.Job.FilesToCheck, QStringList{out});
    EXPECT_EQ(job.Job.Caption,
              "\"/media/VIDEO_TS\" Title 2, Duration: 00:00:06.0 to \"Movie.avi\"");
}

// A two pass encode needs the same frames in both runs, because the second uses the statistics of
// the first. So the range must appear in each pass, and in the single pass command as well.
TEST_F(Fixture, ChapterRangeIsRippedExactlyInBothPasses) {
    // The value after -endpos is a length counted from the first chosen chapter, not a position in
    // the title. Chapters 2 to 2 run from 1.920 to 3.840 and so give 1.920. A range that reaches
    // the last chapter needs no -endpos, and 0 to 0 gives no option, like the whole title.
    struct Case {
        int start, end;
        const char *piece;
    } cases[] = {{1, 3, ""},
                 {2, 3, " -chapter 2 "}, // to the end of the title
                 {1, 1, " -chapter 1 -endpos 1.920 "},
                 {1, 2, " -chapter 1 -endpos 3.840 "},
                 {2, 2, " -chapter 2 -endpos 1.920 "},
                 {3, 3, " -chapter 3 "},
                 {0, 0, ""}};
    for (const Case &k : cases) {
        c.StartChapter = k.start;
        c.EndChapter = k.end;
        EXPECT_EQ(DVDChapterCMD(c), k.piece) << k.start << "-" << k.end;
        o.TwoPass = true;
        // Takes the output and log paths directly, so the texts can be tested without building a
        // job or reserving names.
        const TDVDCommandLine two = CreateDVDCMD(o, c, env, "/o/x.avi", "/d/dvd.log");
        EXPECT_EQ(two.FirstPass.Text().contains(k.piece), true);
        EXPECT_EQ(two.SecondPass.Text().contains(k.piece), true);
        // Back to one pass, or SinglePass would not be the command filled in next.
        o.TwoPass = false;
        EXPECT_TRUE(CreateDVDCMD(o, c, env, "/o/x.avi", "").SinglePass.Text().contains(k.piece));
        // The whole title has no -chapter to look for. In the other cases the range has to stand
        // before the output option.
        if (*k.piece) {
            EXPECT_TRUE(two.FirstPass.Text().indexOf("-chapter") <
                        two.FirstPass.Text().indexOf(" -o "));
        }
    }
    // Boundaries past a minute, and ones that cannot be read.
    c.Title.Chapters = {"00:01:05.500", "01:00:00.040"};
    // Longer than the last boundary at 3600.040 s, so chapter 2 still ends inside the title.
    c.Title.DurationStr = "4000.000";
    c.StartChapter = 2;
    c.EndChapter = 2;
    // Chapter 2 runs from 65.500 s to 3600.040 s, and the difference is 3534.540 s.
    EXPECT_EQ(DVDChapterCMD(c), " -chapter 2 -endpos 3534.540 ");
    // The start of chapter 2 can't be read, so no length can be worked out. The range then falls
    // back to MEncoder's own first-last form, which needs no times.
    c.Title.Chapters = {"junk", "00:00:03.840"};
    EXPECT_EQ(DVDChapterCMD(c), " -chapter 2-2 ");
}

// Checks the pass options of each codec family first, with paths given directly, then that two
// queued jobs do not share a statistics file.
TEST_F(Fixture, TwoPassTextsAndOwnPassLogPerJob) {
    o.TwoPass = true;
    // Xvid and x264 take "pass", while the libavcodec encoders for MPEG-4 and MPEG-2 take "vpass".
    // The leading colon matters: ":pass=1" is not found inside ":vpass=1". Turbo belongs to the
    // first pass alone.
    struct Case {
        int codec;
        const char *p1, *p2;
    } cases[] = {{vcXvid, ":pass=1:turbo", ":pass=2"},
                 {vcH264, ":pass=1:turbo", ":pass=2"},
                 {vcMpeg4, ":vpass=1:turbo", ":vpass=2"},
                 {vcMpeg2, ":vpass=1:turbo", ":vpass=2"}};
    for (const Case &k : cases) {
        o.VideoCodec = k.codec;
        const TDVDCommandLine l = CreateDVDCMD(o, c, env, "/o/x.avi", "/d/dvd.log");
        EXPECT_TRUE(l.FirstPass.Text().contains(k.p1)) << l.FirstPass.Text().toStdString();
        EXPECT_TRUE(l.SecondPass.Text().contains(k.p2)) << l.SecondPass.Text().toStdString();
        // The first pass exists for its statistics, so it drops the sound and throws the video
        // away. That is also why no -aid may appear in it.
        EXPECT_TRUE(l.FirstPass.Text().contains(" -nosound -o /dev/null dvd://2"));
        EXPECT_FALSE(l.FirstPass.Text().contains("-aid"));
        EXPECT_TRUE(l.SecondPass.Text().contains(" -passlogfile \"/d/dvd.log\" -o \"/o/x.avi\""));
    }
    o.VideoCodec = vcXvid;
    // Job a is built and its names reserved before b is built, so b has to step aside to
    // dvd_1.log.
    TDVDJob a = Build(), b = Build();
    EXPECT_EQ(Captions(a), QStringList({"First pass", "Second pass"}));
    // The log is the first temporary file. An empty list would give an empty string here, which
    // fails the checks below rather than crashing.
    const QString logA = a.Job.TempFiles.value(0), logB = b.Job.TempFiles.value(0);
    EXPECT_TRUE(logA.endsWith("/dvd.log"));
    EXPECT_TRUE(logB.endsWith("/dvd_1.log"));
    // Both passes of a job must name the same log: the first writes it and the second reads it. If
    // two jobs shared one, the second job's statistics could replace the first's.
    EXPECT_TRUE(Texts(a)[0].contains(logA) && Texts(a)[1].contains(logA));
    EXPECT_TRUE(Texts(b)[0].contains(logB) && Texts(b)[1].contains(logB));
}

TEST_F(Fixture, OutputNamesAreUniqueOnDiskAndAcrossTheQueue) {
    // Leaves an empty Movie.avi on disk. The temporary QFile closes at the end of the statement,
    // and the file stays.
    QFile(o.OutputFolder + "/Movie.avi").open(QIODevice::WriteOnly);
    // Movie.avi is taken on disk, so the first job gets _1. That name exists only in the
    // reservation, yet the next job has to avoid it too and gets _2.
    EXPECT_EQ(Build().OutputFile, o.OutputFolder + "/Movie_1.avi");
    EXPECT_EQ(Build().OutputFile, o.OutputFolder + "/Movie_2.avi"); // same name queued again
    o.Container = ctMP4;
    const TDVDJob mp4 = Build();
    // No Movie.mp4 exists, but MEncoder first writes an AVI with the same base name, and Movie,
    // Movie_1 and Movie_2 are taken as .avi. The number therefore goes up to the first one free
    // for both files.
    EXPECT_EQ(mp4.OutputFile, o.OutputFolder + "/Movie_3.mp4");
    EXPECT_TRUE(Texts(mp4)[0].contains("Movie_3.avi"));
}

// Each expected text ends in " -ovc", which pins the end of the filter part: an extra filter after
// the expected ones would make the case fail.
TEST_F(Fixture, FilterText) {
    // Crop is written as width:height:x:y, so 300, 200, 4 and 6 give crop=300:200:4:6. With the
    // aspect forced the height of 480 gives way to -2, which leaves MEncoder to work it out from
    // the width. Rotate index 2 becomes rotate=1, and index 0 adds no filter.
    struct Case {
        bool crop;
        int size;
        bool force;
        int rotate;
        bool deint;
        const char *text;
    } cases[] = {
        {false, 0, false, 0, false, " -vf-add scale -ovc"},
        {true, 0, false, 0, false, " -vf-add scale -ovc"}, // crop needs a new size
        {true, 1, true, 0, false, " -vf crop=300:200:4:6,scale=640:-2 -ovc"},
        {false, 1, false, 0, false, " -vf scale=640:480 -ovc"},
        {false, 1, false, 2, false, " -vf scale=640:480 -vf-add rotate=1 -ovc"},
        {false, 0, false, 0, true, " -vf-add scale -vf-add yadif=0, -ovc"},
    };
    // Every field is set again in each round, so no case inherits a filter from the one before.
    for (const Case &k : cases) {
        o.CropEnabled = k.crop;
        o.CropWidth = "300";
        o.CropHeight = "200";
        o.CropX = "4";
        o.CropY = "6";
        o.SizeIndex = k.size;
        o.Width = "640";
        o.Height = "480";
        o.ForceAspect = k.force;
        o.RotateIndex = k.rotate;
        o.DeinterlaceEnabled = k.deint;
        o.DeinterlaceMethod = 0;
        const QString cmd = CreateDVDCMD(o, c, env, "/o/x.avi", "").SinglePass.Text();
        EXPECT_TRUE(cmd.contains(k.text)) << cmd.toStdString() << " / " << k.text;
    }
}

TEST_F(Fixture, StreamsChosenOrLeftOut) {
    // The command must carry the id of the stream, not its index: index 1 is the French track with
    // id 129.
    c.AudioIndex = 1;
    c.DisableSub = false;
    QString cmd = CreateDVDCMD(o, c, env, "/o/x.avi", "").SinglePass.Text();
    EXPECT_TRUE(cmd.startsWith(" -mc 0 -aid 129 "));
    EXPECT_TRUE(cmd.contains(" -sid 0 "));
    c.DisableAudio = true;
    // The subtitle is still wanted and its index is still 0, but the title has none left. The
    // command must then say -nosub instead of reading past the list.
    c.Title.SubtitleStreams.clear();
    cmd = CreateDVDCMD(o, c, env, "/o/x.avi", "").SinglePass.Text();
    EXPECT_TRUE(cmd.contains(" -nosound ") && cmd.contains(" -nosub ")) << cmd.toStdString();
    EXPECT_FALSE(cmd.contains("-aid"));
}

// Follows the jobs from choice to steps. One MEncoder run is enough for MP3 in AVI; sound that
// FFmpeg has to encode adds a second encode and a renaming; MP4 adds extraction of the tracks and
// muxing.
TEST_F(Fixture, StepsByContainerAndAudio) {
    struct Case {
        int container, video, audio;
        bool noAudio;
        QStringList infos;
        const char *checked; // extension of the checked file
    } cases[] = {
        {ctAVI, vcXvid, acMp3, false, {"Encoding"}, ".avi"},
        {ctMKV, vcMpeg4, acVorbis, false, {"Encoding", "Encoding", "Renaming"}, ".mkv"},
        {ctAVI, vcXvid, acAC3, false, {"Encoding", "Encoding", "Renaming"}, ".avi"},
        {ctMP4,
         vcH264,
         acMp3,
         false,
         {"Encoding", "Extracting audio", "Extracting video", "Muxing"},
         ".mp4"},
        {ctMP4,
         vcMpeg4,
         acAAC,
         false,
         {"Encoding", "Encoding", "Renaming", "Extracting audio", "Extracting video", "Muxing"},
         ".mp4"},
        // Without sound there is no audio to extract: the muxer takes the video alone.
        {ctMP4, vcXvid, acMp3, true, {"Encoding", "Extracting video", "Muxing"}, ".mp4"},
        // WEBM: VP8 written by MEncoder, Vorbis by FFmpeg into a real WebM file, checked.
        {ctWEBM, vcVP8, acVorbis, false, {"Encoding", "Encoding", "Renaming"}, ".webm"},
    };
    // The jobs of all rounds stay reserved, so the numbers in the names grow from case to case.
    // That is why only the extension is compared.
    for (const Case &k : cases) {
        o.Container = k.container;
        o.VideoCodec = k.video;
        o.AudioCodec = k.audio;
        c.DisableAudio = k.noAudio;
        const TDVDJob job = Build();
        EXPECT_EQ(Captions(job), k.infos) << k.container << "/" << k.audio;
        // Stops the test here if the list is empty, since the next line reads its first entry.
        ASSERT_EQ(job.Job.FilesToCheck.size(), 1);
        const QString checked = job.Job.FilesToCheck[0];
        EXPECT_TRUE(checked.endsWith(k.checked)) << checked.toStdString();
        // The last step proves the job: the final file, with its streams.
        EXPECT_EQ(job.Job.Steps.last().CheckFile, checked);
        // Sound is expected in the final file only when the job has any; a silent title must not
        // fail its own check.
        EXPECT_TRUE(job.Job.Steps.last().CheckStreams.Video);
        EXPECT_EQ(job.Job.Steps.last().CheckStreams.Audio, !k.noAudio);
        if (k.container == ctMP4) {
            // The muxer gets one -add per track, so two with sound and one without.
            EXPECT_EQ(Texts(job).last().count(" -add "), k.noAudio ? 1 : 2);
            // The AVI written by MEncoder is only a stage on the way to the MP4, so it has to be
            // on the list of files to remove.
            EXPECT_TRUE(job.Job.TempFiles.last().endsWith(".avi"));
        }
    }
}

// First the code table, then the step that carries the language for each container. Which step
// that is depends on whether FFmpeg already handles the sound for another reason.
TEST_F(Fixture, ChosenAudioLanguageInContainersThatHoldIt) {
    // The expected codes are the bibliographic ones of ISO 639-2, "fre" and "ger" rather than
    // "fra" and "deu". Upper and lower case are both accepted, and an unknown or empty code gives
    // an empty string.
    EXPECT_EQ(DVDLanguage::Iso639_2("FR"), "fre");
    EXPECT_EQ(DVDLanguage::Iso639_2("de"), "ger");
    EXPECT_EQ(DVDLanguage::Iso639_2("ja"), "jpn");
    EXPECT_EQ(DVDLanguage::Iso639_2("iw"), "heb"); // the code older discs carry
    EXPECT_EQ(DVDLanguage::Iso639_2("UNKNOWN"), "");
    EXPECT_EQ(DVDLanguage::Iso639_2("xx"), "");
    EXPECT_EQ(DVDLanguage::Iso639_2(""), "");
    struct Case {
        int container, audio;
        int audioIndex;
        bool noAudio;
        QStringList infos;
        int tagged; // the step whose command names the language (-1 none)
    } cases[] = {
        // MEncoder writes the sound as chosen; FFmpeg copies the streams, tagged.
        {ctMKV, acMp3, 1, false, {"Encoding", "Tagging", "Renaming"}, 1},
        {ctMOV, acMp3, 0, false, {"Encoding", "Tagging", "Renaming"}, 1},
        {ctWMV, acFlac, 0, false, {"Encoding", "Tagging", "Renaming"}, 1},
        // FFmpeg encodes the sound anyway: the same step names it.
        {ctMKV, acVorbis, 1, false, {"Encoding", "Encoding", "Renaming"}, 1},
        {ctMP4, acMp3, 1, false, {"Encoding", "Extracting audio", "Extracting video", "Muxing"}, 1},
        // No language where the container holds none, or without sound.
        {ctAVI, acMp3, 1, false, {"Encoding"}, -1},
        {ctFLV, acMp3, 1, false, {"Encoding"}, -1},
        {ctMKV, acMp3, 1, true, {"Encoding"}, -1},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.container);
        o.Container = k.container;
        // FLV gets its own video codec here, and the other containers share MPEG-4.
        o.VideoCodec = k.container == ctFLV ? vcFLV : vcMpeg4;
        o.AudioCodec = k.audio;
        c.AudioIndex = k.audioIndex;
        c.DisableAudio = k.noAudio;
        const TDVDJob job = Build();
        EXPECT_EQ(Captions(job), k.infos);
        // Follows the title's audio streams: index 0 is EN and index 1 is FR.
        const QString want = k.audioIndex == 1 ? "fre" : "eng";
        // Looks at every step, so the tag must be in the named step and in no other. With -1 no
        // index matches, and the tag must be absent everywhere.
        for (int i = 0; i < job.StepCount(); ++i)
            EXPECT_EQ(Texts(job)[i].contains(" -metadata:s:a:0 language=" + want + " "),
                      i == k.tagged)
                << Texts(job)[i].toStdString();
    }
}

// When FFmpeg encodes the sound, its result goes to a file of its own and the renaming tool then
// puts it in the place of the first. The tool reads both names from a list file, so two queued
// jobs sharing one list would rename each other's files.
TEST_F(Fixture, EachReencodeJobHasItsOwnRenamingList) {
    o.AudioCodec = acVorbis;
    o.Container = ctMKV;
    const TDVDJob a = Build();
    const TDVDJob b = Build(); // same name: the second gets Movie_1.mkv
    // Both sizes are asserted before the lists are read by index below.
    ASSERT_EQ(a.Job.FilesToWrite.size(), 1);
    ASSERT_EQ(b.Job.FilesToWrite.size(), 1);
    EXPECT_NE(a.Job.FilesToWrite[0].Path, b.Job.FilesToWrite[0].Path);
    for (const TDVDJob *job : {&a, &b}) {
        const TFileToWrite &list = job->Job.FilesToWrite[0];
        // Written by the run, not when the job is made; removed after it.
        EXPECT_FALSE(QFileInfo::exists(list.Path));
        EXPECT_TRUE(job->Job.TempFiles.contains(list.Path));
        // The list starts with a byte order mark, followed by lines ending in CR LF: the final
        // name first, then the encoded file. The mark is cut off before splitting, or it would
        // stick to the first name.
        EXPECT_TRUE(list.Content.startsWith(QChar(0xFEFF)));
        const QStringList lines = list.Content.mid(1).split("\r\n");
        EXPECT_EQ(lines.value(0), job->OutputFile);
        const QString encoded = lines.value(1);
        EXPECT_EQ(lines.value(2), "");
        // Step 0 is the MEncoder run, step 1 the FFmpeg encode and step 2 the renaming.
        const TToolStep &ffmpeg = job->Job.Steps[1], &rename = job->Job.Steps[2];
        // The second name in the list has to be exactly what FFmpeg writes, or the tool would look
        // for a file that is not there.
        EXPECT_EQ(ffmpeg.Output, encoded);
        EXPECT_TRUE(ffmpeg.Arguments.Text().contains("-c:a libvorbis -ab 128k"));
        EXPECT_EQ(rename.Program, "/bin/dvdrenametool");
        // The tool's one argument is the path of the list; the movie names reach it through the
        // file.
        EXPECT_EQ(rename.Arguments.Values(), QStringList{list.Path});
        EXPECT_EQ(rename.Kind, int(TDVDProcessType::dvdrenametool));
        // After the renaming the encoded file is in the MEncoder file's place.
        EXPECT_EQ(rename.CheckFile, job->OutputFile);
    }
    EXPECT_TRUE(b.OutputFile.endsWith("Movie_1.mkv"));
}

// Everything a job holds, as text, to compare two jobs.
QString Dump(const TDVDJob &job) {
    // Joins the fields into one string, so a difference between two jobs shows up in the failure
    // message. A field added to the job or its steps is compared by BuildingIsPure only once it is
    // added here too.
    QStringList d{job.OutputFile,
                  job.Reserved.join("|"),
                  job.CommandLogLines.join("|"),
                  job.Job.Caption,
                  job.Job.SourceFileName,
                  QString::number(job.Job.Item),
                  job.Job.FilesToCheck.join("|"),
                  job.Job.TempFiles.join("|"),
                  job.Job.LogLines.join("|")};
    for (const TFileToWrite &f : job.Job.FilesToWrite)
        d << f.Path << f.Content;
    for (const TToolStep &s : job.Job.Steps)
        d << s.Program << s.Arguments.Values().join("|") << s.Arguments.Text() << s.Caption
          << QString::number(s.Kind) << s.Output << s.CheckFile
          << QString::number(s.CheckStreams.Video) + QString::number(s.CheckStreams.Audio);
    return d.join("\n");
}

// Building may only return what should be written, logged or reserved; carrying it out is left to
// the caller. So a job can be built twice from the same input with the same result.
TEST_F(Fixture, BuildingIsPure) {
    o.SizeIndex = 1; // an odd size: a notice for the main log
    o.Width = "641";
    o.Height = "361";
    o.VideoCodec = vcH264;
    // Each of the three needs a renaming list: AAC and Vorbis because FFmpeg encodes the sound,
    // MP3 in MOV because the language is tagged.
    struct Case {
        int container, audio;
        bool twoPass;
    } cases[] = {{ctMP4, acAAC, true}, {ctMKV, acVorbis, false}, {ctMOV, acMp3, true}};
    // Taken before the loop, so the later check measures only what building adds.
    const int logLines = int(Services::logs().MainLog.size());
    for (const Case &k : cases) {
        o.Container = k.container;
        o.AudioCodec = k.audio;
        o.TwoPass = k.twoPass;
        // Calls BuildDVDJob directly, because the fixture's Build reserves the names and the
        // second job would then differ from the first.
        const TDVDJob first = BuildDVDJob(o, c, env, reservation, 3);
        const TDVDJob second = BuildDVDJob(o, c, env, reservation, 3);
        EXPECT_EQ(Dump(first), Dump(second)) << k.container;
        // The last argument of BuildDVDJob comes back as the job's item number.
        EXPECT_EQ(first.Job.Item, 3);
        EXPECT_FALSE(first.CommandLogLines.isEmpty());
        EXPECT_FALSE(first.Job.LogLines.isEmpty()) << "the odd size's notice";
        EXPECT_EQ(first.Job.FilesToWrite.size(), 1);
    }
    // Nothing written, logged or reserved.
    EXPECT_EQ(reservation.Count(), 0);
    EXPECT_EQ(Services::logs().MainLog.size(), logLines);
    EXPECT_TRUE(Services::logs().DVDCMDLog.isEmpty());
    for (const QString &folder : {o.OutputFolder, env.AppDataFolder, env.TempFolder})
        EXPECT_TRUE(QDir(folder).isEmpty()) << folder.toStdString();
}

TEST_F(Fixture, NamesHoldingQuotesAndShellTextStayOneArgument) {
    // A shell would run the $(...) and backtick parts and split at the spaces. The test shows that
    // each name arrives unchanged as a single argument instead.
    c.Folder = dir.path() + "/say \"hi\" $(touch pwned)/VIDEO_TS";
    c.OutputName = "out \"$(id)\" `x`";
    o.AudioCodec = acVorbis; // FFmpeg and the renaming tool too
    o.Container = ctMKV;
    const TDVDJob job = Build();
    const QString out = o.OutputFolder + "/out \"$(id)\" `x`.mkv";
    EXPECT_EQ(job.OutputFile, out);
    const QStringList mencoder = job.Job.Steps[0].Arguments.Values();
    // Takes the value that follows -o. If -o were missing, indexOf would give -1 and mid would
    // return the first argument, so the comparison fails without reading outside the list.
    EXPECT_EQ(mencoder.mid(mencoder.indexOf("-o") + 1, 1), QStringList{out});
    EXPECT_EQ(mencoder.last(), c.Folder);
    EXPECT_TRUE(job.Job.Steps[1].Arguments.Values().contains(out));
    EXPECT_TRUE(job.Job.FilesToWrite[0].Content.contains(out));
    // The text form puts the folder between quotes exactly as it is, without escaping the quotes
    // inside. It can't be split back into arguments, so Values is the form to run.
    EXPECT_TRUE(Texts(job)[0].endsWith(" -dvd-device \"" + c.Folder + "\""));
}

// Each case breaks the valid defaults in one respect and expects one message, in the message
// parameter and in the user interface alike. At the end the unbroken defaults must pass without
// any.
TEST_F(Fixture, ChecksInOrderWithTheirMessages) {
    struct Case {
        // Changes copies of the options and choices; a case that needs a combination sets several
        // fields at once.
        std::function<void(ConversionOptions &, TDVDChoices &)> set;
        const char *message;
        const char *caption;
    } cases[] = {
        {[](auto &o, auto &) { o.VideoCodec = vcDirectCopy; }, "Select a video codec.", "Error"},
        {[](auto &o, auto &) { o.VideoCodec = vcNone; }, "Select a video codec.", "Error"},
        {[](auto &o, auto &) { o.AudioCodec = acNone; }, "Select an audio codec.", "Error"},
        {[](auto &o, auto &) { o.AudioCodec = acSpeex; },
         "Mencoder does not support encoding audio with Speex codec!", "Error"},
        {[](auto &o, auto &) { o.AudioCodec = acOpus; },
         "Mencoder does not support encoding audio with Opus codec!", "Error"},
        {[](auto &o, auto &) { o.VideoCodec = vcProRes; },
         "Mencoder does not support encoding video with ProRes codec!", "Error"},
        {[](auto &o, auto &) { o.VideoCodec = vcX265; },
         "Mencoder does not support encoding video with x265 codec!", "Error"},
        {[](auto &o, auto &) { o.VideoBitrate = "12a"; },
         "Please enter a valid video bitrate value!", "Error"},
        {[](auto &o, auto &) { o.AudioBitrate = ""; }, "Please enter a valid audio bitrate value!",
         "Error"},
        {[](auto &o, auto &) {
             // CRF clashes with two passes only as a combination, so all three switches are set
             // together with the H264 codec.
             o.VideoCodec = vcH264;
             o.X264Advanced = o.X264UseCRF = o.TwoPass = true;
         },
         "CRF is incompatible with two pass!", "Warning"},
        {[](auto &o, auto &) { o.VideoCodec = vcVP8; },
         "VP8 video codec works with only OggVorbis as audio codec and Webm as container.",
         "Error"},
        {[](auto &, auto &c) { c.HasTitle = false; }, "Please select a title.", "Error"},
        {[](auto &, auto &c) { c.OutputName = ""; }, "Please enter a valid output file name.",
         "Error"},
        {[](auto &o, auto &) { o.Container = ctWEBM; },
         "The WEBM container takes only VP8 video! Please select VP8 as video codec or another "
         "container.",
         "Error"},
        {[](auto &o, auto &) {
             o.Container = ctMKV;
             o.VideoCodec = vcH264;
         },
         "H264 video cannot be stored in the MKV container with Mencoder! Please select another "
         "container or video codec.",
         "Error"},
        {[](auto &, auto &c) { c.EndChapter = 4; },
         "The chapter range 1-4 is not in the title (chapters 1 to 3).", "Error"},
    };
    for (const Case &k : cases) {
        // Copies, because a case must not leak into the next one and the check itself may change
        // the options, as the VP8 question below does with TwoPass.
        ConversionOptions oo = o;
        TDVDChoices cc = c;
        k.set(oo, cc);
        // Cleared for each case, so that a count of one means this check alone showed a message.
        services.ui.messages.clear();
        QString message;
        EXPECT_FALSE(CheckDVDJob(oo, cc, &message)) << k.message;
        EXPECT_EQ(message, k.message);
        ASSERT_EQ(services.ui.messages.size(), 1) << k.message;
        EXPECT_EQ(services.ui.messages[0].text, k.message);
        EXPECT_EQ(services.ui.messages[0].caption, k.caption);
    }
    services.ui.messages.clear();
    EXPECT_TRUE(CheckDVDJob(o, c));
    EXPECT_TRUE(services.ui.messages.isEmpty());
    // Names go to the tools as arguments of their own: a double quote is fine.
    c.Folder = "/media/a\"b";
    c.OutputName = "say \"hi\"";
    EXPECT_TRUE(CheckDVDJob(o, c));
    EXPECT_TRUE(services.ui.messages.isEmpty());
}

// A two pass VP8 job makes the check ask first. Yes turns TwoPass off and No keeps it, and either
// way the check goes on to the remaining rules. The result arrives through a callback, since the
// answer may come later.
TEST_F(Fixture, TwoPassVP8Question) {
    o.VideoCodec = vcVP8;
    o.AudioCodec = acVorbis;
    o.Container = ctWEBM;
    o.TwoPass = true;
    // The outcome of the asking form; -1 while no answer has come.
    int outcome = -1;
    // Resets the outcome first, so a value from the previous call can't pass for a new answer.
    auto check = [&] {
        outcome = -1;
        CheckDVDJob(o, c, nullptr, [&](bool ok, const QString &) { outcome = ok ? 1 : 0; });
    };
    services.ui.answers = {TAnswer::No};
    check();
    EXPECT_EQ(outcome, 1);
    EXPECT_TRUE(o.TwoPass);
    ASSERT_EQ(services.ui.questions.size(), 1);
    EXPECT_EQ(services.ui.questions[0].caption, "Warning");
    services.ui.answers = {TAnswer::Yes};
    check();
    EXPECT_EQ(outcome, 1);
    EXPECT_FALSE(o.TwoPass);
    // The question comes before the VP8 container rule, which still refuses.
    o.TwoPass = true;
    o.Container = ctAVI;
    services.ui.answers = {TAnswer::Yes};
    check();
    // Refused because of AVI, yet TwoPass is already off: the answer was applied before the
    // container rule was reached.
    EXPECT_EQ(outcome, 0);
    EXPECT_FALSE(o.TwoPass);
    // The flow goes on only once the user answers; an object gone by then gets none.
    o.TwoPass = true;
    o.Container = ctWEBM;
    // From here the questions wait until answerHeld is called, as with a user who has not clicked
    // yet. Until then neither the callback nor TwoPass may move.
    services.ui.holdAnswers = true;
    services.ui.answers = {TAnswer::Yes};
    check();
    EXPECT_EQ(outcome, -1);
    EXPECT_TRUE(o.TwoPass);
    services.ui.answerHeld();
    EXPECT_EQ(outcome, 1);
    EXPECT_FALSE(o.TwoPass);
    o.TwoPass = true;
    {
        // Stands for a window closed while its question is still open. It is destroyed at the end
        // of this block, before the answer is released, and the callback tied to it must then not
        // run.
        QObject gone;
        CheckDVDJob(o, c, &gone, [&](bool ok, const QString &) { outcome = ok ? 1 : 0; });
        outcome = -1;
    }
    services.ui.answerHeld();
    EXPECT_EQ(outcome, -1);
    // Without a user the synchronous form takes the answer given.
    EXPECT_TRUE(CheckDVDJob(o, c, nullptr, TAnswer::No));
    // TwoPass was last set before the dropped question, so this also shows that the late answer to
    // it changed nothing.
    EXPECT_TRUE(o.TwoPass);
    EXPECT_TRUE(CheckDVDJob(o, c, nullptr, TAnswer::Yes));
    EXPECT_FALSE(o.TwoPass);
}

// Covers the encoder option strings: advanced x264 settings, the thread count, the MPEG-2 rate
// limits and CRF in place of a bitrate.
TEST_F(Fixture, X264AndThreads) {
    o.VideoCodec = vcH264;
    o.X264Advanced = true;
    o.X264ProfileIndex = 3;
    o.X264PresetIndex = 1;
    o.SetX264LevelIndex(0);
    // Profile index 3 gives "high" and preset index 1 "ultrafast". Level index 0 adds no level
    // option at all.
    EXPECT_EQ(CreateDVDx264CMD(o), ":profile=high:preset=ultrafast");
    EXPECT_EQ(DVDThreadsCMD(2), ":threads=2");
    // Mpeg 2 needs a maximum rate beside its buffer size.
    ConversionOptions m = o;
    m.VideoCodec = vcMpeg2;
    m.VideoBitrate = "12000";
    EXPECT_TRUE(CreateDVDCMD(m, c, env, "/o/x.mpeg", "")
                    .SinglePass.Text()
                    .contains(":vrc_buf_size=1835:vrc_maxrate=12000:vstrict=0:threads=4"));
    // With CRF on, "crf=20" takes the place where "bitrate=1000" would stand. The two are
    // different ways of controlling the rate, so only one may appear.
    o.X264UseCRF = true;
    o.X264CRF = "20";
    const QString cmd = CreateDVDCMD(o, c, env, "/o/x.avi", "").SinglePass.Text();
    EXPECT_TRUE(
        cmd.contains(" -ovc x264 -x264encopts crf=20:profile=high:preset=ultrafast:threads=4"))
        << cmd.toStdString();
}

} // namespace
