/*
 * Checks how TSettings fills itself from an INI file, saves itself back and resets, and how the
 * list of TrueType fonts is built. Loading replaces missing or unusable values with fallbacks, and
 * saving must leave alone the keys that other parts of the program keep in the same file. The
 * default for ProcessNumber depends on the machine, so tests that look at a computed one pin the
 * processor count first. The font test reads fonts installed on the system and needs the DejaVu
 * files.
 */
#include "settings/inifile.h"
#include "settings/settings.h"
#include "testutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const char *const KDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Pins the processor count for one scope and releases it even when an ASSERT leaves the test
// early. The destructor sets 0, not the count that was there before, so two pins must not overlap.
struct ProcessorCountPin {
    explicit ProcessorCountPin(int n) { TSettings::SetProcessorCountOverride(n); }
    ~ProcessorCountPin() { TSettings::SetProcessorCountOverride(0); }
};

void WriteFile(const QString &path, const QByteArray &data) {
    // Creates the parent folders, which the font test needs for its sub-folders.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

TEST(Settings, FirstStartGivesTheDefaults) {
    QTemporaryDir dir;
    struct {
        int cpus;
        // A position counted from 0, so it is one less than the number of processes: 8 processors
        // give 7. It stops at 15, so 32 processors still mean 16 processes.
        int processNumber;
    } counts[] = {{1, 0}, {2, 1}, {8, 7}, {16, 15}, {32, 15}};
    for (const auto &c : counts) {
        // Must stand before the load, which works out the default; it is released at the end of
        // each pass.
        ProcessorCountPin pin(c.cpus);
        TSettings s;
        s.LoadSettingsFile(dir.filePath("info.dat"));
        EXPECT_EQ(s.ProcessNumber, c.processNumber) << c.cpus << " processors";
        EXPECT_EQ(s.ProcessCount(), std::min(c.cpus, 16));
    }
    // Loaded without a pin, so ProcessNumber is left out of the checks from here on.
    TSettings s;
    s.LoadSettingsFile(dir.filePath("info.dat"));
    EXPECT_TRUE(s.Update);
    EXPECT_EQ(s.defaud, "english;eng;en");
    EXPECT_EQ(s.DefaultSubtitleLanguages(), QStringList({"english", "eng", "en"}));
    EXPECT_EQ(s.LangID, 0);
    EXPECT_EQ(s.FontIndex, 0);
    EXPECT_EQ(s.Autoscale, 3);
    EXPECT_EQ(s.DefScale, "15");
    EXPECT_EQ(s.SubPos, 100);
    EXPECT_TRUE(s.SubSSA);
    EXPECT_FALSE(s.UseThreads);
    EXPECT_TRUE(s.Unfinished);
    EXPECT_TRUE(s.x264);
    EXPECT_FALSE(s.NoFolderStructure);
    EXPECT_FALSE(s.copydate);
    EXPECT_FALSE(s.NoTrim);
    EXPECT_TRUE(s.playsound);
    EXPECT_EQ(s.downloadformat, "mp4, 1920x1080, DASH, video");
    EXPECT_EQ(s.downloadcount, 1);
    EXPECT_TRUE(s.doubledownload);
    EXPECT_FALSE(s.noimg);
    EXPECT_TRUE(s.DashVideo);
    EXPECT_EQ(s.PostEncodeAction, 0);
    EXPECT_EQ(s.OverwriteAction, 0);
    EXPECT_FALSE(QFile::exists(dir.filePath("info.dat"))); // reading writes nothing
}

// Saves values that differ from the defaults, several at the ends of their ranges, and loads them
// into a second object. A setting that is not saved, or not loaded, would then show up as its
// default.
TEST(Settings, RoundTripKeepsValuesAndOtherOwnersKeys) {
    QTemporaryDir dir;
    const QString path = dir.filePath("info.dat");
    // Written earlier by other windows, in other spellings.
    WriteFile(path, "[OPTIONS]\nVEncoder=4\nTRIM=1\n[gif]\ndelay=20\n");
    ProcessorCountPin pin(4);
    TSettings a;
    a.LoadSettingsFile(path);
    // The property is NoTrim but the key in the file is "trim", found here as TRIM in [OPTIONS].
    EXPECT_TRUE(a.NoTrim);
    a.Update = false;
    a.defaud = "german;ger;de";
    a.defsub = "";
    a.LangID = 24;
    a.FontIndex = 5;
    a.Autoscale = 0;
    a.DefScale = "7.5";
    a.SubPos = 0;
    a.SubSSA = false;
    // Allowed with 4 processors: the processor count sets the default, while the range stays 0 to
    // 15.
    a.ProcessNumber = 15;
    a.UseThreads = true;
    a.Unfinished = false;
    a.x264 = false;
    a.NoFolderStructure = true;
    a.copydate = true;
    // False is also the default, but the file holds TRIM=1, so the save has to write the 0 and may
    // not skip the key.
    a.NoTrim = false;
    a.playsound = false;
    a.downloadformat = "webm, 640x360";
    a.downloadcount = 8;
    a.doubledownload = false;
    a.noimg = true;
    a.holdsleep = false;
    a.diskcheck = false;
    a.stallseconds = 300;
    // The value ends in a quote but does not begin with one, so it is no wrapped value and keeps
    // both quotes when read.
    a.finishcommand = "/usr/bin/notify \"run ended\"";
    // Never stored:
    a.SetPostEncodeAction(3);
    a.OverwriteAction = 1;
    a.DashVideo = false;
    a.SaveSettingsFile();

    TSettings b;
    b.LoadSettingsFile(path);
    EXPECT_FALSE(b.Update);
    EXPECT_EQ(b.defaud, "german;ger;de");
    EXPECT_EQ(b.defsub, "");
    EXPECT_EQ(b.LangID, 24);
    EXPECT_EQ(b.FontIndex, 5);
    EXPECT_EQ(b.Autoscale, 0);
    EXPECT_EQ(b.DefScale, "7.5");
    EXPECT_EQ(b.SubPos, 0);
    EXPECT_FALSE(b.SubSSA);
    EXPECT_EQ(b.ProcessNumber, 15);
    EXPECT_TRUE(b.UseThreads);
    EXPECT_FALSE(b.Unfinished);
    EXPECT_FALSE(b.x264);
    EXPECT_TRUE(b.NoFolderStructure);
    EXPECT_TRUE(b.copydate);
    EXPECT_FALSE(b.NoTrim);
    EXPECT_FALSE(b.playsound);
    EXPECT_EQ(b.downloadformat, "webm, 640x360");
    EXPECT_EQ(b.downloadcount, 8);
    EXPECT_FALSE(b.doubledownload);
    EXPECT_TRUE(b.noimg);
    EXPECT_FALSE(b.holdsleep);
    EXPECT_FALSE(b.diskcheck);
    EXPECT_EQ(b.stallseconds, 300);
    EXPECT_EQ(b.finishcommand, "/usr/bin/notify \"run ended\"");
    // The new object starts from the defaults again: the action after encoding, the overwrite
    // choice and DashVideo last for one session.
    EXPECT_EQ(b.PostEncodeAction, 0);
    EXPECT_EQ(b.OverwriteAction, 0);
    EXPECT_TRUE(b.DashVideo);

    const TIniFile ini(path);
    // No second Options; the settings of runs left alone have their own section.
    EXPECT_EQ(ini.ReadSections(), QStringList({"OPTIONS", "gif", "run"}));
    EXPECT_EQ(ini.ReadInteger("Options", "VEncoder", 0), 4);
    EXPECT_EQ(ini.ReadString("gif", "delay", ""), "20");
    EXPECT_FALSE(ini.ValueExists("Options", "PostEncodeAction"));
    // Stored as 0 in the key that was there, whichever spelling is used to ask for it.
    EXPECT_EQ(ini.ReadString("Options", "trim", ""), "0");
}

TEST(Settings, UnusableStoredValuesFallBack) {
    QTemporaryDir dir;
    const QString path = dir.filePath("info.dat");
    // Each value fails in its own way: 25 is one past the last language, -1 and -4 are below the
    // range, and "yes" is no integer. Two are odd but valid: 0x0 is a hex zero, and the quotes
    // around "0" are removed before it is read, so both turn their setting off.
    WriteFile(path, "[Options]\nProcessNumber=99\nLangID=25\nAutoscale=-1\nSubPos=150\n"
                    "DefScale=15 -vf scale=1:1\nFontIndex=-4\nx264=yes\nUpdate=0x0\n"
                    "[options]\ndownloadcount=0\nplaysound=\"0\"\n");
    ProcessorCountPin pin(6);
    TSettings s;
    s.LoadSettingsFile(path);
    // 99 falls back to the default for 6 processors, which is 5.
    EXPECT_EQ(s.ProcessNumber, 5);
    EXPECT_EQ(s.LangID, 0);
    EXPECT_EQ(s.Autoscale, 3);
    EXPECT_EQ(s.SubPos, 100);
    EXPECT_EQ(s.DefScale, "15"); // only a number can reach the subtitle options
    EXPECT_EQ(s.FontIndex, 0);
    EXPECT_TRUE(s.x264);
    EXPECT_FALSE(s.Update);
    EXPECT_EQ(s.downloadcount, 1);
    EXPECT_FALSE(s.playsound); // "options" is the same section as "Options"
}

// A reset covers part of the settings. The values set here differ from the defaults, so the checks
// can tell a restored one from one left alone.
TEST(Settings, ResetRestoresItsValuesOnly) {
    ProcessorCountPin pin(3);
    TSettings s;
    s.ProcessNumber = 9;
    s.UseThreads = true;
    s.Update = false;
    s.LangID = 4;
    s.FontIndex = 2;
    s.DefScale = "30";
    s.SubPos = 10;
    s.SetPostEncodeAction(5);
    s.Autoscale = 1;
    s.x264 = false;
    s.NoTrim = true;
    s.defaud = "fr";
    s.downloadcount = 4;
    // Created after SetPostEncodeAction(5), so it records the signal of the reset alone.
    QSignalSpy post(&s, &TSettings::PostEncodeActionChanged);
    s.Reset();
    EXPECT_EQ(s.ProcessNumber, 2);
    EXPECT_FALSE(s.UseThreads);
    EXPECT_TRUE(s.Update);
    EXPECT_EQ(s.LangID, 0);
    EXPECT_EQ(s.FontIndex, 0);
    EXPECT_EQ(s.DefScale, "15");
    EXPECT_EQ(s.SubPos, 100);
    EXPECT_EQ(s.PostEncodeAction, 0);
    // ASSERT, not EXPECT, because the next line takes the first signal and there must be one.
    ASSERT_EQ(post.count(), 1);
    EXPECT_EQ(post.at(0).at(0).toInt(), 0);
    // Not part of a reset:
    EXPECT_EQ(s.Autoscale, 1);
    EXPECT_FALSE(s.x264);
    EXPECT_TRUE(s.NoTrim);
    EXPECT_EQ(s.defaud, "fr");
    EXPECT_EQ(s.downloadcount, 4);
}

TEST(Settings, FontListReadsTrueTypeNames) {
    ASSERT_TRUE(QFile::exists(KDejaVu));
    EXPECT_EQ(ReadTrueTypeFontName(KDejaVu), "DejaVu Sans");
    EXPECT_EQ(ReadTrueTypeFontName("/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf"),
              "DejaVu Serif Bold");

    // The real system folders: fonts sit in sub-folders on this system.
    const QList<TFontInfoPair> system = ListTrueTypeFonts(SystemFontFolders());
    ASSERT_FALSE(system.isEmpty());
    for (const TFontInfoPair &f : system) {
        EXPECT_TRUE(f.FontFilePath.endsWith(".ttf", Qt::CaseInsensitive));
        EXPECT_FALSE(f.FontName.isEmpty()) << f.FontFilePath.toStdString();
    }

    // A folder with an upper-case extension, a damaged font, a cut-off font and a
    // font of another kind.
    QTemporaryDir dir;
    QFile real(KDejaVu);
    ASSERT_TRUE(real.open(QIODevice::ReadOnly));
    const QByteArray font = real.readAll();
    // The same font bytes are stored twice, as .TTF and as .otf. The first is listed and the
    // second is not, so the file extension decides, without regard to case.
    WriteFile(dir.filePath("a/Upper.TTF"), font);
    WriteFile(dir.filePath("b/broken.ttf"), "this is not a font");
    // The first 600 bytes start like a real font, but its name cannot be read from them, so the
    // list falls back to the file name "cut".
    WriteFile(dir.filePath("b/cut.ttf"), font.left(600));
    WriteFile(dir.filePath("c/other.otf"), font);
    // A folder that does not exist adds nothing and does not stop the search.
    const QList<TFontInfoPair> list = ListTrueTypeFonts({dir.path(), dir.filePath("missing")});
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0].FontName, "DejaVu Sans");
    EXPECT_TRUE(list[0].FontFilePath.endsWith("a/Upper.TTF"));
    EXPECT_EQ(list[1].FontName, "broken"); // listed under its file name
    EXPECT_EQ(list[2].FontName, "cut");

    TSettings s;
    // Set before the list is loaded, as with a stored position. With three fonts the valid
    // positions are 0 to 2, so 2 is kept, while 7 below goes back to 0.
    s.FontIndex = 2;
    s.LoadFontList({dir.path()});
    EXPECT_EQ(s.SubFontPath(), list[2].FontFilePath);
    s.FontIndex = 7; // a position the list no longer has
    s.LoadFontList({dir.path()});
    EXPECT_EQ(s.FontIndex, 0);
    EXPECT_EQ(s.SubFontName(), "DejaVu Sans");
}

} // namespace
