// MPlayer's output lines as the player reads them: positions from the three kinds of
// status line (recorded from MPlayer 1.5 here, escape sequence included), the font
// cache lines, and everything else left alone.
#include "player/playerparse.h"

#include <gtest/gtest.h>

namespace {
const QString Esc = QStringLiteral("\x1b[J");

struct Case {
    const char *name;
    QString line;
    TPlayerLineKind kind;
    int seconds; // expected position after the line, starting from 7
};

class PlayerLine : public ::testing::TestWithParam<Case> {};

TEST_P(PlayerLine, GivesKindAndPosition) {
    const Case &c = GetParam();
    int seconds = 7;
    EXPECT_EQ(ParsePlayerLine(c.line, &seconds), c.kind) << c.name;
    EXPECT_EQ(seconds, c.seconds) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Recorded, PlayerLine,
    ::testing::Values(
        // Video with sound.
        Case{"av_start",
             "A:  -0.0 V:   0.0 A-V: -0.021 ct:  0.000   0/  0 ??% ??% ??,?% 0 0 " + Esc,
             TPlayerLineKind::Position, 0},
        Case{"av_1", "A:   1.9 V:   1.9 A-V: -0.000 ct: -0.023   0/  0  1%  0%  0.3% 0 0",
             TPlayerLineKind::Position, 1},
        Case{"av_12", "A:  12.3 V:  12.3 A-V:  0.000 ct:  0.000", TPlayerLineKind::Position, 12},
        Case{"av_104", "A: 104.0 V: 104.0 A-V:  0.013 ct: -0.013   0/  0  0%  0%  0.1% 0 0 " + Esc,
             TPlayerLineKind::Position, 104},
        // Sound only.
        Case{"a_0", "A:   0.1 (00.0) of 4.0 (04.0) ??,?% " + Esc, TPlayerLineKind::Position, 0},
        Case{"a_95", "A:  95.7 (01:35.7) of 300.0 (05:00.0)  0.5%", TPlayerLineKind::Position, 95},
        Case{"a_124", "A: 124.0 (02:04.0) of 130.0 (02:10.0)  0.2% " + Esc,
             TPlayerLineKind::Position, 124},
        // Video only (no sound device).
        Case{"v_0", "V:   0.0   0/  0 ??% ??% ??,?% 0 0 " + Esc, TPlayerLineKind::Position, 0},
        Case{"v_4", "V:   4.2   0/  0 ??% ??% ??,?% 0 0 " + Esc, TPlayerLineKind::Position, 4},
        Case{"v_104", "V: 104.0   0/  0  0%  0%  0.0% 0 0 " + Esc, TPlayerLineKind::Position, 104},
        // A negative time and an unfinished line keep the position.
        Case{"negative", "A:   0.0 V:  -0.1 A-V:  0.100 ct:  0.000", TPlayerLineKind::Other, 7},
        Case{"partial", "A:   1.9 V:   1.", TPlayerLineKind::Other, 7},
        // Font cache: only at the very start of the line.
        Case{"scan_file", "Scanning file /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
             TPlayerLineKind::FontCache, 7},
        Case{"scan_dir", "Scanning dir /usr/share/fonts", TPlayerLineKind::FontCache, 7},
        Case{"scan_indented", "  Scanning file /usr/share/fonts/a.ttf", TPlayerLineKind::Other, 7},
        // Other output.
        Case{"empty", "", TPlayerLineKind::Other, 7},
        Case{"pause", "  =====  PAUSE  =====", TPlayerLineKind::Other, 7},
        Case{"identify", "ID_LENGTH=6.00", TPlayerLineKind::Other, 7},
        Case{"answer", "ANS_TIME_POSITION=3.4", TPlayerLineKind::Other, 7},
        Case{"playing", "Playing /tmp/clip (1).mp4.", TPlayerLineKind::Other, 7},
        Case{"aspect", "Movie-Aspect is 1.33:1 - prescaling to correct movie aspect.",
             TPlayerLineKind::Other, 7},
        Case{"vo", "VO: [x11] 320x240 => 320x240 Planar YV12 ", TPlayerLineKind::Other, 7},
        Case{"audio", "AUDIO: 44100 Hz, 1 ch, floatle, 69.3 kbit/4.91% (ratio: 8664->176400)",
             TPlayerLineKind::Other, 7}),
    [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

// The picture's display size from MPlayer's video output line (recorded from MPlayer
// 1.5): the size after "=>" carries the display aspect, an "-aspect" choice and a
// rotation; every other line gives none.
struct SizeCase {
    const char *name;
    QString line;
    QSize size;
};

class PlayerVideoSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(PlayerVideoSize, ReadsTheDisplaySize) {
    const SizeCase &c = GetParam();
    EXPECT_EQ(ParsePlayerVideoSize(c.line), c.size) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Recorded, PlayerVideoSize,
    ::testing::Values(
        SizeCase{"square", "VO: [x11] 320x240 => 320x240 Planar YV12 ", QSize(320, 240)},
        SizeCase{"aspect_16_9", "VO: [null] 320x240 => 426x240 Planar YV12 ", QSize(426, 240)},
        SizeCase{"anamorphic", "VO: [xv] 720x576 => 1024x576 Planar YV12  [zoom]",
                 QSize(1024, 576)},
        SizeCase{"rotated", "VO: [x11] 240x320 => 240x320 BGRA ", QSize(240, 320)},
        SizeCase{"odd", "VO: [x11] 720x405 => 720x405 Planar YV12", QSize(720, 405)},
        SizeCase{"scaled_keeps_shape", "VO: [x11] 640x200 => 640x480 Planar YV12 ",
                 QSize(640, 480)},
        SizeCase{"no_vo", "Movie-Aspect is 1.33:1 - prescaling to correct movie aspect.", QSize()},
        SizeCase{"vo_error", "VO: [xv] Could not grab port 78.", QSize()},
        SizeCase{"indented", " VO: [x11] 320x240 => 320x240 Planar YV12", QSize()},
        SizeCase{"zero", "VO: [x11] 0x0 => 0x0 Planar YV12", QSize()},
        SizeCase{"status", "A:   1.9 V:   1.9 A-V: -0.000 ct: -0.023   0/  0  1%  0%  0.3% 0 0",
                 QSize()}),
    [](const ::testing::TestParamInfo<SizeCase> &info) { return std::string(info.param.name); });
} // namespace
