/*
 * Runs tables of input and expected result through the time and progress text functions, then
 * reads real clips through MediaInfo. The text functions turn clock text into seconds or
 * milliseconds and back, and pull a percentage out of a status line from FFmpeg, MEncoder or
 * MP4Box. Unreadable input gives a fixed value, which differs between functions: 0, -1, "0" or an
 * empty string. The last two tests load the MediaInfo library before they read anything, and take
 * their clips from testutil.
 */
#include "external/mediainfo.h"
#include "media/timetext.h"
#include "testutil.h"

#include <gtest/gtest.h>

namespace {

// Numeric means at least one character and nothing but the digits 0 to 9. Leading zeros pass,
// while a sign, a decimal point or a blank at either end fails.
TEST(TimeText, IsStringNumeric) {
    const struct {
        const char *text;
        bool numeric;
    } cases[] = {{"007", true}, {"0", true},   {"", false},    {"12 ", false}, {" 12", false},
                 {"-1", false}, {"+1", false}, {"1.5", false}, {"1a", false}};
    for (const auto &c : cases)
        EXPECT_EQ(IsStringNumeric(QString::fromUtf8(c.text)), c.numeric) << c.text;
    // Digits beyond ASCII (Arabic-Indic three, fullwidth one) are not numeric.
    EXPECT_FALSE(IsStringNumeric(QString(QChar(0x0663))));
    EXPECT_FALSE(IsStringNumeric(QString(QChar(0xFF11))));
}

// The text is split at its colons, so "1:2:3456" gives 3600 + 120 + 3456 = 7176. Length counts
// too: "1:02:03" has seven characters and gives 0. A part that is no number counts as zero, so
// "00:01:2x" still gives 60. Since bad text gives 0, a caller cannot tell it from a real zero.
TEST(TimeText, TimeToInt) {
    const struct {
        const char *text;
        int seconds;
    } cases[] = {
        {"01:02:03", 3723},   {"00:00:10", 10}, {"00:01:2x", 60}, {"1:2:3456", 7176},
        {"00:00:00.00", 0},   {"", 0},          {"1:02:03", 0},   {"01-02-03", 0},
        {"99:59:59", 359999}, {"0:1:2:34", 0},  {"::::::::", 0},  {"-1:00:00", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TimeToInt(QString::fromUtf8(c.text)), c.seconds) << c.text;
}

// Negative seconds are shown as zero. Hours are not wrapped at a day and grow a third digit when
// needed, so 360000 gives "100:00:00". The round trip stops at 359999, which is 99:59:59.
TEST(TimeText, IntegerToTime) {
    const struct {
        int seconds;
        const char *text;
    } cases[] = {{59, "00:00:59"},   {60, "00:01:00"},      {-5, "00:00:00"},   {0, "00:00:00"},
                 {3723, "01:02:03"}, {360000, "100:00:00"}, {36000, "10:00:00"}};
    for (const auto &c : cases)
        EXPECT_EQ(IntegerToTime(c.seconds), QString::fromUtf8(c.text)) << c.seconds;
    // Round trip over the two-digit range.
    for (int s : {1, 599, 3599, 86399, 359999})
        EXPECT_EQ(TimeToInt(IntegerToTime(s)), s) << s;
}

// FFmpeg's duration text to milliseconds, and the text of a length under a second.
TEST(TimeText, DurationToTheMillisecond) {
    // Here -1 marks unreadable text, so a true zero length stays distinct. The fraction is read as
    // a decimal part of a second: ".5" and ".50" are both 500 ms, ".04" is 40. A one-digit hour is
    // accepted, unlike in TimeToInt.
    const struct {
        const char *text;
        qint64 ms;
    } cases[] = {{"00:00:00.50", 500},
                 {"00:00:00.04", 40},
                 {"00:00:06.00", 6000},
                 {"01:02:03.456", 3723456},
                 {"00:00:10", 10000},
                 {"00:00:00.00", 0},
                 {"N/A", -1},
                 {"", -1},
                 {"00:00:0x.50", -1},
                 {"0:00:00.5", 500},
                 {"00:00:00.123456", 123}};
    for (const auto &c : cases)
        EXPECT_EQ(TimeTextToMs(QString::fromUtf8(c.text)), c.ms) << c.text;
    // Hundredths are cut, not rounded, so 999 ms stays at 0.99 and does not become a full second.
    // A length too short for one hundredth, such as 3 ms, is raised to 0.01 so that it does not
    // read as zero.
    const struct {
        qint64 ms;
        const char *text;
    } shorts[] = {
        {500, "00:00:00.50"}, {40, "00:00:00.04"}, {3, "00:00:00.01"}, {999, "00:00:00.99"}};
    for (const auto &c : shorts)
        EXPECT_EQ(SubSecondText(c.ms), QString::fromUtf8(c.text)) << c.ms;
}

const char *const VideoStatus = "frame=  112 fps=0.0 q=5.0 size=     512kB time=00:00:10.00 "
                                "bitrate= 936.2kbits/s speed=8.66x";
const char *const AudioStatus =
    "size=     157kB time=00:00:20.03 bitrate=  64.2kbits/s speed= 211x";

// The percentage is the time field over the duration in seconds, cut to a whole number: 10 s of 40
// gives 25, 10 s of 3 gives 333. An empty line or a zero duration gives an empty string, but a
// line lacking a usable time or bitrate field gives "0".
TEST(TimeText, FFmpegPosition) {
    const struct {
        const char *line;
        int duration;
        const char *percent;
    } cases[] = {
        {VideoStatus, 40, "25"},
        {VideoStatus, 3, "333"}, // past the end: not capped
        {VideoStatus, 0, ""},
        {AudioStatus, 40, "50"},
        {"", 40, ""},
        {"size=     157kB bitrate=  64.2kbits/s", 40, "0"}, // no time field
        {"time=00:00:10.00", 40, "0"},                      // no bitrate field
        {"frame=1 time=N/A bitrate=N/A", 40, "0"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(GetFFmpegPosition(QString::fromUtf8(c.line), c.duration),
                  QString::fromUtf8(c.percent))
            << c.line << " / " << c.duration;
    }
    EXPECT_EQ(FFMpegPosition(QString::fromUtf8(VideoStatus), "40"), "25");
    // With the duration passed as text, a zero duration gives "0", where GetFFmpegPosition gives
    // an empty string. Bad or empty duration text and an empty line end in "0" as well.
    EXPECT_EQ(FFMpegPosition(QString::fromUtf8(VideoStatus), "0"), "0");
    EXPECT_EQ(FFMpegPosition(QString::fromUtf8(VideoStatus), "4x"), "0");
    EXPECT_EQ(FFMpegPosition(QString::fromUtf8(VideoStatus), ""), "0");
    EXPECT_EQ(FFMpegPosition("", "40"), "0");
}

// MEncoder's percentage is the text between "(" and "%", with padding blanks dropped, so "( 5%)"
// gives 5. MP4Box's is the number between "(" and "/", taken from "ISO File Writing" lines; the
// importing line gives "0" although it holds (50/100).
TEST(TimeText, MencoderAndMp4BoxProgress) {
    const struct {
        const char *line;
        const char *percent;
    } mencoder[] = {
        {"Pos:   1.2s     29f (16%)  0.00fps Trem:   0min   0mb  A-V:0.061 [379:127]", "16"},
        {"Pos:   5.0s    125f (100%) 80.1fps Trem:   0min   0mb", "100"},
        {"Pos:   0.0s      1f ( 0%)  0.00fps Trem:   0min   0mb", "0"},
        {"Pos:   0.0s      1f ( 5%)", "5"},
        {"no parenthesis 5%", "0"},
        {"(no percent", "0"},
        {"50% (done)", "0"}, // "%" before "("
        {"", "0"},
    };
    for (const auto &c : mencoder)
        EXPECT_EQ(GetMencoderPosition(QString::fromUtf8(c.line)), QString::fromUtf8(c.percent))
            << c.line;

    const struct {
        const char *line;
        const char *percent;
    } mp4[] = {
        {"ISO File Writing: |===================  | (95/100)", "95"},
        {"ISO File Writing: | (7/100)", "7"},
        {"Importing AAC: |==========          | (50/100)", "0"},
        {"ISO File Writing: |===| (x/100)", "0"},
        {"ISO File Writing: 50/100 | (", "0"},
        {"ISO File Writin", "0"},
        {"", "0"},
    };
    for (const auto &c : mp4)
        EXPECT_EQ(GetMp4Progress(QString::fromUtf8(c.line)), QString::fromUtf8(c.percent))
            << c.line;
}

TEST(TimeText, FrameSizeThroughMediaInfo) {
    ASSERT_TRUE(TMediaInfoLib::load());
    // The names are crossed: GetWidth gives the height, GetHeight the width.
    const QString video = testutil::clipVideoAudio(); // 320x240
    EXPECT_EQ(GetWidth(video), "240");
    EXPECT_EQ(GetHeight(video), "320");
    // No video stream: the fallbacks.
    const QString audio = testutil::clipAudioOnly();
    EXPECT_EQ(GetWidth(audio), "292");
    EXPECT_EQ(GetHeight(audio), "600");
    // A missing file leaves the caller's value.
    EXPECT_EQ(GetWidth("/nonexistent/x.mp4", "keep"), "keep");
    // With no second argument the value left in place is an empty string.
    EXPECT_EQ(GetHeight("/nonexistent/x.mp4"), "");
}

TEST(MediaInfo, ReadsParametersReportAndDuration) {
    ASSERT_TRUE(TMediaInfoLib::load());
    EXPECT_TRUE(TMediaInfoLib::isLoaded());
    const QString video = testutil::clipVideoAudio();
    // Asked directly, the library gives the true width, 320, the number GetHeight returns for this
    // same clip.
    EXPECT_EQ(TMediaInfoLib::parameter(video, TMediaInfoLib::Video, 0, "Width"), "320");
    const qint64 ms = TMediaInfoLib::durationMs(video);
    // The length is checked against a window around three seconds, since audio and video streams
    // seldom end on exactly the same millisecond.
    EXPECT_GE(ms, 2900);
    EXPECT_LE(ms, 3200);
    const QString report = TMediaInfoLib::informReport(video);
    EXPECT_TRUE(report.contains("General")) << report.toStdString();
    EXPECT_TRUE(report.contains("Video"));
    EXPECT_TRUE(report.contains("Audio"));
    // A missing file gives a length of 0, not the -1 that TimeTextToMs uses for unreadable text.
    EXPECT_EQ(TMediaInfoLib::durationMs("/nonexistent/x.mp4"), 0);
    EXPECT_TRUE(TMediaInfoLib::informReport("/nonexistent/x.mp4").isEmpty());
}

} // namespace
