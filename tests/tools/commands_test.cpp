// Command lines, texts and parsers of the three tools, against fixed expectations.
#include "encode/optionlists.h"
#include "testutil.h"
#include "tools/dubcommands.h"
#include "tools/gifcommands.h"
#include "tools/watermarkcommands.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace OptionLists;

// Negative times are held at zero and the hours are not capped at two digits. 83456 ms is 1 minute
// (60000), 23 seconds (23000) and 456 ms. 359999999 ms is the last value that fits 99 hours, and
// one millisecond more widens the field to 100 instead of wrapping.
TEST(GifText, TimeTextTable) {
    const struct {
        qint64 ms;
        const char *text;
    } cases[] = {{0, "00:00:00.000"},          {-5, "00:00:00.000"},
                 {83456, "00:01:23.456"},      {1, "00:00:00.001"},
                 {3600000, "01:00:00.000"},    {359999999, "99:59:59.999"},
                 {360000000, "100:00:00.000"}, {59999, "00:00:59.999"}};
    for (const auto &c : cases)
        EXPECT_EQ(GifCommands::TimeText(c.ms), QString::fromLatin1(c.text)) << c.ms;
}

// A dot counts as the start of an extension only inside the file name and not as its first
// character. So the dot in the folder "/clips.d" is left alone, and ".hidden" gains ".gif" instead
// of being replaced by it.
TEST(GifText, ProposedDestinationReplacesOnlyTheLastExtension) {
    EXPECT_EQ(GifCommands::ProposedDestination("/clips/a.b.mp4"), "/clips/a.b.gif");
    EXPECT_EQ(GifCommands::ProposedDestination("/clips.d/noext"), "/clips.d/noext.gif");
    EXPECT_EQ(GifCommands::ProposedDestination("/clips/.hidden"), "/clips/.hidden.gif");
}

// The first argument is the slider being moved and the second is the other end, which stays put. A
// start at or past the end becomes end - 1 (7000 against 5000 gives 4999), and an end at or before
// the start becomes start + 1 (1000 against 3000 gives 3001).
TEST(GifText, SlidersKeepTheStretchAtLeastOneMillisecond) {
    EXPECT_EQ(GifCommands::ClampStart(5000, 5000), 4999); // dragged onto the end
    EXPECT_EQ(GifCommands::ClampStart(7000, 5000), 4999);
    EXPECT_EQ(GifCommands::ClampStart(4000, 5000), 4000);
    EXPECT_EQ(GifCommands::ClampEnd(3000, 3000), 3001);
    EXPECT_EQ(GifCommands::ClampEnd(1000, 3000), 3001);
    EXPECT_EQ(GifCommands::ClampEnd(4000, 3000), 4000);
}

TEST(GifCommandLines, Golden) {
    // The two times are a start and a length, not a start and an end: 1500 becomes -ss
    // 00:00:01.500 and 83456 becomes -t 00:01:23.456. The frame pattern is added straight to the
    // work folder, so the folder must end with a slash.
    EXPECT_EQ(GifCommands::FramesCommand("/v/my clip.mp4", "320", "240", false, 1500, 83456, "10",
                                         "/tmp/Vantri/gif-ab12/")
                  .Text(),
              " -y -i \"/v/my clip.mp4\" -vf scale=320:240 -f image2 -r 10 -ss 00:00:01.500 -t "
              "00:01:23.456 \"/tmp/Vantri/gif-ab12/%05d.png\"");
    // Keeping the aspect ratio leaves the height to FFmpeg.
    EXPECT_EQ(
        GifCommands::FramesCommand("/v/a.mp4", "200", "999", true, 0, 1000, "2", "/w/").Text(),
        " -y -i \"/v/a.mp4\" -vf scale=200:-1 -f image2 -r 2 -ss 00:00:00.000 -t "
        "00:00:01.000 \"/w/%05d.png\"");
    // The delay is written as ticks x ticks per second, so 50x1000 shows a frame for 50 ms.
    // ImageMagick expands "*.png" itself, which is why the pattern can stay quoted. The five-digit
    // names from FramesCommand keep the frames in order, since 00002 sorts before 00010 where 2
    // would sort after 10.
    EXPECT_EQ(
        GifCommands::AssembleCommand("1024", "50", "/w/", "/out/a b.gif").Text(),
        " -monitor -limit memory 1024MB -delay 50x1000 +dither -layers optimizeplus -colors 32 "
        "\"/w/*.png\" \"/out/a b.gif\"");
}

// Lines as ImageMagick 6.9 prints them with -monitor (one "\r"-separated piece each).
TEST(ImageMagickMonitor, RealLinesTable) {
    // Stage ends at the first slash, or at the bracket when there is none ("save images").
    // Brackets may also occur in folders and file names: the first bracket of the line would be
    // wrong for "/tmp/a[1]/b[x.gif]" and the last one for "[x y [1].gif]", while the first bracket
    // after the last slash fits both. Percent has to be the printed number, as it can't be worked
    // out from the counts: 100 of 120 prints 84 and 9 of 10 prints 100.
    const struct {
        const char *line;
        bool valid;
        const char *stage;
        const char *target;
        qint64 done, total;
        int percent;
    } cases[] = {
        {"Load/Image/work[00001.png]: 0 of 120, 00% complete", true, "Load", "00001.png", 0, 120,
         0},
        {"Load/Image//tmp/t14/work[00003.png]: 50 of 120, 42% complete", true, "Load", "00003.png",
         50, 120, 42},
        {"Classify/Image//tmp/t14[o2.gif]: 100 of 120, 84% complete", true, "Classify", "o2.gif",
         100, 120, 84},
        {"Reduce/Image/work[00002.png]: 333 of 334, 100% complete", true, "Reduce", "00002.png",
         333, 334, 100},
        {"Dither/Image//tmp/t14[x y [1].gif]: 19150 of 19200, 99% complete", true, "Dither",
         "x y [1].gif", 19150, 19200, 99},
        {"Dither/Image//tmp/a[1]/b[x.gif]: 1 of 2, 50% complete", true, "Dither", "x.gif", 1, 2,
         50},
        {"save images[out.gif]: 9 of 10, 100% complete", true, "save images", "out.gif", 9, 10,
         100},
        {"Mogrify/Image/work[00001.png]: 0 of 10, 00% complete  ", true, "Mogrify", "00001.png", 0,
         10, 0},
        // Not progress lines.
        {"", false, "", "", 0, 0, 0},
        {"convert: unable to open image `/w/*.png': No such file or directory @ "
         "error/blob.c/OpenBlob/3014.",
         false, "", "", 0, 0, 0},
        {"frame=   10 fps=0.0 q=-0.0 Lsize=N/A time=00:00:01.00 bitrate=N/A", false, "", "", 0, 0,
         0},
        {": 1 of 2, 50% complete", false, "", "", 0, 0, 0},
    };
    for (const auto &c : cases) {
        const TMonitorProgress p = ParseImageMagickMonitor(QString::fromUtf8(c.line));
        EXPECT_EQ(p.Valid, c.valid) << c.line;
        // For a rejected line only Valid is checked; the empty texts and zeros in those rows
        // merely fill the struct.
        if (!c.valid)
            continue;
        EXPECT_EQ(p.Stage, QString::fromUtf8(c.stage)) << c.line;
        EXPECT_EQ(p.Target, QString::fromUtf8(c.target)) << c.line;
        EXPECT_EQ(p.Done, c.done) << c.line;
        EXPECT_EQ(p.Total, c.total) << c.line;
        EXPECT_EQ(p.Percent, c.percent) << c.line;
    }
}

// Indexes 0 to 8 run row by row from the top left, so index = row * 3 + column: 5 is the middle
// row at the right edge. Index 9 takes the typed coordinates, which the loop passes for the other
// positions too, to show that they are ignored there. The text ends with the quote that closes the
// graph opened by FilterComplex.
TEST(WatermarkCommandLines, OverlayTextOfEveryPosition) {
    const char *const expected[] = {"overlay=0:0\"",
                                    "overlay=main_w/2-overlay_w/2:0\"",
                                    "overlay=main_w-overlay_w:0\"",
                                    "overlay=0:main_h/2-overlay_h/2\"",
                                    "overlay=main_w/2-overlay_w/2:main_h/2-overlay_h/2\"",
                                    "overlay=main_w-overlay_w:main_h/2-overlay_h/2\"",
                                    "overlay=0:main_h-overlay_h\"",
                                    "overlay=main_w/2-overlay_w/2:main_h-overlay_h\"",
                                    "overlay=main_w-overlay_w:main_h-overlay_h\"",
                                    "overlay=10:20\""};
    // A wrong count stops the test here, because the loop below relies on ten positions matching
    // the ten expected texts.
    ASSERT_EQ(WatermarkCommands::PositionItems().size(), 10);
    EXPECT_EQ(WatermarkCommands::PositionItems().last(), "Custom");
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(WatermarkCommands::OverlayText(i, "10", "20"), QString::fromLatin1(expected[i]))
            << i;
}

TEST(WatermarkCommandLines, ScalingComesFromTheMainWindowSize) {
    ConversionOptions o;
    o.SizeIndex = 5;
    o.Width = "640";
    o.Height = "360";
    o.ForceAspect = false;
    // Scaling comes before the overlay, so main_w and main_h are the scaled sides and the image
    // itself keeps its size.
    EXPECT_EQ(WatermarkCommands::FilterComplex(o, 8, "", ""),
              "-filter_complex \"scale=640:360,overlay=main_w-overlay_w:main_h-overlay_h\"");
    // With the aspect ratio kept, Height is ignored and the height follows from the output width,
    // rounded down to an even number.
    o.ForceAspect = true;
    EXPECT_EQ(WatermarkCommands::FilterComplex(o, 0, "", ""),
              "-filter_complex \"scale=640:trunc(ow/a/2)*2,overlay=0:0\"");
    // An odd width for a codec that needs even sides: the graph ends with a cut.
    o.VideoCodec = vcH264;
    // For a 16:9 source, 641 wide gives a height of 360.56, which trunc(ow/a/2)*2 turns into 360.
    // The width is still odd, so the final crop takes 641x360 to 640x360.
    o.Width = "641";
    EXPECT_EQ(WatermarkCommands::FilterComplex(o, 0, "", ""),
              "-filter_complex \"scale=641:trunc(ow/a/2)*2,overlay=0:0,"
              "crop=trunc(iw/2)*2:trunc(ih/2)*2\"");
    o.SizeIndex = 0; // no size chosen: the overlay alone, then the cut (size not known)
    EXPECT_EQ(WatermarkCommands::FilterComplex(o, 9, "10", "20"),
              "-filter_complex \"overlay=10:20,crop=trunc(iw/2)*2:trunc(ih/2)*2\"");
    o.VideoCodec = vcMpeg4; // takes any size
    EXPECT_EQ(WatermarkCommands::FilterComplex(o, 9, "10", "20"),
              "-filter_complex \"overlay=10:20\"");
}

TEST(WatermarkCommandLines, WholeCommandGolden) {
    ConversionOptions o;
    o.VideoCodec = vcMpeg4;
    // Both bitrates are given in thousands but written differently: 1200 becomes 1200000 for the
    // video, and 128 becomes 128k for the audio.
    o.VideoBitrate = "1200";
    o.AudioCodec = acMp3;
    o.AudioBitrate = "128";
    o.Container = ctMKV;
    o.SizeIndex = 0;
    o.SampleRateIndex = 7; // keep the source rate
    o.ChannelsIndex = 3;   // keep the channels
    o.FpsIndex = 0;
    o.AspectIndex = 0;
    o.CropEnabled = true; // the main window's filters are not used
    o.RotateIndex = 2;
    o.DeinterlaceEnabled = true;
    o.FFmpegExtraArgs = "-map_metadata -1";
    TCommandArgs args;
    ASSERT_TRUE(
        WatermarkCommands::Command("/v/in.mp4", "/p/logo.png", o, 4, "", "", "/out/r.mkv", &args));
    // The video must be the first input and the image the second, since overlay lays its second
    // input over its first. The extra options stand after both inputs, so FFmpeg applies them to
    // the output file.
    EXPECT_EQ(args.Text(), " -y -threads 0 -i \"/v/in.mp4\" -i \"/p/logo.png\" -map_metadata -1 "
                           "-filter_complex \"overlay=main_w/2-overlay_w/2:main_h/2-overlay_h/2\" "
                           "-c:v mpeg4 -b:v 1200000 -f matroska -c:a libmp3lame -ab 128k "
                           "\"/out/r.mkv\"");
    // The graph is one argument, without the quotes of the text.
    EXPECT_EQ(args.At(args.IndexOf("-filter_complex") + 1),
              "overlay=main_w/2-overlay_w/2:main_h/2-overlay_h/2");
    // WMV has no format switch.
    o.Container = ctWMV;
    // The list still holds "-f matroska" from the call above, so the check for a missing "-f" also
    // shows that Command replaces the old content instead of adding to it.
    ASSERT_TRUE(
        WatermarkCommands::Command("/v/in.mp4", "/p/logo.png", o, 0, "", "", "/out/r.wmv", &args));
    EXPECT_FALSE(args.Values().contains("-f"));
    EXPECT_EQ(args.Values().last(), "/out/r.wmv");
    // Extra options that cannot be split make no command.
    o.FFmpegExtraArgs = "-metadata title=\"open";
    QString error;
    // The quote before "open" is never closed, so Command returns false and puts the reason in the
    // optional last argument.
    EXPECT_FALSE(WatermarkCommands::Command("/v/in.mp4", "/p/logo.png", o, 0, "", "", "/out/r.wmv",
                                            &args, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(WatermarkCommandLines, CreateFileNameTakesTheNamePartAndNumbersTakenNames) {
    QSet<QString> taken;
    // The set is captured by reference, so names added to it further down count as taken in the
    // later calls.
    auto isTaken = [&taken](const QString &p) { return taken.contains(p); };
    EXPECT_EQ(WatermarkCommands::CreateFileName("result.mp4", ".mkv", "/out", isTaken),
              "/out/result.mkv");
    taken << "/out/result.mkv";
    EXPECT_EQ(WatermarkCommands::CreateFileName("result.mp4", ".mkv", "/out/", isTaken),
              "/out/result_1.mkv");
    // Numbers are tried upwards from _1 until a name is free: with the plain name, _1 and _2
    // taken, the result is _3.
    taken << "/out/result_1.mkv"
          << "/out/result_2.mkv";
    EXPECT_EQ(WatermarkCommands::CreateFileName("/elsewhere/result.mp4", ".mkv", "/out", isTaken),
              "/out/result_3.mkv");
    // A folder typed into the name is ignored; a name without extension gets one.
    EXPECT_EQ(WatermarkCommands::CreateFileName("../../etc/passwd", ".avi", "/out", isTaken),
              "/out/passwd.avi");
    // A leading dash can stay, because the folder in front keeps the argument from looking like an
    // option.
    EXPECT_EQ(WatermarkCommands::CreateFileName("-x y ü", ".avi", "/out", isTaken),
              "/out/-x y ü.avi");
}

TEST(DubCommandLines, ContainerTable) {
    // The row number is the container index that JoinCommand and Job take, so reordering the list
    // would change their output: 4 is MKV, 6 is WMV and 8 is 3GP.
    const struct {
        const char *item, *sw, *ext;
    } table[] = {
        {"AVI", " -f avi ", ".avi"}, {"MPEG", " -f mpeg ", ".mpeg"},   {"MP4", " -f mp4 ", ".mp4"},
        {"MOV", " -f mov ", ".mov"}, {"MKV", " -f matroska ", ".mkv"}, {"FLV", " -f flv ", ".flv"},
        {"WMV", "", ".wmv"},         {"WEBM", " -f webm ", ".webm"},   {"3GP", " -f 3gp ", ".3gp"}};
    const QStringList items = DubCommands::ContainerItems();
    ASSERT_EQ(items.size(), 9);
    EXPECT_EQ(items[DubCommands::DefaultContainer], "MKV");
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(items[i], QString::fromLatin1(table[i].item));
        EXPECT_EQ(DubCommands::FormatSwitch(i), QString::fromLatin1(table[i].sw));
        EXPECT_EQ(DubCommands::Extension(i), QString::fromLatin1(table[i].ext));
    }
}

TEST(DubCommandLines, Golden) {
    // -an drops the old sound and the picture is copied without encoding, so the intermediate file
    // brings no audio of its own to the join.
    EXPECT_EQ(DubCommands::VideoOnlyCommand("/v/in put.mp4", "/tmp/Vantri/dub-Ab3xYz.mkv").Text(),
              " -y -i \"/v/in put.mp4\" -an -c:v copy \"/tmp/Vantri/dub-Ab3xYz.mkv\"");
    EXPECT_EQ(DubCommands::JoinCommand("/a/new.mp3", "/tmp/t.mkv", 8, "/out/x.3gp").Text(),
              " -y -i \"/a/new.mp3\" -i \"/tmp/t.mkv\" -c:v copy -c:a copy -f 3gp \"/out/x.3gp\"");
    // Index 6 has an empty format switch, which leaves FFmpeg to pick the format from the .wmv
    // extension.
    EXPECT_EQ(DubCommands::JoinCommand("/a/new.mp3", "/tmp/t.mkv", 6, "/out/x.wmv").Text(),
              " -y -i \"/a/new.mp3\" -i \"/tmp/t.mkv\" -c:v copy -c:a copy \"/out/x.wmv\"");
}

namespace {
// Everything a tool job holds, as text, to compare two jobs.
QString Dump(const TToolJob &job) {
    QStringList d{job.Caption, job.SourceFileName, job.FilesToCheck.join("|"),
                  job.TempFiles.join("|")};
    // A field added to TToolStep must be added here as well, or two jobs that differ only in that
    // field would compare as equal. The separator between arguments makes a shifted argument
    // border show up as a difference.
    for (const TToolStep &s : job.Steps)
        d << s.Program << s.Arguments.Values().join("|") << s.Caption << QString::number(s.Kind)
          << QString::number(s.Duration) << s.Output << s.CheckFile
          << QString::number(s.CheckStreams.Video) + QString::number(s.CheckStreams.Audio) +
                 QString::number(s.CheckStreams.Frames);
    return d.join("\n");
}
} // namespace

// The jobs of the three tools: what each step is checked for, the same job for the
// same input, and names that a shell would read differently kept as one argument each.
TEST(ToolJobs, ChecksPurityAndAwkwardNames) {
    const QString odd = "/v/say \"hi\" $(touch x) `id`.mp4";
    GifCommands::TGifJobInput gif;
    gif.FFmpegPath = "/bin/ffmpeg";
    gif.ConvertPath = "/bin/convert";
    gif.Source = odd;
    gif.WorkFolder = "/tmp/w/";
    gif.Width = "320";
    gif.Height = "240";
    gif.Memory = "64";
    gif.Delay = "50";
    gif.Fps = "5";
    gif.StartMs = 500;
    gif.LengthMs = 1200;
    const TToolJob g = GifCommands::Job(gif);
    EXPECT_EQ(Dump(g), Dump(GifCommands::Job(gif)));
    ASSERT_EQ(g.StepCount(), 2);
    // Index 2 is the source, after -y and -i. Comparing the raw value shows that the quotes, the
    // $( ) and the backticks reach the program unchanged, without the quoting that Text adds.
    EXPECT_EQ(g.Steps[0].Arguments.At(2), odd);
    EXPECT_EQ(g.Steps[0].Duration, 2); // a part of a second counts as one
    // The GIF is built and checked inside the work folder.
    EXPECT_EQ(g.Steps[1].CheckFile, "/tmp/w/result.gif");
    EXPECT_TRUE(g.Steps[1].CheckStreams.Frames);
    EXPECT_FALSE(g.Steps[1].CheckStreams.Video);

    WatermarkCommands::TWatermarkJobInput mark;
    mark.FFmpegPath = "/bin/ffmpeg";
    mark.Video = odd;
    mark.Image = "/p/$(rm -rf ~).png";
    mark.Options.VideoCodec = vcMpeg4;
    mark.Options.VideoBitrate = "800";
    mark.Options.AudioCodec = acMp3;
    mark.Options.AudioBitrate = "128";
    mark.Options.Container = ctMKV;
    mark.Output = "/out/\"quoted\".mkv";
    mark.DurationSeconds = 7;
    // The result is checked for audio only when the source has some; otherwise a silent video
    // would fail for lacking a stream it never had.
    for (const bool audio : {false, true}) {
        mark.SourceHasAudio = audio;
        TToolJob w, again;
        ASSERT_TRUE(WatermarkCommands::Job(mark, &w));
        ASSERT_TRUE(WatermarkCommands::Job(mark, &again));
        EXPECT_EQ(Dump(w), Dump(again));
        ASSERT_EQ(w.StepCount(), 1);
        const TToolStep &step = w.Steps[0];
        EXPECT_TRUE(step.Arguments.Values().contains(odd));
        EXPECT_TRUE(step.Arguments.Values().contains(mark.Image));
        EXPECT_EQ(step.Arguments.Values().last(), mark.Output);
        EXPECT_EQ(step.CheckFile, mark.Output);
        EXPECT_EQ(step.Output, mark.Output);
        EXPECT_TRUE(step.CheckStreams.Video);
        EXPECT_EQ(step.CheckStreams.Audio, audio);
        EXPECT_EQ(step.Duration, 7);
    }

    const TToolJob d =
        DubCommands::Job("/bin/ffmpeg", odd, "/a/new's.mp3", "/tmp/dub-1.mkv", 4, "/out/\"x\".mkv");
    EXPECT_EQ(Dump(d), Dump(DubCommands::Job("/bin/ffmpeg", odd, "/a/new's.mp3", "/tmp/dub-1.mkv",
                                             4, "/out/\"x\".mkv")));
    ASSERT_EQ(d.StepCount(), 2);
    EXPECT_EQ(d.Steps[0].Arguments.At(2), odd);
    EXPECT_EQ(d.Steps[0].CheckFile, "/tmp/dub-1.mkv");
    EXPECT_TRUE(d.Steps[0].CheckStreams.Video);
    // The join step reads the new audio as its first input, so index 2 is the audio file here and
    // not the video.
    EXPECT_EQ(d.Steps[1].Arguments.At(2), "/a/new's.mp3");
    EXPECT_EQ(d.Steps[1].CheckFile, "/out/\"x\".mkv");
    // The first step is checked for its video, while the final file must hold both streams.
    EXPECT_TRUE(d.Steps[1].CheckStreams.Video && d.Steps[1].CheckStreams.Audio);
    // Only the intermediate file is listed as temporary; the output must not appear here.
    EXPECT_EQ(d.TempFiles, QStringList{"/tmp/dub-1.mkv"});
}
