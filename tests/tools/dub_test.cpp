// Dub with the real FFmpeg: the output carries the original video and the new audio.
#include "encode/optionlists.h"
#include "toolfixture.h"
#include "tools/dub.h"
#include "tools/dubcommands.h"

#include <QSignalSpy>

#include <cmath>

using namespace testutil;
using namespace OptionLists;

namespace {

// 3 s video with a 440 Hz tone.
QString Video() {
    return makeMedia(QStringLiteral("dub_video.mp4"),
                     {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=10:duration=3", "-f", "lavfi",
                      "-i", "sine=frequency=440:duration=3", "-c:v", "libx264", "-preset",
                      "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest"});
}

// New audio: a 1000 Hz tone, shorter or longer than the video.
QString Tone(int seconds) {
    return makeMedia(
        QStringLiteral("dub_tone_%1s.mp3").arg(seconds),
        {"-f", "lavfi", "-i",
         QStringLiteral("sine=frequency=1000:sample_rate=44100:duration=%1").arg(seconds), "-c:a",
         "libmp3lame", "-b:a", "128k"});
}

// Duration of one kind of stream ("a" or "v") in seconds, by FFmpeg decoding it.
double StreamSeconds(const QString &file, const QString &kind) {
    int code = 0;
    const QString out =
        runTool("/usr/bin/ffmpeg",
                {"-v", "info", "-i", file, "-map", "0:" + kind + ":0", "-f", "null", "-"}, &code);
    const int at = out.lastIndexOf("time=");
    if (code != 0 || at < 0)
        return -1;
    const QStringList hms = out.mid(at + 5, 11).split(':');
    return hms.value(0).toDouble() * 3600 + hms.value(1).toDouble() * 60 + hms.value(2).toDouble();
}

// The dominant frequency of the first audio stream, from the zero crossings of one
// second in its middle (MP3's leading silence left out).
double ToneHz(const QString &file, const QString &scratch) {
    const QString raw = scratch + "/tone.raw";
    int code = 0;
    runTool("/usr/bin/ffmpeg",
            {"-y", "-v", "error", "-ss", "0.5", "-i", file, "-map", "0:a:0", "-t", "1", "-ac", "1",
             "-ar", "44100", "-f", "s16le", raw},
            &code);
    QFile f(raw);
    if (code != 0 || !f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray data = f.readAll();
    const auto *s = reinterpret_cast<const qint16 *>(data.constData());
    const qsizetype n = data.size() / 2;
    int crossings = 0;
    for (qsizetype i = 1; i < n; ++i)
        if ((s[i - 1] < 0) != (s[i] < 0))
            ++crossings;
    return n > 0 ? crossings / 2.0 / (double(n) / 44100.0) : -1;
}

ConversionOptions Choices(const QString &outputFolder) {
    ConversionOptions o;
    o.VideoCodec = vcH264;
    o.AudioCodec = acMp3;
    o.OutputFolder = outputFolder;
    return o;
}

class DubTest : public ToolFixture {
protected:
    QString Out() const { return Path("out"); }

    bool RunToEnd(TDubTool &tool, const TDubRequest &r) {
        QSignalSpy spy(&tool, &TDubTool::finished);
        if (!tool.Start(r))
            return false;
        EXPECT_TRUE(spy.wait(120000));
        return spy.value(0).value(0).toBool();
    }

    TDubRequest Request(int audioSeconds, int container = DubCommands::DefaultContainer) const {
        TDubRequest r;
        r.Video = Video();
        r.Audio = Tone(audioSeconds);
        r.OutputName = "dubbed.mp4";
        r.Container = container;
        return r;
    }
};

} // namespace

TEST_F(DubTest, TheOutputCarriesTheNewAudioWhateverItsLength) {
    for (int seconds : {2, 5}) {
        SCOPED_TRACE(seconds);
        services.ui.messages.clear();
        TDubTool tool(Env(Choices(Out())));
        ASSERT_TRUE(RunToEnd(tool, Request(seconds)));
        const QString out = tool.OutputFile();
        EXPECT_TRUE(out.endsWith(".mkv"));
        const Probe p = probe(out);
        EXPECT_EQ(p.videoStreams, 1);
        EXPECT_EQ(p.audioStreams, 1);
        EXPECT_NEAR(StreamSeconds(out, "a"), seconds, 0.15);
        EXPECT_NEAR(StreamSeconds(out, "v"), 3.0, 0.2);
        EXPECT_NEAR(ToneHz(out, scratch.path()), 1000, 30); // not the old 440 Hz
        EXPECT_EQ(Messages(TMsgKind::Information), QStringList{"Info: Finished dubbing."});
        EXPECT_EQ(ExitCodes(tool.Slot()), (QList<int>{0, 0}));
    }
    EXPECT_TRUE(Services::logs().OtherLog.contains("Dubbing:"));
}

TEST_F(DubTest, TheIntermediateFileIsPrivateAndGoneAfterwards) {
    ASSERT_TRUE(QDir().mkpath(Out()));
    // A user's file with the name a fixed intermediate name would have had.
    WriteFile(Out() + "/VideoConverter_temp.mkv", "user data");
    TDubTool first(Env(Choices(Out())));
    TDubTool second(Env(Choices(Out())));
    QSignalSpy firstDone(&first, &TDubTool::finished);
    QSignalSpy secondDone(&second, &TDubTool::finished);
    ASSERT_TRUE(first.Start(Request(2)));
    ASSERT_TRUE(second.Start(Request(2)));
    // Two dubs at once: different intermediate and output files, outside the output folder.
    EXPECT_NE(first.IntermediateFile(), second.IntermediateFile());
    EXPECT_NE(first.OutputFile(), second.OutputFile());
    EXPECT_TRUE(first.IntermediateFile().startsWith(Env().TempFolder));
    EXPECT_EQ(QFileInfo(first.IntermediateFile()).permissions() &
                  (QFileDevice::ReadOther | QFileDevice::ReadGroup),
              QFileDevice::Permissions());
    ASSERT_TRUE(waitFor([&] { return firstDone.size() == 1 && secondDone.size() == 1; }, 120000));
    EXPECT_TRUE(firstDone.value(0).value(0).toBool());
    EXPECT_TRUE(secondDone.value(0).value(0).toBool());
    EXPECT_TRUE(first.IntermediateFile().isEmpty());
    EXPECT_TRUE(FilesUnder(Env().TempFolder).isEmpty());
    QFile user(Out() + "/VideoConverter_temp.mkv");
    ASSERT_TRUE(user.open(QIODevice::ReadOnly));
    EXPECT_EQ(user.readAll(), QByteArray("user data"));
    EXPECT_EQ(Messages(TMsgKind::Information).size(), 2);
}

TEST_F(DubTest, ContainersOfTheTable) {
    const struct {
        int container;
        const char *extension;
        bool works;
    } cases[] = {{2, ".mp4", true},  {6, ".wmv", true},  {1, ".mpeg", false},
                 {0, ".avi", false}, {8, ".3gp", false}, {7, ".webm", false}};
    // Copied streams must suit the container: H.264 from the Matroska intermediate
    // does not go into AVI as it is, 3GP takes no MP3 and WebM no H.264. Those runs
    // fail, and say so. FFmpeg writes copied H.264 into MPEG without an error, but
    // the result's video has no codec that FFmpeg (or MediaInfo) can read back: that
    // result lacks its video and fails too.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.extension);
        services.ui.messages.clear();
        TDubTool tool(Env(Choices(Out())));
        const bool ok = RunToEnd(tool, Request(2, c.container));
        EXPECT_EQ(ok, c.works);
        EXPECT_TRUE(tool.OutputFile().endsWith(QLatin1String(c.extension)));
        EXPECT_EQ(QFileInfo::exists(tool.OutputFile()), c.works);
        if (c.works) {
            EXPECT_EQ(probe(tool.OutputFile()).audioStreams, 1);
        } else {
            const QStringList errors = Messages(TMsgKind::Error);
            ASSERT_EQ(errors.size(), 1);
            EXPECT_TRUE(errors[0].startsWith("Error: Dubbing failed.")) << errors[0].toStdString();
            EXPECT_TRUE(Messages(TMsgKind::Information).isEmpty());
        }
    }
    EXPECT_TRUE(FilesUnder(Env().TempFolder).isEmpty());
}

TEST_F(DubTest, ChecksComeInOrderAndStopTheStart) {
    const struct {
        const char *what;
        std::function<void(TDubRequest &, ConversionOptions &)> change;
        const char *caption;
        const char *message;
    } cases[] = {
        {"missing audio and video",
         [this](auto &r, auto &) {
             r.Audio = Path("none.mp3");
             r.Video = Path("none.mp4");
         },
         "Error", "Cannot find the audio file."},
        {"missing video", [this](auto &r, auto &) { r.Video = Path("none.mp4"); }, "Error",
         "Cannot find the video file."},
        {"no output name", [](auto &r, auto &) { r.OutputName.clear(); }, "Error",
         "Enter a valid output name."},
        {"direct copy", [](auto &, auto &o) { o.VideoCodec = vcDirectCopy; }, "Warning",
         "Select an video encoder."},
        {"no audio", [](auto &, auto &o) { o.AudioCodec = acNone; }, "Warning",
         "Select an audio encoder."},
    };
    for (const auto &c : cases) {
        services.ui.messages.clear();
        TDubRequest r = Request(2);
        ConversionOptions o = Choices(Out());
        c.change(r, o);
        TDubTool tool(Env(o));
        EXPECT_FALSE(tool.Start(r)) << c.what;
        ASSERT_EQ(services.ui.messages.size(), 1) << c.what;
        EXPECT_EQ(services.ui.messages[0].caption, QString::fromLatin1(c.caption)) << c.what;
        EXPECT_EQ(services.ui.messages[0].text, QString::fromLatin1(c.message)) << c.what;
    }
}

TEST_F(DubTest, ABadSourceFailsAndRemovesWhatItStarted) {
    WriteFile(Path("fake.mp4"), "no video here");
    TDubTool tool(Env(Choices(Out())));
    TDubRequest r = Request(2);
    r.Video = Path("fake.mp4");
    EXPECT_FALSE(RunToEnd(tool, r));
    const QStringList errors = Messages(TMsgKind::Error);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains("exit code")) << errors[0].toStdString();
    EXPECT_EQ(ExitCodes(tool.Slot()).size(), 1); // the join never ran
    EXPECT_TRUE(FilesUnder(Out()).isEmpty());
    EXPECT_TRUE(FilesUnder(Env().TempFolder).isEmpty());
}

TEST_F(DubTest, UnusualNamesWork) {
    const QString folder = Path("-x 'y' ü");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::copy(Video(), folder + "/-video 'q' ñ.mp4"));
    ASSERT_TRUE(QFile::copy(Tone(2), folder + "/-audio ö.mp3"));
    TDubRequest r = Request(2);
    r.Video = folder + "/-video 'q' ñ.mp4";
    r.Audio = folder + "/-audio ö.mp3";
    r.OutputName = "-dubbed 'é'";
    TDubTool tool(Env(Choices(folder)));
    ASSERT_TRUE(RunToEnd(tool, r));
    EXPECT_EQ(tool.OutputFile(), folder + "/-dubbed 'é'.mkv");
    EXPECT_NEAR(ToneHz(tool.OutputFile(), scratch.path()), 1000, 30);
}

// An "audio" file that holds no sound: FFmpeg takes a text file for a picture and
// writes the video alone with exit code 0, and a cut MP3 stops it at the join. Either
// way the dub fails, says which step, and leaves no output behind.
TEST_F(DubTest, AnAudioFileWithoutSoundFailsTheDub) {
    WriteFile(Path("notes.png"), "hello, these are notes, not a sound\n");
    QFile tone(Tone(2));
    ASSERT_TRUE(tone.open(QIODevice::ReadOnly));
    WriteFile(Path("cut.mp3"), tone.read(200));
    const struct {
        QString audio;
        const char *says;
    } cases[] = {
        {Path("notes.png"),
         "Dubbing (step 2 of 2): ffmpeg ended without an error, but the result holds no audio."},
        {Path("cut.mp3"), "Dubbing (step 2 of 2): ffmpeg ended with exit code"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.audio.toStdString());
        services.ui.messages.clear();
        TDubTool tool(Env(Choices(Out())));
        TDubRequest r = Request(2);
        r.Audio = c.audio;
        EXPECT_FALSE(RunToEnd(tool, r));
        const QStringList errors = Messages(TMsgKind::Error);
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors[0].startsWith("Error: Dubbing failed.\n")) << errors[0].toStdString();
        EXPECT_TRUE(errors[0].contains(c.says)) << errors[0].toStdString();
        EXPECT_TRUE(Messages(TMsgKind::Information).isEmpty());
        EXPECT_EQ(ExitCodes(tool.Slot()).size(), 2);
        EXPECT_TRUE(FilesUnder(Out()).isEmpty());
        EXPECT_TRUE(FilesUnder(Env().TempFolder).isEmpty());
    }
}
