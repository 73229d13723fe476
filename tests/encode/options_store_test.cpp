// The options' info.dat keys: file contents, defaults, bad values, and a
// round trip through a restart of the headless program.
#include "app/services.h"
#include "encode/mainstate.h"
#include "encode/optionscontroller.h"
#include "encode/optionstore.h"
#include "logs/logs.h"
#include "settings/inifile.h"
#include "testapp.h"
#include "testutil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace OptionLists;

namespace {

// Returns the path so that a caller can create the file and name it in one expression. The QFile
// destructor closes the file on return, which flushes the text before anyone reads it.
QString WriteFile(const QString &path, const QByteArray &text) {
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text);
    return path;
}

// Every field a user can change, set away from its default.
void ChangeEverything(ConversionOptions &o) {
    o.VideoCodec = vcH264;
    o.AudioCodec = acVorbis;
    o.Container = ctMKV;
    o.Encoder = enFFmpeg;
    o.TwoPass = true;
    o.BurnSubtitles = true;
    o.OutputFolder = "/tmp/out folder";
    o.UseSourceFolder = true;
    o.ExportScript = true;
    o.VideoBitrate = "2000";
    o.VideoCBR = true;
    // An index of -1 marks a size typed by hand. The list cannot bring 854 by 480 back from it, so
    // a round trip depends on the width and height being stored themselves.
    o.SizeIndex = -1;
    o.Width = "854";
    o.Height = "480";
    o.ForceAspect = true;
    // The setter changes FpsText together with the index; writing FpsIndex directly would leave
    // the old text behind.
    o.SetFpsIndex(7);
    o.AspectIndex = 2;
    o.AudioBitrate = "192";
    o.SetSampleRateIndex(6);
    o.ChannelsIndex = 2;
    o.NoMpegAudioId = false;
    o.X264Advanced = true;
    o.X264ProfileIndex = 3;
    o.X264PresetIndex = 7;
    o.SetX264LevelIndex(13);
    o.X264TuneIndex = 2;
    o.X264UseCRF = true;
    o.X264CRF = "20.5";
    o.X265Advanced = true;
    o.X265PresetIndex = 4;
    o.ProResProfileIndex = 3;
    o.ProResQuality = "5";
    o.FlacLevel = "8";
    o.FFmpegCustomVideoOn = true;
    o.FFmpegCustomVideoText = "-g 50";
    o.FFmpegCustomAudioText = "-cutoff 15000"; // switch off, text kept
    o.MEncoderCustomVideoOn = true;
    o.MEncoderCustomVideoText = ":trell";
    o.MEncoderCustomAudioOn = true;
    o.MEncoderCustomAudioText = "-af-add hp";
    // Must follow the custom switches and texts above, because it works out the arguments from
    // them. FFmpegCustomVideo becomes "-g 50", while FFmpegCustomAudio stays empty as its switch
    // is off.
    o.SyncCustomArgs();
    o.FFmpegExtraArgs = "-map_metadata -1";
    o.MEncoderExtraArgs = "-quiet";
    o.DeinterlaceEnabled = true;
    o.DeinterlaceMethod = 4;
    o.CropEnabled = true;
    o.CropWidth = "300";
    o.CropHeight = "200";
    o.CropX = "10";
    o.CropY = "0";
    o.RotateIndex = 8;
    o.VolumeEnabled = true;
    o.VolumeDb = "-12";
    o.VolumePercent = 37;
}

} // namespace

TEST(OptionStore, FirstStartGivesTheDefaults) {
    QTemporaryDir dir;
    // Nothing has been written to the new folder, so no key is found and the load has only its
    // defaults to give.
    const TIniFile ini(dir.filePath("info.dat"));
    ConversionOptions o;
    // Starting from changed values proves that the load itself writes the defaults. With a fresh
    // object, a field the load skipped would still look right.
    ChangeEverything(o);
    OptionStore::LoadCodecOptions(ini, o);
    const ConversionOptions d;
    EXPECT_EQ(o.VideoBitrate, "512");
    EXPECT_EQ(o.SizeIndex, 6);
    EXPECT_EQ(o.Width, "352");
    EXPECT_EQ(o.Height, "288");
    EXPECT_EQ(o.FpsIndex, 0);
    EXPECT_EQ(o.AspectIndex, 1);
    EXPECT_EQ(o.SampleRateText, "44100");
    EXPECT_EQ(o.ChannelsIndex, 1);
    EXPECT_TRUE(o.NoMpegAudioId);
    EXPECT_EQ(o.X264CRF, "23");
    EXPECT_EQ(o.ProResQuality, "13");
    EXPECT_EQ(o.FlacLevel, "12");
    // This held "-g 50" before the load, so the derived argument has to be reset along with the
    // stored switch and text.
    EXPECT_EQ(o.FFmpegCustomVideo, "");
    EXPECT_FALSE(o.X264Advanced);
}

TEST(OptionStore, WrittenKeysUseTheirSections) {
    QTemporaryDir dir;
    TIniFile ini(dir.filePath("info.dat"));
    ConversionOptions o;
    ChangeEverything(o);
    OptionStore::SaveCodecOptions(ini, o);
    // The fallback passed to each read differs from the expected value, so a missing key or a
    // wrong section fails the check. VSize, for example, falls back to 0 while -1 is expected.
    EXPECT_EQ(ini.ReadString("Options", "VBitrateStr", ""), "2000");
    EXPECT_EQ(ini.ReadInteger("Options", "VSize", 0), -1);
    EXPECT_EQ(ini.ReadString("Options", "FCustom2", ""), "-g 50");
    EXPECT_EQ(ini.ReadInteger("Options", "FCustom", 0), 1);
    // The audio switch is stored as 0 although its text is filled in. Switch and text have
    // separate keys, which lets the text outlive being switched off.
    EXPECT_EQ(ini.ReadInteger("Options", "FCustomA", 1), 0);
    EXPECT_EQ(ini.ReadInteger("x264", "Level", 0), 13);
    EXPECT_EQ(ini.ReadString("x264", "crf2", ""), "20.5");
    EXPECT_EQ(ini.ReadInteger("x265", "Preset", 0), 4);
    // ProResQuality is text in the options, but its key must read back as an integer: "5" gives 5.
    EXPECT_EQ(ini.ReadInteger("prores", "Quality", 0), 5);
    EXPECT_EQ(ini.ReadInteger("mpeg", "audioid2", 1), 0);
    EXPECT_EQ(ini.ReadInteger("Options", "FlacComp", 0), 8);
}

TEST(OptionStore, BadStoredValuesFallBackInsteadOfReachingACommand) {
    QTemporaryDir dir;
    // The values fail in different ways: extra text after a number, an index past the end of its
    // list, a negative index, and a word where a number belongs. The width begins with valid
    // digits, so a parser that stopped at the first other character would wrongly accept 640.
    const QString path = WriteFile(dir.filePath("info.dat"),
                                   "[OPTIONS]\nWidth=640 -i /etc/passwd\nHeight=480\nVSIZE=77\n"
                                   "VFPS=40\nASR=-3\nFlacComp=99\n[x264]\ncrf2=fast\nLevel=17\n"
                                   "[Effect]\nCropW=10;rm\nCropH=20\n[effects]\nVolM=-900\n"
                                   "VolF=abc\n");
    const TIniFile ini(path);
    ConversionOptions o;
    OptionStore::LoadCodecOptions(ini, o);
    EXPECT_EQ(o.Width, "352");
    // Each key is judged on its own. The good height is kept although the width beside it fell
    // back, which leaves 352 by 480, a mix of default and stored value.
    EXPECT_EQ(o.Height, "480") << "key names ignore letter case";
    EXPECT_EQ(o.SizeIndex, 6);
    EXPECT_EQ(o.FpsIndex, 0);
    // The text has to follow the index when a fallback is used, not only when a stored value is
    // accepted.
    EXPECT_EQ(o.FpsText, "Same as source");
    // The fallback is the field's own default, not simply the first item: -3 becomes 5, the index
    // of 44100.
    EXPECT_EQ(o.SampleRateIndex, 5);
    EXPECT_EQ(o.FlacLevel, "12");
    EXPECT_EQ(o.X264CRF, "23");
    EXPECT_EQ(o.X264LevelIndex, 0);
}

// Every stored value that cannot be used starts with its default and leaves one main-log
// line naming the key, the stored value and the value used; usable ones leave none.
TEST(OptionStore, ValuesOutOfRangeAreLoggedWithTheDefaultUsed) {
    testutil::ScopedServices services;
    // The log is compared as a whole further down, so lines left from setting up the services
    // would break the match.
    Services::logs().MainLog.clear();
    QTemporaryDir dir;
    // Usable values such as VFPS=3, ASR=5, Height=480 and Preset=2 are mixed in with the bad ones.
    // They must load as written and add no line to the log.
    const QString path = WriteFile(
        dir.filePath("info.dat"),
        "[Options]\nVSize=77\nVFPS=3\nVAR=-2\nASR=5\nAChan=9\nWidth=6x\nHeight=480\n"
        "FlacComp=99\nVEncoder=1000\nContainer=1\nEncoder=-1\n[x264]\nLevel=17\ncrf2=fast\n"
        "Preset=2\n[prores]\nQuality=-4\nProfile=3\n");
    const TIniFile ini(path);
    ConversionOptions o;
    TMainWindowChoices c;
    // The codec options are loaded before the main window state, and the expected log lines below
    // rely on that order.
    OptionStore::LoadCodecOptions(ini, o);
    MainState::LoadMainWindowState(ini, o, c, "/docs/Vantri/", "/docs");
    EXPECT_EQ(o.SizeIndex, 6);
    EXPECT_EQ(o.FpsIndex, 3);
    EXPECT_EQ(o.AspectIndex, 1);
    EXPECT_EQ(o.ChannelsIndex, 1);
    EXPECT_EQ(o.Width, "352");
    EXPECT_EQ(o.FlacLevel, "12");
    EXPECT_EQ(o.X264LevelIndex, 0);
    EXPECT_EQ(o.X264CRF, "23");
    EXPECT_EQ(o.X264PresetIndex, 2);
    // A quality of -4 ends at 0, the low end of its range, whereas a file without the key gives
    // 13.
    EXPECT_EQ(o.ProResQuality, "0");
    EXPECT_EQ(o.ProResProfileIndex, 3);
    EXPECT_EQ(o.VideoCodec, vcXvid);
    EXPECT_EQ(o.Container, 1);
    EXPECT_EQ(o.Encoder, enMEncoder);

    QStringList logged;
    // Keeps what follows the first "] ", so a changing prefix does not matter. In a line without
    // that mark indexOf gives -1, the cut starts at 1, and the lost first character makes the
    // comparison fail.
    for (const QString &line : Services::logs().MainLog)
        logged << line.mid(line.indexOf("] ") + 2);
    // The upper limit comes from the list's size, so the expected texts stay right when items are
    // added to a list.
    const auto last = [](const QStringList &list) { return QString::number(list.size() - 1); };
    // Comparing whole lists checks the wording, the order and that there is no extra line. The
    // order is the one in which the loader reads: Width is reported before AChan although the file
    // has them the other way round. Only VSize allows -1, its mark for a typed size. The
    // parentheses around the QStringList keep the preprocessor from splitting it at its commas
    // into further macro arguments.
    EXPECT_EQ(
        logged,
        (QStringList{
            "Codec Options: VSize = 77 is out of range (-1 to " + last(VideoSizes) +
                "); 6 is used.",
            "Codec Options: VAR = -2 is out of range (0 to " + last(Aspects) + "); 1 is used.",
            "Codec Options: Width = 6x is not a whole number; 352 is used.",
            "Codec Options: AChan = 9 is out of range (0 to " + last(Channels) + "); 1 is used.",
            "Codec Options: FlacComp = 99 is out of range (0 to 12); 12 is used.",
            "Codec Options: Level = 17 is out of range (0 to " + last(X264Levels) + "); 0 is used.",
            "Codec Options: crf2 = fast is not a number from 0 to 51; 23 is used.",
            "Codec Options: Quality = -4 is out of range (0 to 32); 0 is used.",
            "Main window: VEncoder = 1000 is out of range (0 to " + last(VideoCodecs) + "); " +
                QString::number(vcXvid) + " is used.",
            "Main window: Encoder = -1 is out of range (0 to " + last(Encoders) + "); " +
                QString::number(enMEncoder) + " is used.",
        }));
}

TEST(OptionStore, MainWindowKeysAndDefaults) {
    QTemporaryDir dir;
    TIniFile ini(dir.filePath("info.dat"));
    ConversionOptions o;
    TMainWindowChoices c;
    // With no file yet, the output folder and the last directory come from the two paths passed
    // in.
    MainState::LoadMainWindowState(ini, o, c, "/docs/Vantri/", "/docs");
    EXPECT_EQ(o.VideoCodec, vcXvid);
    EXPECT_EQ(o.AudioCodec, acMp3);
    EXPECT_EQ(o.OutputFolder, "/docs/Vantri/");
    EXPECT_EQ(c.LastDir, "/docs");
    EXPECT_EQ(c.ProfileIndex, 866);
    EXPECT_TRUE(c.ConvertDownloaded);
    EXPECT_TRUE(c.CheckUpdates);

    // Sections and keys are spelled here in other letter cases than the program uses, and must
    // still be found. The 4 is an index into VideoCodecs and comes back as vcH264.
    ini.WriteString("OPTIONS", "VENCODER", "4");
    ini.WriteString("Options", "Sub", "yes");
    ini.WriteString("options", "trim", "1");
    ini.WriteString("DVD", "postencode", "3");
    MainState::LoadMainWindowState(ini, o, c, "/docs/Vantri/", "/docs");
    EXPECT_EQ(o.VideoCodec, vcH264);
    EXPECT_FALSE(o.BurnSubtitles) << "\"yes\" is no integer";
    EXPECT_TRUE(c.NoTrim);
    EXPECT_EQ(c.DvdPostEncode, 3);
}

// Every value survives closing the program and starting it again.
TEST(OptionStore, RestartOfTheHeadlessProgramKeepsEveryChoice) {
    testutil::ScopedUserFolders folders;
    testutil::ScopedServices services;
    TToolPaths::SetInstallDirOverride(testutil::installDir());
    // Declared outside the block because the first program instance is destroyed at the block's
    // end. The copy taken there is what the second instance is compared with.
    ConversionOptions saved;
    {
        TTestApp core("Vantri");
        // Creates the folder and any missing parents before the controller loads or saves; mkpath
        // also succeeds if it already exists.
        QDir().mkpath(core.frame.Folders().AppData);
        TOptionsController ctl(core.converter.Options(), core.converter.Choices(),
                               core.frame.Folders());
        // The order matters: the main window state comes last because it applies the stored
        // profile. That needs the profile list, and a later codec load would overwrite what the
        // profile set.
        ctl.LoadCodecOptions();
        ctl.LoadFilterSettings();
        ASSERT_TRUE(ctl.LoadProfiles());
        ctl.LoadMainWindowState();
        EXPECT_EQ(ctl.ProfileIndex(), 866);
        EXPECT_EQ(ctl.ProfileName(), "") << "no entry 866 in the shipped list";
        // The changes go into the converter's own options, not through the controller. The saves
        // below pick them up because the controller works on the same object.
        ChangeEverything(core.converter.Options());
        core.converter.Choices().LastDir = "/media/clips";
        core.converter.Choices().ConvertDownloaded = false;
        core.converter.Choices().DvdPostEncode = 2;
        // No profile has index -1. A valid index would apply that profile at the second start and
        // replace the codec values being tested.
        core.converter.Choices().ProfileIndex = -1;
        saved = core.converter.Options();
        ctl.SaveCodecOptions();
        ctl.SaveFilterSettings();
        ctl.SaveMainWindowState();
    }
    TTestApp core("Vantri");
    TOptionsController ctl(core.converter.Options(), core.converter.Choices(),
                           core.frame.Folders());
    ctl.LoadCodecOptions();
    ctl.LoadFilterSettings();
    ASSERT_TRUE(ctl.LoadProfiles());
    ctl.LoadMainWindowState();
    // The Settings values come from the Settings model, not from this round trip.
    saved.ProcessCount = core.converter.Options().ProcessCount;
    saved.SubFontPath = core.converter.Options().SubFontPath;
    saved.NoTrim = core.converter.Options().NoTrim;
    EXPECT_TRUE(core.converter.Options() == saved);
    // The comparison above only reports true or false; these checks name the field and show its
    // value when something is lost.
    EXPECT_EQ(core.converter.Options().Width, "854");
    EXPECT_EQ(core.converter.Options().RotateIndex, 8);
    EXPECT_EQ(core.converter.Options().VolumePercent, 37);
    EXPECT_EQ(core.converter.Options().FFmpegCustomAudioText, "-cutoff 15000");
    // The saved text came back on the line above, but the argument stays empty because the switch
    // was saved as off.
    EXPECT_EQ(core.converter.Options().FFmpegCustomAudio, "");
    EXPECT_EQ(core.converter.Choices().LastDir, "/media/clips");
    EXPECT_FALSE(core.converter.Choices().ConvertDownloaded);
    EXPECT_EQ(core.converter.Choices().DvdPostEncode, 2);
    // The services span both runs, so a message raised in either of them would show up here.
    EXPECT_TRUE(services.ui.messages.isEmpty());
}

// A saved profile choice is applied right after loading, over the codec keys.
TEST(OptionStore, SavedProfileWinsOverSavedCodecKeys) {
    testutil::ScopedUserFolders folders;
    testutil::ScopedServices services;
    TToolPaths::SetInstallDirOverride(testutil::installDir());
    TTestApp core("Vantri");
    QDir().mkpath(core.frame.Folders().AppData);
    TOptionsController ctl(core.converter.Options(), core.converter.Choices(),
                           core.frame.Folders());
    // The list has to be loaded first: the index is looked up in it here, and the stored choice is
    // applied from it later.
    ASSERT_TRUE(ctl.LoadProfiles());
    // Finding the profile by name keeps the test independent of its position. indexOf gives -1 for
    // a missing name, and the assertion then stops the test before that is stored as a choice.
    const int index = ctl.ProfileNames().indexOf("Audio Only - MP3 320 kbps");
    ASSERT_GE(index, 0);
    {
        // The block destroys this TIniFile before LoadMainWindowState reads the stored keys.
        TIniFile ini(core.frame.Folders().InfoDat());
        ini.WriteInteger("Options", "Profile", index);
        // Both codecs contradict the profile, which has no video and uses MP3. Seeing vcH264 or
        // acAAC after the load would mean the codec keys were applied last.
        ini.WriteInteger("Options", "VEncoder", vcH264);
        ini.WriteInteger("Options", "AEncoder", acAAC);
        ini.WriteBool("Options", "TwoPass", true);
    }
    ctl.LoadMainWindowState();
    EXPECT_EQ(core.converter.Options().VideoCodec, vcNone);
    EXPECT_EQ(core.converter.Options().AudioCodec, acMp3);
    EXPECT_EQ(core.converter.Options().AudioBitrate, "320");
    EXPECT_TRUE(core.converter.Options().TwoPass) << "profiles do not cover two-pass";
}
