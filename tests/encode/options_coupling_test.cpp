// Codec choice coupling, the size list and the size edits.
#include "encode/optioncoupling.h"
#include "testutil.h"

#include <gtest/gtest.h>

using namespace OptionLists;
using namespace OptionCoupling;

TEST(Coupling, VideoCodecSetsContainerAndEncoder) {
    // Each row names a video codec and the container and encoder that choosing it must set, so a
    // new coupling is covered by adding a row.
    struct Row {
        int codec, container, encoder;
    };
    const Row rows[] = {
        {vcMpeg1, ctMPEG, enMEncoder}, {vcMpeg2, ctMPEG, enMEncoder}, {vcXvid, ctAVI, enMEncoder},
        {vcMpeg4, ctMP4, enFFmpeg},    {vcH264, ctMP4, enFFmpeg},     {vcX265, ctMP4, enFFmpeg},
        {vcFLV, ctFLV, enFFmpeg},      {vcWMV, ctWMV, enFFmpeg},      {vcVP8, ctWEBM, enFFmpeg},
        {vcHuffyuv, ctAVI, enFFmpeg},  {vcProRes, ctMOV, enFFmpeg},
    };
    for (const Row &r : rows) {
        ConversionOptions o;
        // The start values are wrong on purpose: ct3GP is no row's container, and the encoder is
        // the opposite of the expected one. For vcH264 the fields go from ct3GP and enMEncoder to
        // ctMP4 and enFFmpeg, so a field left untouched fails the row.
        o.Container = ct3GP;
        o.Encoder = r.encoder == enFFmpeg ? enMEncoder : enFFmpeg;
        VideoCodecChosen(o, r.codec);
        EXPECT_EQ(o.VideoCodec, r.codec);
        EXPECT_EQ(o.Container, r.container) << VideoCodecs[r.codec].toStdString();
        EXPECT_EQ(o.Encoder, r.encoder) << VideoCodecs[r.codec].toStdString();
    }
    // Direct Copy and None keep whatever the user had.
    for (int codec : {vcDirectCopy, vcNone}) {
        ConversionOptions o;
        o.Container = ctMKV;
        o.Encoder = enMEncoder;
        VideoCodecChosen(o, codec);
        EXPECT_EQ(o.Container, ctMKV);
        EXPECT_EQ(o.Encoder, enMEncoder);
    }
}

TEST(Coupling, ControlEnablingByCodec) {
    // Looping over the whole list means a newly added codec is expected to enable both groups of
    // controls until it is named as an exception here.
    for (int codec = 0; codec < VideoCodecs.size(); ++codec) {
        const TVideoControls c = VideoControlsFor(codec);
        const bool none = codec == vcDirectCopy || codec == vcNone;
        EXPECT_EQ(c.Others, !none) << codec;
        // Huffyuv and ProRes keep the other controls but lose the bitrate, so Others is true while
        // Bitrate is false for these two.
        EXPECT_EQ(c.Bitrate, !none && codec != vcHuffyuv && codec != vcProRes) << codec;
    }
    for (int codec = 0; codec < AudioCodecs.size(); ++codec)
        EXPECT_EQ(AudioControlsEnabledFor(codec), codec != acDirectCopy && codec != acNone);
}

TEST(Coupling, TypedSizesFindTheirItem) {
    struct Case {
        const char *w, *h;
        int index;
    };
    // An index of -1 stands for a size that matches no list item. Empty edits give it too, and so
    // does the typed word Original, although item 0 bears that name.
    const Case cases[] = {
        {"640", "480", 14},   {"854", "480", -1}, // item 17 ends with a space
        {"1920", "1080", 23}, {"160", "112", 1},    {"641", "480", -1},
        {"", "", -1},         {"Original", "", -1},
    };
    for (const Case &c : cases) {
        ConversionOptions o;
        SizeTyped(o, c.w, c.h);
        EXPECT_EQ(o.SizeIndex, c.index) << c.w << "x" << c.h;
        // The typed width stays even without a match: 641 is kept while SizeIndex becomes -1.
        EXPECT_EQ(o.Width, QString(c.w));
    }
}

TEST(Coupling, SizeListWritesTheEditsExceptForOriginal) {
    ConversionOptions o;
    SizeIndexChosen(o, 21);
    EXPECT_EQ(o.Width, "1280");
    EXPECT_EQ(o.Height, "720");
    SizeIndexChosen(o, 0); // "Original" keeps the last numbers
    EXPECT_EQ(o.SizeIndex, 0);
    EXPECT_EQ(o.Width, "1280");
    EXPECT_EQ(o.Height, "720");
    // This works one way only, since typing 854 and 480 gives -1 and not 17.
    SizeIndexChosen(o, 17); // the trailing space is not part of the height
    EXPECT_EQ(o.Width, "854");
    EXPECT_EQ(o.Height, "480");
    SizeIndexChosen(o, 99); // outside the list: the numbers stay
    EXPECT_EQ(o.Width, "854");
}

TEST(Coupling, ItemTextsFollowTheirIndexes) {
    ConversionOptions o;
    o.SetFpsIndex(6);
    EXPECT_EQ(o.FpsText, "23.976");
    o.SetSampleRateIndex(7);
    EXPECT_EQ(o.SampleRateText, "Same as source");
    o.SetX264LevelIndex(2);
    EXPECT_EQ(o.X264LevelText, "1b");
    // With no item selected the text is emptied; 23.976 must not linger from index 6.
    o.SetFpsIndex(-1);
    EXPECT_EQ(o.FpsText, "");
    o.FFmpegCustomVideoText = "-g 50";
    // FFmpegCustomVideo is derived from the switch and the text, so the sync has to run again
    // after either of them changes.
    o.SyncCustomArgs();
    EXPECT_EQ(o.FFmpegCustomVideo, "") << "switch off: the builders get nothing";
    o.FFmpegCustomVideoOn = true;
    o.SyncCustomArgs();
    EXPECT_EQ(o.FFmpegCustomVideo, "-g 50");
}
