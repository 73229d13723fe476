// Option summaries: the main view's tree and the run's tree.
#include "encode/summary.h"
#include "testutil.h"

#include <gtest/gtest.h>

using namespace OptionLists;

namespace {

// The language and font names are not part of ConversionOptions, so they are handed in separately.
// They show up in the subtitle node only while subtitles are burned in.
const TSummarySubtitleTexts kSub{"Unicode (Unicode)", "DejaVu Sans"};

// Node 0 is video, 1 is audio and 2 is subtitle, the order the defaults test checks. The node must
// exist.
QStringList Lines(const TSummaryTree &t, int node) {
    return t.at(node).Children;
}

} // namespace

// Every line of a default summary is checked in order, so a changed default or a line that moves
// shows up here first.
TEST(Summary, DefaultsShowEveryVideoAndAudioLine) {
    const ConversionOptions o;
    const TSummaryTree t = Summary::MainSummary(o, kSub);
    // The nodes are read by index below, so a wrong count has to end the test here.
    ASSERT_EQ(t.size(), 3);
    EXPECT_EQ(t[0].Text, "Video");
    EXPECT_EQ(t[1].Text, "Audio");
    EXPECT_EQ(t[2].Text, "Subtitle");
    EXPECT_EQ(Lines(t, 0),
              QStringList({"Codec: Xvid", "Bitrate: 512 kbps", "Size: 352x288", "Aspect ratio: 4/3",
                           "Force aspect ratio: False", "FPS: Same as source", "Container: AVI"}));
    EXPECT_EQ(Lines(t, 1), QStringList({"Codec: Mp3", "Bitrate: 128 kbps", "Sample rate: 44100",
                                        "Channels: 2"}));
    EXPECT_EQ(Lines(t, 2), QStringList({"Disabled"}));
    EXPECT_EQ(Summary::RunSummary(o, kSub), t) << "the two trees agree for a normal codec";
}

// Both trees are built from the same options. They agree while a video codec really encodes, and
// part for direct copy and no video, where the run's tree keeps bitrate and size lines that the
// main view leaves out.
TEST(Summary, CodecDependentLines) {
    struct Case {
        const char *name;
        std::function<void(ConversionOptions &)> setup;
        // There is one audio list because both trees must show the same audio lines, while the
        // video lines may differ.
        QStringList mainVideo, runVideo, audio;
    };
    const std::vector<Case> cases = {
        {"crf",
         [](ConversionOptions &o) {
             o.VideoCodec = vcH264;
             // The CRF line replaces the bitrate line only with both switches on. The next row
             // sets X264UseCRF alone and gets "Bitrate: 512 kbps".
             o.X264Advanced = o.X264UseCRF = true;
             o.X264CRF = "21";
             // The list entry has a blank on each side, which is why the expected text is "Size:
             // Original " with two blanks before the word and one after it.
             o.SizeIndex = 0;
             o.ForceAspect = true;
             o.Container = ctMP4;
             o.SetFpsIndex(7);
         },
         {"Codec: H264", "CRF: 21", "Size:  Original ", "Aspect ratio: 4/3",
          "Force aspect ratio: True", "FPS: 25", "Container: MP4"},
         {"Codec: H264", "CRF: 21", "Size:  Original ", "Aspect ratio: 4/3",
          "Force aspect ratio: True", "FPS: 25", "Container: MP4"},
         {"Codec: Mp3", "Bitrate: 128 kbps", "Sample rate: 44100", "Channels: 2"}},
        {"crf switch without advanced options shows the bitrate",
         [](ConversionOptions &o) {
             o.VideoCodec = vcH264;
             o.X264UseCRF = true;
             // For Flac only the codec line is left: bitrate, sample rate and channels are not
             // shown.
             o.AudioCodec = acFlac;
         },
         {"Codec: H264", "Bitrate: 512 kbps", "Size: 352x288", "Aspect ratio: 4/3",
          "Force aspect ratio: False", "FPS: Same as source", "Container: AVI"},
         {"Codec: H264", "Bitrate: 512 kbps", "Size: 352x288", "Aspect ratio: 4/3",
          "Force aspect ratio: False", "FPS: Same as source", "Container: AVI"},
         {"Codec: Flac"}},
        {"direct copy",
         [](ConversionOptions &o) {
             o.VideoCodec = vcDirectCopy;
             // In the run's tree the copied video ends with a second "Codec:" line, worded like
             // the audio one.
             o.AudioCodec = acDirectCopy;
         },
         {"Codec: Direct Copy"},
         {"Codec: Direct Copy", "Bitrate: 512 kbps", "Size: 352x288", "Codec: Direct Stream Copy"},
         {"Codec: Direct Stream Copy"}},
        {"audio only",
         [](ConversionOptions &o) {
             o.VideoCodec = vcNone;
             // Index -1 stands for a size outside the list, so the text comes from Width and
             // Height and reads 854x480. Only the run's tree shows it.
             o.SizeIndex = -1;
             o.Width = "854";
             o.Height = "480";
         },
         {"Codec: None", "Method: Audio-only encoding"},
         {"Codec: None", "Bitrate: 512 kbps", "Size: 854x480", "Method: Audio-only encoding"},
         {"Codec: Mp3", "Bitrate: 128 kbps", "Sample rate: 44100", "Channels: 2"}},
        {"video only",
         [](ConversionOptions &o) {
             o.AudioCodec = acNone;
             // The sample rate is changed to show that it leaves no line once there is no audio
             // codec.
             o.SetSampleRateIndex(7);
         },
         {"Codec: Xvid", "Bitrate: 512 kbps", "Size: 352x288", "Aspect ratio: 4/3",
          "Force aspect ratio: False", "FPS: Same as source", "Container: AVI"},
         {"Codec: Xvid", "Bitrate: 512 kbps", "Size: 352x288", "Aspect ratio: 4/3",
          "Force aspect ratio: False", "FPS: Same as source", "Container: AVI"},
         {"Method: Video-only encoding"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ConversionOptions o;
        c.setup(o);
        const TSummaryTree main = Summary::MainSummary(o, kSub);
        const TSummaryTree run = Summary::RunSummary(o, kSub);
        EXPECT_EQ(Lines(main, 0), c.mainVideo);
        EXPECT_EQ(Lines(run, 0), c.runVideo);
        EXPECT_EQ(Lines(main, 1), c.audio);
        EXPECT_EQ(Lines(run, 1), c.audio);
    }
}

// BurnSubtitles alone is not enough for the subtitle lines: the encoder must be MEncoder too,
// which is the default here.
TEST(Summary, SubtitlesOnlyWithMencoder) {
    ConversionOptions o;
    o.BurnSubtitles = true;
    o.SubAutoScale = 1;
    o.SubScale = "12";
    o.SubPosition = 90;
    const QStringList expected = {"Language: Unicode (Unicode)", "Font: DejaVu Sans",
                                  "Proportinal to video height", "Default scale: 12",
                                  "Position: 90"};
    EXPECT_EQ(Lines(Summary::MainSummary(o, kSub), 2), expected);
    EXPECT_EQ(Lines(Summary::RunSummary(o, kSub), 2), expected);
    // Only the encoder changes. BurnSubtitles is still on, yet the node falls back to "Disabled".
    o.Encoder = enFFmpeg;
    EXPECT_EQ(Lines(Summary::MainSummary(o, kSub), 2), QStringList({"Disabled"}));
}
