// Filters: the deinterlace text, rotation numbers, volume factor, and the
// mixed-case sections of info.dat.
#include "encode/filters.h"
#include "settings/inifile.h"
#include "testutil.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace OptionLists;

// Checks the filter helpers from three sides: the filter text made for each encoder, whether the
// installed ffmpeg accepts that text in a chain, and how values in info.dat end up in
// ConversionOptions and come back after a save. The settings tests write the raw file by hand and
// then load it, so the loader meets mixed section names and bad values directly. The tests share
// no state, and their files live in temporary folders.
TEST(Filters, DeinterlaceTextByEncoderAndPreview) {
    // The position in this array is the method number, so the order matters: method 3 is "pp=lb,".
    // The comma at the end belongs to the text, while the FFmpeg form below has none.
    const char *expected[] = {"yadif=0,", "yadif=1:1,", "yadif=3:1,", "pp=lb,",    "pp=li,",
                              "pp=md,",   "pp=ci,",     "kerndeint,", "lavcdeint,"};
    for (int m = 0; m < 9; ++m) {
        ConversionOptions o;
        o.DeinterlaceMethod = m;
        o.Encoder = enMEncoder;
        EXPECT_EQ(Filters::CreateDeintCMD(o, false), QString(expected[m]));
        o.Encoder = enFFmpeg;
        // A DVD rip (preview form) always gets the MEncoder filter text.
        EXPECT_EQ(Filters::CreateDeintCMD(o, true), QString(expected[m]));
        // FFmpeg gets the same filter whatever the method.
        EXPECT_EQ(Filters::CreateDeintCMD(o, false), "yadif");
    }
    ConversionOptions o;
    // 9 is one past the last method and -1 one before the first; both give an empty text instead
    // of a filter.
    o.DeinterlaceMethod = 9;
    EXPECT_EQ(Filters::CreateDeintCMD(o, true), "");
    o.DeinterlaceMethod = -1;
    EXPECT_EQ(Filters::CreateDeintCMD(o, false), "");
}

// The FFmpeg filter really is accepted in a -vf chain by the FFmpeg here.
TEST(Filters, FfmpegAcceptsTheDeinterlaceFilterInAChain) {
    QTemporaryDir dir;
    ConversionOptions o;
    o.Encoder = enFFmpeg;
    // Starts at a value other than 0, so the check below cannot pass if the run leaves it
    // untouched.
    int code = -1;
    const QString out = dir.filePath("d.mp4");
    testutil::runTool("/usr/bin/ffmpeg",
                      {"-nostdin", "-y", "-v", "error", "-i", testutil::clipVideoAudio(), "-t", "1",
                       "-vf", "crop=100:100:0:0,transpose=0," + Filters::CreateDeintCMD(o, false),
                       out},
                      &code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(testutil::probe(out).videoStreams, 1);
}

TEST(Filters, RotationNumberAndVolumeFactor) {
    // The filter number is the list index less one: index 1 gives 0 and index 8 gives 7, while
    // index 0 falls outside the filters as -1.
    EXPECT_EQ(Filters::RotateNumber(0), -1);
    EXPECT_EQ(Filters::RotateNumber(1), 0);
    EXPECT_EQ(Filters::RotateNumber(8), 7);
    // The factor is the percentage divided by 100, written without padding zeros: 50 becomes
    // "0.5", not "0.50".
    const QPair<int, const char *> volumes[] = {{0, "0"}, {100, "1"}, {50, "0.5"}, {37, "0.37"}};
    for (const auto &[percent, text] : volumes)
        EXPECT_EQ(Filters::VolumeFactorText(percent), QString(text)) << percent;
}

TEST(Filters, SettingsUseOneSectionWhateverItsLetterCase) {
    QTemporaryDir dir;
    const QString path = dir.filePath("info.dat");
    {
        // The inner scope closes the file, and so flushes it, before TIniFile reads it.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Effect]\nDeint=1\nCrop=1\nCropW=320\nCropH=200\nCropX=8\nCropY=4\n"
                "[effect]\nrotate=3\n[Effects]\nDeint2=7\nVol=1\nVolM=-20\nVolF=\"50\"\n");
    }
    ConversionOptions o;
    Filters::LoadFilterSettings(TIniFile(path), o);
    EXPECT_TRUE(o.DeinterlaceEnabled);
    EXPECT_EQ(o.DeinterlaceMethod, 7);
    EXPECT_TRUE(o.CropEnabled);
    EXPECT_EQ(o.CropWidth, "320");
    EXPECT_EQ(o.CropY, "4");
    EXPECT_EQ(o.RotateIndex, 3);
    EXPECT_TRUE(o.VolumeEnabled);
    EXPECT_EQ(o.VolumeDb, "-20");
    EXPECT_EQ(o.VolumePercent, 50);

    // Saved values come back, and the file keeps one Effect section.
    o.RotateIndex = 5;
    // The file held 8 here and 50 for the volume, so reading back 0 for both shows that zero is
    // saved as a value of its own.
    o.CropX = "0";
    o.VolumePercent = 0;
    TIniFile ini(path);
    Filters::SaveFilterSettings(ini, o);
    ConversionOptions back;
    Filters::LoadFilterSettings(TIniFile(path), back);
    EXPECT_EQ(back.RotateIndex, 5);
    EXPECT_EQ(back.CropX, "0");
    EXPECT_EQ(back.VolumePercent, 0);
    QStringList effectSections;
    // The whole name is compared without regard to case, so a leftover [effect] would count as a
    // second section, while [Effects] does not match.
    for (const QString &s : TIniFile(path).ReadSections())
        if (s.compare("effect", Qt::CaseInsensitive) == 0)
            effectSections << s;
    EXPECT_EQ(effectSections.size(), 1);
}

TEST(Filters, UnsafeOrOutOfRangeValuesAreNotLoaded) {
    QTemporaryDir dir;
    const QString path = dir.filePath("info.dat");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Each value is wrong in its own way: text after a number, nothing at all, or a number out
        // of range. VolM=-900 ends at -200 and VolF=250 at 100, while the others end at 0.
        f.write("[Effect]\nCropW=10 -i x\nCropH=\nrotate=12\n[Effects]\nDeint2=30\nVolM=-900\n"
                "VolF=250\n");
    }
    ConversionOptions o;
    Filters::LoadFilterSettings(TIniFile(path), o);
    EXPECT_EQ(o.CropWidth, "0");
    EXPECT_EQ(o.CropHeight, "0");
    EXPECT_EQ(o.RotateIndex, 0);
    EXPECT_EQ(o.DeinterlaceMethod, 0);
    EXPECT_EQ(o.VolumeDb, "-200");
    EXPECT_EQ(o.VolumePercent, 100);
}
