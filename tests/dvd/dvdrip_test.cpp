// Rips of a generated DVD-Video folder with the real MEncoder, FFmpeg, the MP4Box
// stand-in and the renaming tool: one job per container family in one queued run,
// the outputs probed (container, codecs, the chosen chapters' duration, the chosen
// audio language, the burnt-in subtitle); a failing step; Stop in the middle.
#include "app/services.h"
#include "dvd/dvdreader.h"
#include "dvd/dvdrun.h"
#include "dvdfixture.h"
#include "dvdtoolenv.h"
#include "encode/optionlists.h"
#include "logs/logs.h"
#include "run/jobslot.h"
#include "testutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>

using namespace OptionLists;

namespace {

// How every step of the last run ended, as exit codes: -1 when the tool did not
// start or was killed, -2 when the step did not run.
QList<int> ExitCodes(const TDVDRun &run) {
    QList<int> codes;
    for (const TToolJob &job : run.Slot().Jobs())
        for (const TToolStep &step : job.Steps)
            codes << (step.End == TJobEnd::Exited ? step.ExitStatus
                      : step.End == TJobEnd::NotRun || step.End == TJobEnd::Skipped ? -2
                                                                                    : -1);
    return codes;
}

QList<TTitle> ReadTitles(const QString &folder) {
    TDVDReader reader(testutil::installedMPlayer());
    bool done = false;
    QObject::connect(&reader, &TDVDReader::finished, [&](bool) { done = true; });
    reader.Start(folder);
    EXPECT_TRUE(testutil::waitFor([&] { return done; }, 120000));
    return reader.Titles();
}

// Small, fast encodes.
ConversionOptions SmallOptions(const QString &out) {
    ConversionOptions o;
    o.OutputFolder = out;
    o.VideoBitrate = "300";
    o.AudioBitrate = "96";
    o.SizeIndex = 2;
    o.Width = "176";
    o.Height = "144";
    o.AspectIndex = 0;
    o.SetSampleRateIndex(7);
    o.ChannelsIndex = 1;
    return o;
}

TDVDChoices Choose(const QString &folder, const QList<TTitle> &titles, int title, int audio,
                   bool sub, int start, int end, const QString &name) {
    TDVDChoices c;
    c.Folder = folder;
    c.HasTitle = true;
    c.Title = titles.at(title);
    c.TitleIndex = title;
    c.TitleText = QStringLiteral("Title %1").arg(title + 1);
    c.AudioIndex = audio;
    c.DisableAudio = audio < 0;
    c.SubtitleIndex = sub ? 0 : -1;
    c.DisableSub = !sub;
    c.StartChapter = start;
    c.EndChapter = end;
    c.OutputName = name;
    return c;
}

struct ProbeResult {
    QString format, video, audio;
    QString audioLanguage; // the audio stream's language tag
    double duration = 0;
};

ProbeResult Probe(const QString &path) {
    int code = 0;
    const QString out =
        testutil::runTool("/usr/bin/ffprobe",
                          {"-v", "error", "-show_entries",
                           "format=format_name,duration:stream=codec_type,codec_name,duration:"
                           "stream_tags=language",
                           "-of", "compact", path},
                          &code);
    ProbeResult r;
    double videoDuration = 0;
    for (const QString &line : out.split('\n')) {
        QMap<QString, QString> f;
        for (const QString &pair : line.split('|'))
            f.insert(pair.section('=', 0, 0), pair.section('=', 1));
        if (line.startsWith("stream|") && f.value("codec_type") == "video") {
            r.video = f.value("codec_name");
            videoDuration = f.value("duration").toDouble();
        } else if (line.startsWith("stream|") && f.value("codec_type") == "audio") {
            r.audio = f.value("codec_name");
            r.audioLanguage = f.value("tag:language");
        } else if (line.startsWith("format|")) {
            r.format = f.value("format_name");
            r.duration = f.value("duration").toDouble();
        }
    }
    // The chosen range shows in the video stream: MEncoder's audio of a range may run
    // on by half a second.
    if (videoDuration > 0)
        r.duration = videoDuration;
    return r;
}

// The tone of the first audio track, from its zero crossings (the English track is
// 440 Hz, the French one 880 Hz).
double ToneHz(const QString &path) {
    QProcess p;
    p.start("/usr/bin/ffmpeg", {"-v", "error", "-i", path, "-map", "0:a:0", "-ac", "1", "-ar",
                                "48000", "-t", "1", "-f", "s16le", "-"});
    p.waitForFinished(60000);
    const QByteArray pcm = p.readAllStandardOutput();
    const auto *s = reinterpret_cast<const qint16 *>(pcm.constData());
    const int n = int(pcm.size() / 2);
    int crossings = 0;
    for (int i = 1; i < n; ++i)
        if ((s[i - 1] < 0) != (s[i] < 0))
            ++crossings;
    return n > 0 ? crossings / 2.0 / (n / 48000.0) : 0;
}

// Near-white pixels where the generated subtitle's letters appear, in the frame at
// Seconds (the test picture has no white there).
int SubtitlePixels(const QString &path, double seconds) {
    QProcess p;
    p.start("/usr/bin/ffmpeg",
            {"-v", "error", "-ss", QString::number(seconds), "-i", path, "-frames:v", "1", "-vf",
             "scale=352:288,crop=90:24:40:102", "-pix_fmt", "gray", "-f", "rawvideo", "-"});
    p.waitForFinished(60000);
    const QByteArray px = p.readAllStandardOutput();
    int white = 0;
    for (char c : px)
        white += quint8(c) > 215 ? 1 : 0;
    return px.isEmpty() ? -1 : white;
}

struct RunFixture : ::testing::Test {
    testutil::ScopedServices services;
    QTemporaryDir tmp;
    QString out;
    TDVDRun run;
    QString folder;
    QList<TTitle> titles;
    bool deleteUnfinished = true;

    void SetUp() override {
        Services::logs().MainLog.clear();
        out = tmp.path() + "/out";
        QDir().mkpath(out);
        run.SetEnvironment(DVDToolEnvironment(tmp.path()));
        run.SetSettingsProvider([this] {
            TDVDRunSettings s;
            s.Title = "Vantri";
            s.DeleteUnfinished = deleteUnfinished;
            s.OutputFolder = out;
            return s;
        });
        folder = dvdfixture::Folder("two-titles");
        titles = ReadTitles(folder);
        ASSERT_EQ(titles.size(), 2);
    }

    void Add(ConversionOptions o, const TDVDChoices &c) {
        QString message;
        ASSERT_TRUE(run.AddJob(o, c, &message)) << message.toStdString();
    }
};

TEST_F(RunFixture, OneJobPerContainerFamily) {
    struct Case {
        int container, video, audio;
        int title, audioIndex;
        bool sub;
        int start, end;
        const char *name;
        const char *format, *vcodec, *acodec;
        double duration;
        double tone;
        const char *language; // the audio's tag ("" where the container holds none)
    } cases[] = {
        {ctAVI, vcXvid, acMp3, 0, 1, true, 1, 2, "avi", "avi", "mpeg4", "mp3", 3.84, 880, ""},
        {ctMKV, vcMpeg4, acVorbis, 0, 0, false, 1, 3, "mkv", "matroska,webm", "mpeg4", "vorbis",
         6.0, 440, "eng"},
        {ctMP4, vcH264, acAAC, 0, 1, false, 1, 1, "mp4", "mov,mp4,m4a,3gp,3g2,mj2", "h264", "aac",
         1.92, 880, "fre"},
        {ctWEBM, vcVP8, acVorbis, 1, 0, false, 1, 1, "webm", "matroska,webm", "vp8", "vorbis", 3.0,
         660, "ger"},
        {ctMPEG, vcMpeg2, acMp3, 1, 0, false, 1, 1, "mpeg", "mpeg", "mpeg2video", "mp3", 3.0, 660,
         ""},
        {ctAVI, vcMpeg4, acAC3, 0, 0, false, 3, 3, "ac3", "avi", "mpeg4", "ac3", 2.16, 440, ""},
        {ctFLV, vcFLV, acMp3, 1, 0, false, 1, 1, "flv", "flv", "flv1", "mp3", 3.0, 660, ""},
        {ctMOV, vcMpeg4, acMp3, 1, 0, false, 1, 1, "mov", "mov,mp4,m4a,3gp,3g2,mj2", "mpeg4", "mp3",
         3.0, 660, "ger"},
        {ct3GP, vcH264, acMp3, 1, -1, false, 1, 1, "3gp", "mov,mp4,m4a,3gp,3g2,mj2", "h264", "",
         3.0, 0, ""},
    };
    for (const Case &k : cases) {
        ConversionOptions o = SmallOptions(out);
        o.Container = k.container;
        o.VideoCodec = k.video;
        o.AudioCodec = k.audio;
        SCOPED_TRACE(k.name);
        Add(o, Choose(folder, titles, k.title, k.audioIndex, k.sub, k.start, k.end, k.name));
    }
    ASSERT_EQ(run.JobCount(), int(std::size(cases)));

    // Follow the bars: never backwards within the run.
    int lastTotal = 0;
    bool backwards = false;
    QObject::connect(&run, &TDVDRun::progressChanged, [&] {
        if (run.IsRunning()) {
            backwards = backwards || run.TotalProgress() < lastTotal;
            lastTotal = run.TotalProgress();
        }
    });
    bool allFound = false, done = false;
    QObject::connect(&run, &TDVDRun::completed, [&](bool ok) {
        allFound = ok;
        done = true;
    });
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(testutil::waitFor([&] { return done; }, 600000));
    EXPECT_FALSE(backwards);
    for (int i = 0; i < run.JobCount(); ++i)
        EXPECT_EQ(run.Row(i).State, TDVDRun::rsDone)
            << cases[i].name << ": " << run.Row(i).Progress.toStdString();
    EXPECT_TRUE(allFound) << run.FailedFiles().join(", ").toStdString() << "\n"
                          << Services::logs().MainLog.join("\n").toStdString();
    ASSERT_FALSE(services.ui.notices.isEmpty());
    EXPECT_EQ(services.ui.notices.last().text, "Vantri finished ripping DVD.");
    EXPECT_TRUE(
        Services::logs().MainLog.join("\n").contains("Vantri could locate all output files."));
    for (const QList<int> codes = ExitCodes(run); int c : codes)
        EXPECT_EQ(c, 0);

    for (int i = 0; i < run.JobCount(); ++i) {
        const Case &k = cases[i];
        const QString file = run.Job(i).OutputFile;
        SCOPED_TRACE(file.toStdString());
        ASSERT_TRUE(QFileInfo(file).size() > 0);
        const ProbeResult p = Probe(file);
        EXPECT_EQ(p.format, k.format);
        EXPECT_EQ(p.video, k.vcodec);
        EXPECT_EQ(p.audio, k.acodec);
        // The disc's language of the chosen track, where the container holds one ("und"
        // is what an untagged MP4 track reads).
        EXPECT_EQ(p.audioLanguage, k.language);
        EXPECT_NEAR(p.duration, k.duration, 0.35);
        if (k.tone > 0)
            EXPECT_NEAR(ToneHz(file), k.tone, k.tone * 0.05);
        // Intermediates are gone.
        for (const QString &t : run.Job(i).Job.TempFiles)
            EXPECT_FALSE(QFileInfo::exists(t)) << t.toStdString();
    }
    // The subtitle is burnt into the first job only: white letters that the same
    // moment of the second job (no subtitle) does not have.
    const int withSub = SubtitlePixels(run.Job(0).OutputFile, 3.0);
    const int without = SubtitlePixels(run.Job(1).OutputFile, 3.0);
    EXPECT_GT(withSub, without + 20) << withSub << " vs " << without;
}

// Odd sizes for codecs that need even sides: MEncoder's scale filter, which ends
// every rip's filters, rounds them up; the main log says so once per job.
TEST_F(RunFixture, OddSizesAreRippedAtEvenSizes) {
    struct Case {
        int video;
        int rotate;
        const char *name;
        const char *size;
    } cases[] = {{vcH264, 0, "h264", "162x122"}, {vcXvid, 2, "xvid", "122x162"}};
    for (const Case &k : cases) {
        ConversionOptions o = SmallOptions(out);
        o.Container = ctAVI;
        o.VideoCodec = k.video;
        o.AudioCodec = acMp3;
        o.SizeIndex = -1;
        o.Width = "161";
        o.Height = "121";
        o.RotateIndex = k.rotate;
        o.CropEnabled = true; // cropping an odd part first changes nothing
        o.CropWidth = "301";
        o.CropHeight = "201";
        o.CropX = "11";
        o.CropY = "7";
        Add(o, Choose(folder, titles, 1, 0, false, 1, 1, k.name));
    }
    const QString log = Services::logs().MainLog.join("\n");
    EXPECT_TRUE(log.contains("h264.avi: the picture size 161x121 is encoded as 162x122, because "
                             "H264 needs an even width and height."))
        << log.toStdString();
    EXPECT_TRUE(log.contains("xvid.avi: the picture size 121x161 is encoded as 122x162"))
        << log.toStdString();
    bool done = false;
    QObject::connect(&run, &TDVDRun::completed, [&](bool) { done = true; });
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(testutil::waitFor([&] { return done; }, 600000));
    for (int i = 0; i < run.JobCount(); ++i) {
        const QString file = run.Job(i).OutputFile;
        EXPECT_EQ(run.Row(i).State, TDVDRun::rsDone) << cases[i].name;
        const QString size =
            testutil::runTool("/usr/bin/ffprobe",
                              {"-v", "error", "-select_streams", "v:0", "-show_entries",
                               "stream=width,height", "-of", "csv=s=x:p=0", file})
                .trimmed();
        EXPECT_EQ(size, cases[i].size) << file.toStdString();
    }
}

TEST_F(RunFixture, FailedStepFailsItsJobAndTheQueueGoesOn) {
    TDVDEnvironment env = run.Environment();
    env.FFmpegPath = tmp.path() + "/no-ffmpeg";
    run.SetEnvironment(env);
    ConversionOptions o = SmallOptions(out);
    o.Container = ctMKV;
    o.VideoCodec = vcMpeg4;
    o.AudioCodec = acVorbis; // needs FFmpeg: fails
    Add(o, Choose(folder, titles, 1, 0, false, 1, 1, "fails"));
    o.AudioCodec = acMp3;
    // AVI holds no stream languages: MEncoder alone makes it (an MKV would get the
    // disc's language in a step of FFmpeg's).
    o.Container = ctAVI;
    Add(o, Choose(folder, titles, 1, 0, false, 1, 1, "works"));
    bool allFound = true, done = false;
    QObject::connect(&run, &TDVDRun::completed, [&](bool ok) {
        allFound = ok;
        done = true;
    });
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(testutil::waitFor([&] { return done; }, 300000));
    EXPECT_FALSE(allFound);
    EXPECT_EQ(run.Row(0).State, TDVDRun::rsFailed);
    EXPECT_EQ(run.Row(0).Progress, "Failed");
    EXPECT_EQ(run.Row(1).State, TDVDRun::rsDone);
    // MEncoder ran, FFmpeg could not start, the renaming step was skipped.
    EXPECT_EQ(ExitCodes(run), (QList<int>{0, -1, -2, 0}));
    EXPECT_TRUE(QFileInfo(run.Job(1).OutputFile).size() > 0);
    ASSERT_FALSE(services.ui.notices.isEmpty());
    EXPECT_EQ(services.ui.notices.last().text, "Vantri failed to rip DVD. Please check logs.");
    EXPECT_EQ(services.ui.notices.last().kind, TMsgKind::Error);
}

// Output names a shell or a command text would read differently reach MEncoder,
// FFmpeg and the renaming tool as they are: the rip lands under that very name.
TEST_F(RunFixture, OutputNamesHoldingQuotesAndShellTextAreRipped) {
    ConversionOptions o = SmallOptions(out + "/say \"hi\" $(touch PWNED)");
    QDir().mkpath(o.OutputFolder);
    o.Container = ctMKV;
    o.VideoCodec = vcMpeg4;
    o.AudioCodec = acVorbis; // MEncoder, FFmpeg and the renaming list
    Add(o, Choose(folder, titles, 1, 0, false, 1, 1, "rip \"1\" $(id) `id`"));
    bool allFound = false, done = false;
    QObject::connect(&run, &TDVDRun::completed, [&](bool ok) {
        allFound = ok;
        done = true;
    });
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(testutil::waitFor([&] { return done; }, 300000));
    EXPECT_TRUE(allFound) << Services::logs().MainLog.join("\n").toStdString();
    const QString file = o.OutputFolder + "/rip \"1\" $(id) `id`.mkv";
    EXPECT_EQ(run.Job(0).OutputFile, file);
    const ProbeResult p = Probe(file);
    EXPECT_EQ(p.video, "mpeg4");
    EXPECT_EQ(p.audio, "vorbis");
    EXPECT_EQ(ExitCodes(run), (QList<int>{0, 0, 0}));
    EXPECT_FALSE(QFileInfo::exists(QDir::currentPath() + "/PWNED"));
    EXPECT_FALSE(QFileInfo::exists(out + "/PWNED"));
}

TEST_F(RunFixture, StopMidRipLeavesNoProcessAndNoUnfinishedFile) {
    ConversionOptions o = SmallOptions(out);
    o.VideoCodec = vcHuffyuv; // big and slow enough to be stopped while writing
    o.SizeIndex = 0;
    o.AudioCodec = acMp3;
    Add(o, Choose(folder, titles, 0, 0, true, 1, 3, "stopme"));
    Add(o, Choose(folder, titles, 1, 0, false, 1, 1, "later"));
    ASSERT_TRUE(run.Start());
    const QString file = run.Job(0).OutputFile;
    ASSERT_TRUE(testutil::waitFor(
        [&] { return run.Slot().ProcessId() != 0 && QFileInfo(file).size() > 0; }, 120000));
    const qint64 pid = run.Slot().ProcessId();
    services.ui.answers = {TAnswer::No};
    run.StopBtnClick();
    EXPECT_TRUE(run.IsRunning());
    services.ui.answers = {TAnswer::Yes};
    bool stopped = false;
    QObject::connect(&run, &TDVDRun::stopped, [&] { stopped = true; });
    run.StopBtnClick();
    EXPECT_TRUE(stopped);
    EXPECT_FALSE(run.IsRunning());
    ASSERT_TRUE(testutil::waitFor([&] { return run.Slot().ProcessId() == 0; }, 10000));
    EXPECT_TRUE(testutil::waitFor([&] { return run.Row(0).State == TDVDRun::rsStopped; }, 10000));
    EXPECT_EQ(run.Row(0).Progress, "Stopped");
    EXPECT_EQ(run.Row(1).Progress, "Waiting...");
    EXPECT_NE(::kill(pid_t(pid), 0), 0); // the tool is gone
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_FALSE(Services::logs().MainLog.join("\n").contains("Ripping took"));

    // With the setting off the unfinished file stays.
    deleteUnfinished = false;
    ASSERT_TRUE(run.Start());
    const QString again = run.Job(0).OutputFile;
    ASSERT_TRUE(testutil::waitFor(
        [&] { return run.Slot().ProcessId() != 0 && QFileInfo(again).size() > 0; }, 120000));
    run.StopRun();
    ASSERT_TRUE(testutil::waitFor([&] { return run.Slot().ProcessId() == 0; }, 10000));
    EXPECT_TRUE(QFileInfo::exists(again));
}

} // namespace
