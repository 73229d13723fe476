// The Trim window's range rules and the small helpers of the player windows.
#include "player/playersetup.h"
#include "player/rangeedit.h"

#include <QString>

#include <gtest/gtest.h>

// The click gives 150 * 100 / 300 = 50, and one step back makes the end 49. That is why a start of
// 60 is refused and 48, the last second before the end, is accepted.
TEST(RangeEdit, HundredSecondItem) {
    TRangeEdit r(0, 100, 100);
    // A click at the middle of the end bar.
    EXPECT_TRUE(r.SetEndAt(BarClickValue(150, 100, 300)));
    EXPECT_EQ(r.End(), 50);
    EXPECT_TRUE(r.EndBack());
    EXPECT_EQ(r.End(), 49);
    // Playback position 60 as start: not below the end, refused.
    EXPECT_FALSE(r.SetStartAt(60));
    EXPECT_EQ(r.Start(), 0);
    EXPECT_TRUE(r.SetStartAt(48));
    EXPECT_FALSE(r.SetEndAt(48));  // the end stays above the start
    EXPECT_FALSE(r.SetEndAt(101)); // and within the file
}

// From 10 to 11 is the shortest range allowed: moving either edge inwards would make start and end
// equal. Moving outwards still works and gives 9 to 12.
TEST(RangeEdit, OneSecondRangeCannotShrink) {
    TRangeEdit r(10, 11, 100);
    EXPECT_FALSE(r.StartForward());
    EXPECT_FALSE(r.EndBack());
    EXPECT_EQ(r.Start(), 10);
    EXPECT_EQ(r.End(), 11);
    EXPECT_TRUE(r.StartBack());
    EXPECT_TRUE(r.EndForward());
    EXPECT_EQ(r.Start(), 9);
    EXPECT_EQ(r.End(), 12);
}

// The steps stop at 0 and at the file's length of 100 instead of wrapping or passing them.
TEST(RangeEdit, EdgesOfTheFile) {
    TRangeEdit r(0, 100, 100);
    EXPECT_FALSE(r.StartBack());
    EXPECT_FALSE(r.EndForward());
    r.SetStartAt(20);
    r.SetEndAt(30);
    r.Reset();
    EXPECT_EQ(r.Start(), 0);
    EXPECT_EQ(r.End(), 100);
}

TEST(PlayerHelpers, BarClickValueRounds) {
    EXPECT_EQ(BarClickValue(0, 100, 300), 0);
    EXPECT_EQ(BarClickValue(299, 100, 300), 100); // 99.67
    EXPECT_EQ(BarClickValue(1, 100, 300), 0);     // 0.33
    EXPECT_EQ(BarClickValue(2, 100, 300), 1);     // 0.67
    EXPECT_EQ(BarClickValue(10, 100, 0), 0);      // a bar without width
}

// Adding 0.1 three times in plain doubles gives slightly more than 0.3, and the exact comparison
// would fail, so each step has to round. Five steps down from 0.3 end at -0.2.
TEST(PlayerHelpers, DelayStepsDoNotDrift) {
    double d = 0;
    for (int i = 0; i < 3; ++i)
        d = StepDelay(d, 1);
    EXPECT_EQ(d, 0.3);
    EXPECT_EQ(DelaysText(0, d), "0/0.3");
    for (int i = 0; i < 5; ++i)
        d = StepDelay(d, -1);
    EXPECT_EQ(DelaysText(d, d), "-0.2/-0.2");
    EXPECT_EQ(DelaysText(0, 0), "0/0");
}

// The value -1 marks refused text. A lone number counts as seconds and may pass 59, as 65 does,
// while 1:60 is refused because seconds after a colon must stay below 60.
TEST(RangeEdit, TypedTimesTable) {
    const struct {
        const char *text;
        int seconds;
    } times[] = {{"00:01:05", 65},   {"1:05", 65}, {"65", 65},   {" 0:0:7 ", 7},
                 {"01:00:00", 3600}, {"", -1},     {"1:60", -1}, {"1:2:3:4", -1},
                 {"a:10", -1},       {"-5", -1},   {"1.5", -1},  {"00::10", -1},
                 {"100:00:00", -1}};
    for (const auto &t : times)
        EXPECT_EQ(TRangeEdit::ParseTime(t.text), t.seconds) << t.text;
}

// Typing obeys the same limits as the buttons, and a refused entry leaves the range as it was. The
// message names the nearest allowed time: with the end at 50 the latest start is 00:00:49, and
// 1:41 is 101 seconds in a file of 100.
TEST(RangeEdit, TypedTimesKeepTheButtonsLimits) {
    TRangeEdit r(10, 50, 100);
    QString error;
    EXPECT_TRUE(r.TypeStart("00:00:49"));
    EXPECT_EQ(r.Start(), 49);
    EXPECT_FALSE(r.TypeStart("00:00:50", &error)); // not before the end
    EXPECT_TRUE(error.contains("00:00:49")) << error.toStdString();
    EXPECT_EQ(r.Start(), 49);
    EXPECT_FALSE(r.TypeEnd("49", &error));   // not after the start
    EXPECT_FALSE(r.TypeEnd("1:41", &error)); // beyond the file
    EXPECT_TRUE(error.contains("00:01:40")) << error.toStdString();
    EXPECT_TRUE(r.TypeEnd("1:40"));
    EXPECT_EQ(r.End(), 100);
    EXPECT_FALSE(r.TypeStart("soon", &error));
    EXPECT_TRUE(error.contains("hh:mm:ss"));
    EXPECT_TRUE(r.TypeStart("0"));
    EXPECT_EQ(r.Start(), 0);
}
