// Odd picture sizes on the real tools: every video codec of both encoders on a
// 161x121 clip, the 16:9 MPEG-2 film of 720x405, and the sizes crop, scale, forced
// aspect and rotation produce. Each case must convert, and its picture must have the
// size the codec takes (odd sides cut down by one line where the codec needs it).
#include "realtools_fixture.h"

using namespace OptionLists;
using namespace realtools;

namespace {

using O = ConversionOptions;
using I = TFileInfoItem;

struct OddCase {
    Case run;
    int width; // the picture size the result must have
    int height;
    QString notice; // a text the main log's line must hold; empty: no line
};

Case::Setup with(int encoder, int video, int container, std::function<void(O &)> more = {}) {
    return [=](O &o, I &) {
        o.Encoder = encoder;
        o.VideoCodec = video;
        o.Container = container;
        o.AudioCodec = acNone;
        o.TwoPass = false;
        if (more)
            more(o);
    };
}

OddCase odd(std::string name, int encoder, int video, int container, const char *ext, int w, int h,
            QString notice = QString(), std::function<void(O &)> more = {},
            Clip clip = Clip::Odd161x121, int audio = 0) {
    return OddCase{Case{std::move(name), clip, with(encoder, video, container, std::move(more)),
                        QString::fromLatin1(ext), 1, audio, 1.2, QString(), false},
                   w, h, std::move(notice)};
}

QList<OddCase> OddCases() {
    const QString both = QStringLiteral("161x121 is encoded as 160x120");
    const QString width = QStringLiteral("161x121 is encoded as 160x121");
    QList<OddCase> c;
    // Every FFmpeg video codec on 161x121.
    c << odd("FF_Mpeg1", enFFmpeg, vcMpeg1, ctMPEG, ".mpeg", 161, 121);
    c << odd("FF_Mpeg2", enFFmpeg, vcMpeg2, ctMPEG, ".mpeg", 161, 121);
    c << odd("FF_Xvid", enFFmpeg, vcXvid, ctAVI, ".avi", 160, 120, both);
    c << odd("FF_Mpeg4", enFFmpeg, vcMpeg4, ctMP4, ".mp4", 161, 121);
    c << odd("FF_H264", enFFmpeg, vcH264, ctMP4, ".mp4", 160, 120, both);
    c << odd("FF_Flv", enFFmpeg, vcFLV, ctFLV, ".flv", 161, 121);
    c << odd("FF_Wmv", enFFmpeg, vcWMV, ctWMV, ".wmv", 160, 121, width);
    c << odd("FF_Vp8", enFFmpeg, vcVP8, ctWEBM, ".webm", 161, 121);
    c << odd("FF_Huffyuv", enFFmpeg, vcHuffyuv, ctAVI, ".avi", 160, 121, width);
    c << odd("FF_ProRes", enFFmpeg, vcProRes, ctMOV, ".mov", 160, 121, width);
    c << odd("FF_X265", enFFmpeg, vcX265, ctMP4, ".mp4", 160, 120, both);
    c << odd("FF_DirectCopy", enFFmpeg, vcDirectCopy, ctMKV, ".mkv", 161, 121);
    // Every MEncoder video codec on 161x121.
    c << odd("ME_Mpeg1", enMEncoder, vcMpeg1, ctMPEG, ".mpeg", 161, 121);
    c << odd("ME_Mpeg2", enMEncoder, vcMpeg2, ctMPEG, ".mpeg", 161, 121);
    c << odd("ME_Xvid", enMEncoder, vcXvid, ctAVI, ".avi", 160, 120, both);
    c << odd("ME_Mpeg4", enMEncoder, vcMpeg4, ctAVI, ".avi", 161, 121);
    c << odd("ME_H264", enMEncoder, vcH264, ctAVI, ".avi", 160, 120, both);
    c << odd("ME_Flv", enMEncoder, vcFLV, ctFLV, ".flv", 161, 121);
    c << odd("ME_Wmv", enMEncoder, vcWMV, ctAVI, ".avi", 160, 121, width);
    c << odd("ME_Vp8", enMEncoder, vcVP8, ctAVI, ".avi", 161, 121);
    c << odd("ME_Huffyuv", enMEncoder, vcHuffyuv, ctAVI, ".avi", 160, 121, width);
    c << odd("ME_DirectCopy", enMEncoder, vcDirectCopy, ctAVI, ".avi", 161, 121);
    // The film of the report, as it failed in both encoders, with its sound.
    c << odd(
        "FF_H264_720x405", enFFmpeg, vcH264, ctMP4, ".mp4", 720, 404,
        QStringLiteral("clip_odd_720x405.mpg: the picture size 720x405 is encoded as 720x404"),
        [](O &o) { o.AudioCodec = acMp3; }, Clip::Mpeg2Ps720x405, 1);
    c << odd(
        "ME_Xvid_720x405", enMEncoder, vcXvid, ctAVI, ".avi", 720, 404,
        QStringLiteral("720x405 is encoded as 720x404"), [](O &o) { o.AudioCodec = acMp3; },
        Clip::Mpeg2Ps720x405, 1);
    // Sizes the filters make.
    auto crop = [](O &o) {
        o.CropEnabled = true;
        o.CropWidth = "101";
        o.CropHeight = "81";
        o.CropX = "3";
        o.CropY = "5";
    };
    auto scale = [](O &o) {
        o.SizeIndex = -1;
        o.Width = "171";
        o.Height = "97";
    };
    auto aspect = [](O &o) {
        o.SizeIndex = -1;
        o.Width = "171";
        o.Height = "97";
        o.ForceAspect = true;
        o.AspectIndex = 2;
    };
    auto rotate = [](O &o) { o.RotateIndex = 2; }; // 90 degrees clockwise
    c << odd("FF_H264_Crop", enFFmpeg, vcH264, ctMP4, ".mp4", 100, 80,
             "101x81 is encoded as 100x80", crop);
    c << odd("ME_H264_Crop", enMEncoder, vcH264, ctAVI, ".avi", 100, 80,
             "101x81 is encoded as 100x80", crop);
    c << odd("FF_Xvid_Scale", enFFmpeg, vcXvid, ctAVI, ".avi", 170, 96,
             "171x97 is encoded as 170x96", scale);
    // MEncoder's scale filter rounds its size up to even numbers itself.
    c << odd("ME_Xvid_Scale", enMEncoder, vcXvid, ctAVI, ".avi", 172, 98,
             "171x97 is encoded as 172x98", scale);
    // Forced aspect: the height follows the width (171 * 121 / 161 = 128.5, kept even).
    c << odd("FF_H264_ForceAspect", enFFmpeg, vcH264, ctMP4, ".mp4", 170, 128,
             "171x128 is encoded as 170x128", aspect);
    c << odd("ME_H264_ForceAspect", enMEncoder, vcH264, ctAVI, ".avi", 172, 128, QString(), aspect);
    // A turned picture of 121x161 needs its width cut for WMV, not its height.
    c << odd("FF_Wmv_Rotate", enFFmpeg, vcWMV, ctWMV, ".wmv", 120, 161,
             "121x161 is encoded as 120x161", rotate);
    c << odd("ME_Wmv_Rotate", enMEncoder, vcWMV, ctAVI, ".avi", 120, 161,
             "121x161 is encoded as 120x161", rotate);
    c << odd("FF_H264_CropScaleRotateDeint", enFFmpeg, vcH264, ctMKV, ".mkv", 96, 170,
             "97x171 is encoded as 96x170", [=](O &o) {
                 crop(o);
                 scale(o);
                 rotate(o);
                 o.DeinterlaceEnabled = true;
             });
    c << odd("ME_H264_CropRotateDeint", enMEncoder, vcH264, ctAVI, ".avi", 80, 100,
             "81x101 is encoded as 80x100", [=](O &o) {
                 crop(o);
                 rotate(o);
                 o.DeinterlaceEnabled = true;
             });
    return c;
}

QList<Case> RunList() {
    QList<Case> runs;
    for (const OddCase &c : OddCases())
        runs << c.run;
    return runs;
}

// The picture size of a file's first video stream as FFmpeg reads it ("160x120").
std::string PictureSize(const QString &path) {
    const QString out =
        testutil::runTool(QStringLiteral("/usr/bin/ffprobe"),
                          {QStringLiteral("-v"), QStringLiteral("error"),
                           QStringLiteral("-select_streams"), QStringLiteral("v:0"),
                           QStringLiteral("-show_entries"), QStringLiteral("stream=width,height"),
                           QStringLiteral("-of"), QStringLiteral("csv=p=0"), path});
    // MPEG-2 streams add an empty field: "161,121,".
    const QStringList parts =
        out.trimmed().section(QLatin1Char('\n'), 0, 0).split(QLatin1Char(','));
    return parts.size() >= 2 ? (parts[0] + QLatin1Char('x') + parts[1]).toStdString()
                             : std::string();
}

class OddSizeRealTools : public ::testing::TestWithParam<OddCase> {
public:
    static void SetUpTestSuite() {
        s_dir = new QTemporaryDir;
        s_outcomes =
            new QMap<std::string, Outcome>(RunCases(SelectedCases(RunList()), s_dir->path(), 2));
    }
    static void TearDownTestSuite() {
        delete s_outcomes;
        delete s_dir;
    }
    static QTemporaryDir *s_dir;
    static QMap<std::string, Outcome> *s_outcomes;
};
QTemporaryDir *OddSizeRealTools::s_dir = nullptr;
QMap<std::string, Outcome> *OddSizeRealTools::s_outcomes = nullptr;

TEST_P(OddSizeRealTools, ConvertsToASizeTheCodecTakes) {
    const OddCase &c = GetParam();
    const Outcome out = s_outcomes->value(c.run.name);
    CheckOutcome(c.run, out);
    ASSERT_EQ(out.filesToCheck.size(), 1);
    EXPECT_EQ(PictureSize(out.filesToCheck.first()),
              std::to_string(c.width) + "x" + std::to_string(c.height))
        << out.report.toStdString();
    if (c.notice.isEmpty())
        EXPECT_TRUE(out.notice.isEmpty()) << out.notice.toStdString();
    else
        EXPECT_TRUE(out.notice.contains(c.notice)) << out.notice.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Table, OddSizeRealTools, ::testing::ValuesIn(OddCases()),
                         [](const auto &info) { return info.param.run.name; });

} // namespace
