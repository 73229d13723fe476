// The Trim window's range rules and the small helpers of the player windows.
#include "player/playersetup.h"
#include "player/rangeedit.h"

#include <gtest/gtest.h>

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
