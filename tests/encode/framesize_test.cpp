// The picture size each encoder's command makes, and the cut to a size the codec
// takes: which cases get one, in which form, and the main log's line.
#include "builder_fixture.h"

#include "encode/encodejobs.h"
#include "encode/ffmpegcommandline.h"
#include "encode/framesize.h"
#include "encode/mencodercommandline.h"
#include "encode/optionlists.h"

#include <gtest/gtest.h>

using namespace OptionLists;

namespace {

// Runs one table of sources and options through the frame fit of both encoders and compares the
// asked size, the encoded size and the filter text. The later tests follow the same result
// outward: the multiples each codec needs, the sentence for the log, the place of the cut in the
// full command lines, and the notice that comes with the jobs. Each row holds separate
// expectations for FFmpeg and MEncoder, because the two differ on scaling, on crops larger than
// the picture and on forced aspect. A size of -1 stands for one that is not known beforehand.
const QString kEven = QStringLiteral("crop=trunc(iw/2)*2:trunc(ih/2)*2");
// exact=1 stops the crop filter from rounding to the chroma subsampling. Without it an odd height
// such as 121 would become 120 in a 4:2:0 picture, although only the width has to be even.
const QString kEvenWidth = QStringLiteral("crop=trunc(iw/2)*2:ih:exact=1");

struct FitCase {
    const char *name;
    int codec;
    int sourceW, sourceH;
    // Changes the base options for this row. It may be empty, so it has to be tested before the
    // call: calling an empty std::function throws.
    std::function<void(ConversionOptions &)> setup;
    // FFmpeg: asked size, encoded size, filter.
    int w, h, encW, encH;
    // Empty when the asked size already suits the codec.
    QString filter;
    // MEncoder: asked size, encoded size, option.
    int mw, mh, mencW, mencH;
    // A whole option with its leading blank, where FFmpeg's field is the bare filter. It can be
    // empty although the encoded size differs from the asked one, as in OddScale, where the scale
    // filter does the rounding.
    QString moption;
};

// SizeIndex 0 keeps the source size, so a row without setup asks for exactly sourceW x sourceH.
ConversionOptions base(int codec) {
    ConversionOptions o;
    o.VideoCodec = codec;
    o.SizeIndex = 0;
    return o;
}

void crop(ConversionOptions &o, const char *w, const char *h) {
    o.CropEnabled = true;
    o.CropWidth = w;
    o.CropHeight = h;
    o.CropX = "0";
    o.CropY = "0";
}

// SizeIndex -1 makes the Width and Height texts count. With force set, the height is worked out
// from the width instead, so the "1" passed by ForcedAspectOddWidth has no effect on the result.
void size(ConversionOptions &o, const char *w, const char *h, bool force = false) {
    o.SizeIndex = -1;
    o.Width = w;
    o.Height = h;
    o.ForceAspect = force;
}

// The fields run in the order of FitCase: FFmpeg's four numbers and filter, then MEncoder's. In
// FilmOf720x405 the height 405 is halved to 202 and doubled to 404; FFmpeg gets this as an
// expression and MEncoder as finished numbers. The cut follows the rotation: in
// RotationTurnsTheOddSide 162x121 becomes 121x162, and only then is the width cut to 120.
const FitCase kCases[] = {
    {"EvenSourceNothingToDo", vcH264, 720, 576, {}, 720, 576, 720, 576, "", 720, 576, 720, 576, ""},
    {"FilmOf720x405",
     vcH264,
     720,
     405,
     {},
     720,
     405,
     720,
     404,
     kEven,
     720,
     405,
     720,
     404,
     " -vf-add crop=720:404"},
    {"AnySizeCodecKeepsOddSize",
     vcMpeg4,
     161,
     121,
     {},
     161,
     121,
     161,
     121,
     "",
     161,
     121,
     161,
     121,
     ""},
    {"WidthOnlyCodec",
     vcWMV,
     161,
     121,
     {},
     161,
     121,
     160,
     121,
     kEvenWidth,
     161,
     121,
     160,
     121,
     " -vf-add crop=160:121"},
    {"DirectCopyIsLeftAlone",
     vcDirectCopy,
     161,
     121,
     {},
     161,
     121,
     161,
     121,
     "",
     161,
     121,
     161,
     121,
     ""},
    {"OddCropOfEvenSource", vcXvid, 320, 240, [](ConversionOptions &o) { crop(o, "101", "81"); },
     101, 81, 100, 80, kEven, 101, 81, 100, 80, " -vf-add crop=100:80"},
    // MEncoder takes a crop larger than the picture as the whole picture.
    {"CropLargerThanPicture", vcXvid, 161, 121, [](ConversionOptions &o) { crop(o, "400", "80"); },
     400, 80, 400, 80, "", 161, 80, 160, 80, " -vf-add crop=160:80"},
    // MEncoder's scale filter rounds up to even sides by itself.
    {"OddScale", vcH264, 320, 240, [](ConversionOptions &o) { size(o, "171", "97"); }, 171, 97, 170,
     96, kEven, 171, 97, 172, 98, ""},
    // Forced aspect: FFmpeg keeps the height even (171 * 240 / 320 = 128.25 -> 128);
    // MEncoder's height follows the display aspect, unknown here but made even.
    {"ForcedAspectOddWidth", vcH264, 320, 240,
     [](ConversionOptions &o) { size(o, "171", "1", true); }, 171, 128, 170, 128, kEven, 171, -1,
     172, -1, ""},
    {"RotationTurnsTheOddSide", vcWMV, 162, 121, [](ConversionOptions &o) { o.RotateIndex = 2; },
     121, 162, 120, 162, kEvenWidth, 121, 162, 120, 162, " -vf-add crop=120:162"},
    // Rotations 4..7 turn only an upright picture.
    {"LandscapeNotTurned", vcWMV, 162, 121, [](ConversionOptions &o) { o.RotateIndex = 6; }, 162,
     121, 162, 121, "", 162, 121, 162, 121, ""},
    {"PortraitTurned", vcWMV, 121, 162, [](ConversionOptions &o) { o.RotateIndex = 6; }, 162, 121,
     162, 121, "", 162, 121, 162, 121, ""},
    // Without a probed size the cut is made by the tools' own arithmetic.
    {"UnknownSource", vcH264, 0, 0, {}, -1, -1, -1, -1, kEven, -1, -1, -1, -1, " -vf-add scale"},
    {"UnknownSourceEvenScale", vcH264, 0, 0, [](ConversionOptions &o) { size(o, "640", "360"); },
     640, 360, 640, 360, "", 640, 360, 640, 360, ""},
};

class FrameFitTable : public ::testing::TestWithParam<FitCase> {};

TEST_P(FrameFitTable, BothEncoders) {
    const FitCase &c = GetParam();
    ConversionOptions o = base(c.codec);
    // Rows with {} run on the base options alone.
    if (c.setup)
        c.setup(o);
    const TFrameFit f = FitFFmpegFrame(o, c.sourceW, c.sourceH);
    EXPECT_EQ(f.Width, c.w);
    EXPECT_EQ(f.Height, c.h);
    EXPECT_EQ(f.EncodedWidth, c.encW);
    EXPECT_EQ(f.EncodedHeight, c.encH);
    EXPECT_EQ(f.Filter, c.filter);
    // The same options and source go to the second encoder. In OddScale FFmpeg cuts 171x97 down to
    // 170x96, while MEncoder ends at 172x98.
    const TFrameFit m = FitMencoderFrame(o, c.sourceW, c.sourceH);
    EXPECT_EQ(m.Width, c.mw);
    EXPECT_EQ(m.Height, c.mh);
    EXPECT_EQ(m.EncodedWidth, c.mencW);
    EXPECT_EQ(m.EncodedHeight, c.mencH);
    EXPECT_EQ(m.Filter, c.moption);
}

// The row name becomes part of the test name, so a new row needs a unique name made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, FrameFitTable, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(FrameFit, CodecMultiples) {
    const int bothEven[] = {vcXvid, vcH264, vcX265};
    const int widthEven[] = {vcWMV, vcHuffyuv, vcProRes};
    // Direct copy and no video belong here as well: no picture is encoded, so no side has to be
    // even.
    const int any[] = {vcMpeg1, vcMpeg2, vcMpeg4, vcFLV, vcVP8, vcDirectCopy, vcNone};
    for (int c : bothEven)
        EXPECT_TRUE(CodecFrameMultiple(c).Width == 2 && CodecFrameMultiple(c).Height == 2) << c;
    for (int c : widthEven)
        EXPECT_TRUE(CodecFrameMultiple(c).Width == 2 && CodecFrameMultiple(c).Height == 1) << c;
    for (int c : any)
        EXPECT_TRUE(CodecFrameMultiple(c).Any()) << c;
}

TEST(FrameFit, Notice) {
    TFrameFit fit;
    fit.Width = 720;
    fit.Height = 405;
    fit.EncodedWidth = 720;
    fit.EncodedHeight = 404;
    // The end of the sentence follows the multiples of the codec: H264 needs both sides even,
    // while WMV below names the width alone.
    EXPECT_EQ(FrameFitNotice("film.mpg", fit, vcH264),
              "film.mpg: the picture size 720x405 is encoded as 720x404, because H264 needs an "
              "even width and height.");
    // The height now equals the encoded height of 404, so the width is the one side that differs.
    fit.Height = 404;
    fit.Width = 721;
    fit.EncodedWidth = 720;
    EXPECT_EQ(FrameFitNotice("a.avi", fit, vcWMV),
              "a.avi: the picture size 721x404 is encoded as 720x404, because WMV needs an even "
              "width.");
    // Nothing changes, or nothing is known: no line.
    fit.Width = 720;
    EXPECT_TRUE(FrameFitNotice("a.avi", fit, vcWMV).isEmpty());
    EXPECT_TRUE(FrameFitNotice("a.avi", TFrameFit(), vcH264).isEmpty());
}

// The cut stands last in each command's filters, after rotation and deinterlacing.
TEST(FrameFit, PlaceInTheCommands) {
    BuilderFixture f;
    f.item.VideoWidth = 720;
    f.item.VideoHeight = 405;
    f.o.SizeIndex = 0;
    f.o.VideoCodec = vcH264;
    f.o.Container = ctMKV;
    // This turns 720x405 into 405x720, so the odd side is the width by the time the cut is made.
    // MEncoder's numbers below show it as 404:720; FFmpeg's expression reads the same either way.
    f.o.RotateIndex = 1;
    f.o.DeinterlaceEnabled = true;
    {
        // The creator gets a scope of its own, so it is gone before the options change for the
        // other encoder.
        TFFMpegCommandLineCreator c(f.item, 0, f.o, f.env);
        EXPECT_TRUE(c.FMpegCommandLine().SinglePassCMD.Text().contains(
            " -vf transpose=0,yadif,crop=trunc(iw/2)*2:trunc(ih/2)*2 "));
    }
    f.o.Encoder = enMEncoder;
    f.o.VideoCodec = vcXvid;
    f.o.Container = ctAVI;
    {
        TMencoderCommandLineCreator c(f.item, 0, f.o, f.env);
        EXPECT_TRUE(c.CommandLines().SinglePassCMD.Text().contains(
            " -vf-add rotate=0 -vf-add yadif=0, -vf-add crop=404:720 -ovc xvid "));
    }
}

// The assembly hands the line for the main log to the run, once per item.
TEST(FrameFit, AssemblyGivesTheNotice) {
    BuilderFixture f;
    f.item.FilePath = QStringLiteral("/media/src/film.mpg");
    f.item.VideoWidth = 720;
    f.item.VideoHeight = 405;
    f.o.SizeIndex = 0;
    f.o.VideoCodec = vcH264;
    f.o.Container = ctMP4;
    TItemEncodeJobs jobs = CreateEncodeJobs({f.item}, 0, f.o, enFFmpeg, true, f.env);
    ASSERT_EQ(jobs.Jobs.size(), 1);
    // Two passes make two steps, yet the notice is a single line of the item's result and is not
    // repeated for each step.
    EXPECT_EQ(jobs.Jobs[0].StepCount(), 2);
    EXPECT_EQ(jobs.Notice, "film.mpg: the picture size 720x405 is encoded as 720x404, because "
                           "H264 needs an even width and height.");
    // 720x406 is even on both sides, so nothing is cut and no line is due.
    f.item.VideoHeight = 406;
    jobs = CreateEncodeJobs({f.item}, 0, f.o, enMEncoder, false, f.env);
    EXPECT_TRUE(jobs.Notice.isEmpty());
    // No video: no line.
    f.item.VideoHeight = 405;
    // The item keeps a video ID for each tool, so both are cleared. The height is odd again, which
    // leaves the missing video as the reason for the empty notice.
    f.item.FFMmpegVideoID = -1;
    f.item.MEncoderVideoID = -1;
    jobs = CreateEncodeJobs({f.item}, 0, f.o, enFFmpeg, false, f.env);
    EXPECT_TRUE(jobs.Notice.isEmpty());
}

} // namespace
