// Watermark with the real FFmpeg: a solid red mark on a solid blue video, found
// again by sampling the output's pixels.
#include "encode/optionlists.h"
#include "toolfixture.h"
#include "tools/watermark.h"
#include "tools/watermarkcommands.h"

#include <QRect>
#include <QSignalSpy>

using namespace testutil;
using namespace OptionLists;

namespace {

// One second of pure blue, so that a red pixel in the result can only come from the mark. It has a
// sound track because the options chosen below encode audio as well.
QString BlueVideo() {
    return makeMedia(QStringLiteral("wm_blue.mp4"),
                     {"-f", "lavfi", "-i", "color=c=blue:size=160x120:rate=10:duration=1", "-f",
                      "lavfi", "-i", "sine=frequency=440:duration=1", "-c:v", "libx264", "-preset",
                      "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest"});
}

// A single 20x20 picture; the positions expected in the tests are worked out from this size.
QString RedMark() {
    return makeMedia(QStringLiteral("wm_red.png"),
                     {"-f", "lavfi", "-i", "color=c=red:size=20x20", "-frames:v", "1"});
}

// What the main window would have chosen. Tests take a copy and change single fields before
// handing it to Env.
ConversionOptions Choices(const QString &outputFolder) {
    ConversionOptions o;
    o.VideoCodec = vcMpeg4;
    o.VideoBitrate = "4000";
    o.AudioCodec = acMp3;
    o.AudioBitrate = "64";
    // The container decides the file's ending: "marked.mp4" comes out as marked.avi.
    o.Container = ctAVI;
    // With this the picture keeps the source's size, which is why most tests read the result at
    // 160x120.
    o.SizeIndex = 0;
    o.SampleRateIndex = 7;
    o.ChannelsIndex = 3;
    o.FpsIndex = 0;
    o.AspectIndex = 0;
    o.OutputFolder = outputFolder;
    return o;
}

// The box of clearly red pixels in the first frame of a video.
struct Frame {
    // Both stay 0 until FirstFrame has found a picture of the expected size, so a test has to
    // check the width before it trusts the pixels.
    int width = 0, height = 0;
    QByteArray rgb;
    // Joins one-pixel rectangles, starting from a null one that adds nothing. No red at all gives
    // a null box, and a single stray red pixel would widen it.
    QRect RedBox() const {
        QRect box;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // Three bytes per pixel and no padding between rows: at a width of 160, pixel (33,
                // 77) starts at 3 x (77 x 160 + 33) = 37059. Unsigned bytes are needed, since 255
                // in a signed char reads as -1.
                const auto *p =
                    reinterpret_cast<const uchar *>(rgb.constData()) + 3 * (y * width + x);
                // Pure red is 255, 0, 0. The limits leave room for what lossy coding changes and
                // still keep out blue and the mixed colours at the mark's edge.
                if (p[0] > 170 && p[1] < 90 && p[2] < 90)
                    box |= QRect(x, y, 1, 1);
            }
        return box;
    }
    // The point must lie inside the picture, as the bytes are read without a check.
    bool BlueAt(int x, int y) const {
        const auto *p = reinterpret_cast<const uchar *>(rgb.constData()) + 3 * (y * width + x);
        return p[2] > 170 && p[0] < 90 && p[1] < 90;
    }
};

Frame FirstFrame(const QString &video, int width, int height, const QString &scratch) {
    // Every call uses this one name and -y overwrites it, so the frame is read into memory before
    // the next call.
    const QString raw = scratch + "/frame.rgb";
    int code = 0;
    runTool("/usr/bin/ffmpeg",
            {"-y", "-v", "error", "-i", video, "-frames:v", "1", "-f", "rawvideo", "-pix_fmt",
             "rgb24", raw},
            &code);
    Frame f;
    QFile file(raw);
    // On failure the frame is returned with width 0, which the callers' width checks turn into a
    // test failure.
    if (code != 0 || !file.open(QIODevice::ReadOnly))
        return f;
    f.rgb = file.readAll();
    // Raw video has no header, so the number of bytes is the only sign of the size: 160 x 120 x 3
    // = 57600. Any other count leaves the width at 0.
    if (f.rgb.size() == width * height * 3) {
        f.width = width;
        f.height = height;
    }
    return f;
}

class WatermarkTest : public ToolFixture {
protected:
    QString Out() const { return Path("out"); }

    // False means that the start was refused or that the run failed; the tests tell these apart by
    // their messages.
    bool RunToEnd(TWatermarkTool &tool, const TWatermarkRequest &r) {
        QSignalSpy spy(&tool, &TWatermarkTool::finished);
        if (!tool.Start(r))
            return false;
        EXPECT_TRUE(spy.wait(120000));
        return spy.value(0).value(0).toBool();
    }

    // X and Y are filled in for every position, but only the last one, index 9, puts the mark
    // there. In the other positions they must have no effect.
    TWatermarkRequest Request(int position) const {
        TWatermarkRequest r;
        r.Video = BlueVideo();
        r.Image = RedMark();
        r.OutputName = "marked.mp4";
        r.Position = position;
        r.X = "33";
        r.Y = "77";
        return r;
    }
};

} // namespace

TEST_F(WatermarkTest, EveryPositionPutsTheMarkWhereItBelongs) {
    // Top-left corner of the 20x20 mark on the 160x120 picture, per position.
    const QPoint expected[] = {{0, 0},    {70, 0},  {140, 0},  {0, 50},    {70, 50},
                               {140, 50}, {0, 100}, {70, 100}, {140, 100}, {33, 77}};
    // The index chooses both the position's name and its expected corner. A mark of 20 on 160x120
    // ends at 160 - 20 = 140 and 120 - 20 = 100, and half of that, 70 and 50, is the middle.
    for (int position = 0; position < 10; ++position) {
        SCOPED_TRACE(WatermarkCommands::PositionItems()[position].toStdString());
        TWatermarkTool tool(Env(Choices(Out())));
        ASSERT_TRUE(RunToEnd(tool, Request(position)));
        const Frame frame = FirstFrame(tool.OutputFile(), 160, 120, scratch.path());
        ASSERT_EQ(frame.width, 160);
        const QRect box = frame.RedBox();
        // QRect counts the last pixel as inside, so a mark at 140 has its right edge at 159. The
        // box found in the frame is built the same way, so the edges compare directly.
        const QRect want(expected[position], QSize(20, 20));
        // Two pixels of slack, because yuv420p stores colour at half the resolution and the mark's
        // edges blend into the blue.
        EXPECT_LE(qAbs(box.left() - want.left()), 2) << box.left();
        EXPECT_LE(qAbs(box.top() - want.top()), 2) << box.top();
        EXPECT_LE(qAbs(box.right() - want.right()), 2) << box.right();
        EXPECT_LE(qAbs(box.bottom() - want.bottom()), 2) << box.bottom();
        // Away from the mark the video is untouched blue.
        const QPoint away = want.center().x() < 80 ? QPoint(150, 60) : QPoint(10, 60);
        // The mark is widened by 3 pixels for its blurred edge. For the ten positions above the
        // sampled point is well clear of it, so blue is checked each time.
        if (!want.adjusted(-3, -3, 3, 3).contains(away))
            EXPECT_TRUE(frame.BlueAt(away.x(), away.y()));
    }
    // One message for each of the ten runs.
    EXPECT_EQ(Messages(TMsgKind::Information).size(), 10);
    EXPECT_EQ(Messages(TMsgKind::Information).first(), "Info: Finished adding watermark.");
    // Each run took a new name beside the earlier ones.
    EXPECT_TRUE(QFileInfo::exists(Out() + "/marked.avi"));
    // The first run takes the plain name, so the tenth ends at _9, and no run overwrites an
    // earlier result.
    EXPECT_TRUE(QFileInfo::exists(Out() + "/marked_9.avi"));
    EXPECT_TRUE(Services::logs().OtherLog.contains("Watermark"));
}

TEST_F(WatermarkTest, TheMainWindowSizeScalesTheVideoUnderTheMark) {
    ConversionOptions o = Choices(Out());
    // With this choice Width and Height are used.
    o.SizeIndex = 3;
    o.Width = "320";
    o.Height = "240";
    TWatermarkTool tool(Env(o));
    // Position 8 is the bottom right corner, so the mark should start at 320 - 20 = 300 and 240 -
    // 20 = 220. Had it been laid on before the scaling, it would be 40x40 and start at 280, 200.
    ASSERT_TRUE(RunToEnd(tool, Request(8)));
    const Frame frame = FirstFrame(tool.OutputFile(), 320, 240, scratch.path());
    ASSERT_EQ(frame.width, 320);
    const QRect box = frame.RedBox();
    EXPECT_LE(qAbs(box.left() - 300), 2);
    EXPECT_LE(qAbs(box.top() - 220), 2);
    EXPECT_LE(qAbs(box.width() - 20), 3); // the mark keeps its own size
}

// An odd-sized video marked with codecs that need even sides (x264, Xvid) or an even
// width (WMV2): the result is cut to such a size, the mark still in its corner.
TEST_F(WatermarkTest, OddSizedVideoIsCutToASizeTheCodecTakes) {
    // FFmpeg's colour source rounds its own size to even sides: scale it to odd ones.
    const QString odd =
        makeMedia(QStringLiteral("wm_blue_161x121_scaled.mkv"),
                  {"-f", "lavfi", "-i", "color=c=blue:size=160x120:rate=10:duration=1", "-f",
                   "lavfi", "-i", "sine=frequency=440:duration=1", "-vf", "scale=161:121", "-c:v",
                   "mpeg4", "-q:v", "2", "-pix_fmt", "yuv420p", "-c:a", "mp2", "-shortest"});
    // The size each codec leaves of 161x121: x264 and Xvid lose a column and a row, WMV2 only the
    // column.
    const struct {
        int codec;
        int container;
        const char *name;
        int width;
        int height;
    } cases[] = {{vcH264, ctMP4, "h264.mp4", 160, 120},
                 {vcXvid, ctAVI, "xvid.avi", 160, 120},
                 {vcWMV, ctWMV, "wmv.wmv", 160, 121}};
    for (const auto &c : cases) {
        ConversionOptions o = Choices(Out());
        o.VideoCodec = c.codec;
        o.Container = c.container;
        TWatermarkTool tool(Env(o));
        TWatermarkRequest r = Request(8);
        r.Video = odd;
        r.OutputName = c.name;
        ASSERT_TRUE(RunToEnd(tool, r)) << c.name;
        // The expected size is passed in, so a result that was not cut, or cut differently, comes
        // back with width 0 and fails the next check.
        const Frame frame = FirstFrame(tool.OutputFile(), c.width, c.height, scratch.path());
        ASSERT_EQ(frame.width, c.width) << c.name << ": not " << c.width << "x" << c.height;
        const QRect box = frame.RedBox();
        // The last column of a picture 160 wide is 159. Measured from the cut size, the mark has
        // to touch the new edge.
        EXPECT_LE(qAbs(box.right() - (c.width - 1)), 2) << c.name;
        EXPECT_LE(qAbs(box.bottom() - (c.height - 1)), 2) << c.name;
    }
}

TEST_F(WatermarkTest, ChecksComeInOrderAndStopTheStart) {
    WriteFile(Path("plain file"), "x");
    // Each row may spoil the request, the main window's options or both. The caption is checked
    // too, because a missing encoder is a warning and the rest are errors.
    const struct {
        const char *what;
        std::function<void(TWatermarkRequest &, ConversionOptions &)> change;
        const char *caption;
        const char *message;
    } cases[] = {
        {"missing video", [this](auto &r, auto &) { r.Video = Path("none.mp4"); }, "Error",
         "Cannot find the video file."},
        {"missing video and image",
         [this](auto &r, auto &) {
             // Both files are missing here, and only the video is reported: the checks run in
             // order and the first that fails ends them.
             r.Video = Path("none.mp4");
             r.Image = Path("none.png");
         },
         "Error", "Cannot find the video file."},
        {"missing image", [this](auto &r, auto &) { r.Image = Path("none.png"); }, "Error",
         "Cannot find the image file."},
        {"no output name", [](auto &r, auto &) { r.OutputName = "  "; }, "Error",
         "Enter a valid output name."},
        {"x265", [](auto &, auto &o) { o.VideoCodec = vcX265; }, "Warning",
         "Select an video encoder."},
        {"direct copy", [](auto &, auto &o) { o.VideoCodec = vcDirectCopy; }, "Warning",
         "Select an video encoder."},
        {"no video", [](auto &, auto &o) { o.VideoCodec = vcNone; }, "Warning",
         "Select an video encoder."},
        {"no audio", [](auto &, auto &o) { o.AudioCodec = acNone; }, "Warning",
         "Select an audio encoder."},
        {"custom position not a number",
         [](auto &r, auto &) {
             r.Position = WatermarkCommands::CustomPosition;
             // Starts with a number but goes on with option text. The whole field has to be a
             // number, so none of it can reach FFmpeg's command line.
             r.X = "10 -i /etc/passwd";
         },
         "Error", "Enter whole numbers for X and Y."},
        {"output folder under a file",
         [this](auto &, auto &o) { o.OutputFolder = Path("plain file") + "/out"; }, "Error",
         "Cannot create the output folder:"},
    };
    for (const auto &c : cases) {
        services.ui.messages.clear();
        TWatermarkRequest r = Request(0);
        ConversionOptions o = Choices(Out());
        // Before the tool is built, because Env keeps its own copy of the options and a later
        // change would not be seen.
        c.change(r, o);
        TWatermarkTool tool(Env(o));
        EXPECT_FALSE(tool.Start(r)) << c.what;
        EXPECT_FALSE(tool.IsRunning()) << c.what;
        ASSERT_EQ(services.ui.messages.size(), 1) << c.what;
        EXPECT_EQ(services.ui.messages[0].caption, QString::fromLatin1(c.caption)) << c.what;
        // Only the beginning is compared, since the message about the output folder goes on after
        // the colon.
        EXPECT_TRUE(services.ui.messages[0].text.startsWith(QString::fromLatin1(c.message)))
            << c.what << ": " << services.ui.messages[0].text.toStdString();
    }
    // No refused request may leave a file behind, whichever check stopped it.
    EXPECT_TRUE(FilesUnder(Out()).isEmpty());
}

TEST_F(WatermarkTest, AnUnreadablePictureFailsWithFFmpegsWordsAndLeavesNothing) {
    // The name says PNG and the content does not. The file exists, so the start accepts it and
    // FFmpeg is the one to complain.
    WriteFile(Path("logo.png"), "not a picture at all");
    TWatermarkTool tool(Env(Choices(Out())));
    TWatermarkRequest r = Request(0);
    r.Image = Path("logo.png");
    EXPECT_FALSE(RunToEnd(tool, r));
    EXPECT_TRUE(Messages(TMsgKind::Information).isEmpty());
    const QStringList errors = Messages(TMsgKind::Error);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("Error: Adding watermark failed.")) << errors[0].toStdString();
    EXPECT_TRUE(errors[0].contains("exit code")) << errors[0].toStdString();
    // FFmpeg's own explanation has to be in the message beside the exit code, since the code alone
    // does not tell which input was bad.
    EXPECT_TRUE(errors[0].contains("Invalid PNG signature")) << errors[0].toStdString();
    EXPECT_TRUE(FilesUnder(Out()).isEmpty()) << FilesUnder(Out()).join(",").toStdString();
}

TEST_F(WatermarkTest, ASourceThatIsNotAVideoFails) {
    WriteFile(Path("fake.mp4"), "plain text");
    TWatermarkTool tool(Env(Choices(Out())));
    TWatermarkRequest r = Request(4);
    // The same for the video: an existing file passes the check at the start and fails in FFmpeg.
    r.Video = Path("fake.mp4");
    EXPECT_FALSE(RunToEnd(tool, r));
    EXPECT_EQ(Messages(TMsgKind::Error).size(), 1);
    EXPECT_TRUE(FilesUnder(Out()).isEmpty());
}

TEST_F(WatermarkTest, UnusualNamesWork) {
    const QString folder = Path("-in 'a' ü");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::copy(BlueVideo(), folder + "/-clip 'x' ñ.mp4"));
    ASSERT_TRUE(QFile::copy(RedMark(), folder + "/-mark ß.png"));
    TWatermarkRequest r = Request(2);
    r.Video = folder + "/-clip 'x' ñ.mp4";
    r.Image = folder + "/-mark ß.png";
    r.OutputName = "-out 'é' name.mp4";
    // This output folder does not exist yet; the run has to create it.
    TWatermarkTool tool(Env(Choices(folder + "/-output ü")));
    ASSERT_TRUE(RunToEnd(tool, r));
    // The ending asked for is replaced by that of the container, while the rest of the name is
    // kept as typed.
    EXPECT_EQ(tool.OutputFile(), folder + "/-output ü/-out 'é' name.avi");
    EXPECT_GT(QFileInfo(tool.OutputFile()).size(), 0);
    // Double quotes and shell text in every name: given to FFmpeg as they are.
    services.ui.messages.clear();
    // A shell reading this path would run the touch, and the last two checks look for the file it
    // would make.
    const QString odd = Path("say \"hi\" $(touch pwned)");
    ASSERT_TRUE(QDir().mkpath(odd));
    ASSERT_TRUE(QFile::copy(RedMark(), odd + "/a\"b $(id).png"));
    ASSERT_TRUE(QFile::copy(BlueVideo(), odd + "/clip \"`id`\".mp4"));
    r.Image = odd + "/a\"b $(id).png";
    r.Video = odd + "/clip \"`id`\".mp4";
    // A name without an ending gets the container's, as the path expected below shows.
    r.OutputName = "out \"$(id)\"";
    TWatermarkTool quoted(Env(Choices(odd + "/out \"x\"")));
    ASSERT_TRUE(RunToEnd(quoted, r)) << Messages(TMsgKind::Error).join("\n").toStdString();
    EXPECT_EQ(quoted.OutputFile(), odd + "/out \"x\"/out \"$(id)\".avi");
    EXPECT_GT(QFileInfo(quoted.OutputFile()).size(), 0);
    EXPECT_FALSE(QFileInfo::exists(Path("pwned")));
    EXPECT_FALSE(QFileInfo::exists(QDir::currentPath() + "/pwned"));
}

TEST_F(WatermarkTest, ReadsTheLengthInWholeSeconds) {
    // The length is a text in whole seconds, "1" for the one second clip; a file that cannot be
    // read gives "0".
    EXPECT_EQ(TWatermarkTool::ReadDurationText(BlueVideo()), "1");
    EXPECT_EQ(TWatermarkTool::ReadDurationText(Path("missing.mp4")), "0");
}

// The result must hold the video, and the sound when the source has some: extra FFmpeg
// arguments of the main window that drop the sound make FFmpeg exit 0 with less than
// was asked for, and that run fails. A silent source makes a silent result that counts.
TEST_F(WatermarkTest, TheResultHoldsTheStreamsItWasMadeFor) {
    // Made without any sound source, so the file has no audio stream at all.
    const QString silent = makeMedia(
        QStringLiteral("wm_blue_silent_720x405.mp4"),
        {"-f", "lavfi", "-i", "color=c=blue:size=720x405:rate=10:duration=1", "-c:v", "mpeg4"});
    // The same options serve both rows. What differs is whether the source had sound that the
    // result then lacks.
    const struct {
        const char *name;
        QString video;
        QString extra;
        bool done;
        const char *lacks;
    } cases[] = {
        {"sound dropped", BlueVideo(), "-an", false, "holds no audio."},
        {"silent source", silent, "", true, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        services.ui.messages.clear();
        ConversionOptions o = Choices(Out());
        o.FFmpegExtraArgs = c.extra;
        TWatermarkTool tool(Env(o));
        TWatermarkRequest r = Request(0);
        r.Video = c.video;
        EXPECT_EQ(RunToEnd(tool, r), c.done);
        // FFmpeg exits 0 in both rows, so only the look at the result's streams tells them apart.
        EXPECT_EQ(ExitCodes(tool.Slot()), QList<int>{0});
        if (c.done) {
            EXPECT_EQ(Messages(TMsgKind::Information),
                      QStringList{"Info: Finished adding watermark."});
            EXPECT_EQ(probe(tool.OutputFile()).videoStreams, 1);
            // Removed so that a row after this one finds the output folder empty and its check for
            // leftovers counts its own files alone.
            QFile::remove(tool.OutputFile());
            continue;
        }
        const QStringList errors = Messages(TMsgKind::Error);
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors[0].startsWith("Error: Adding watermark failed.\nWatermark: ffmpeg "
                                         "ended without an error, but the result "))
            << errors[0].toStdString();
        EXPECT_TRUE(errors[0].contains(c.lacks)) << errors[0].toStdString();
        // The file without sound was complete as far as FFmpeg knew, yet it is removed like any
        // other failed result.
        EXPECT_TRUE(FilesUnder(Out()).isEmpty()) << FilesUnder(Out()).join(",").toStdString();
    }
}
