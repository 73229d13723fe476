// Profiles: reading and applying .pdo files, the lists, names, search and
// deletion.
#include "app/services.h"
#include "encode/optionscontroller.h"
#include "encode/profiles.h"
#include "encode/resolveencoder.h"
#include "logs/logs.h"
#include "testapp.h"
#include "testutil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace OptionLists;

namespace {

// An installation folder with a Profiles folder and a user data folder.
struct ProfileDirs {
    // The temporary folder goes away with this struct, so a ProfileDirs must stay in scope for as
    // long as its paths or a TProfiles made from it are in use.
    QTemporaryDir root;
    QString install() const { return root.filePath("inst"); }
    // The trailing slash is needed because user() appends the file name directly, while install()
    // has none and its callers add their own.
    QString data() const { return root.filePath("data/"); }
    // Both folders are made up front because QFile::open does not create missing parent folders,
    // and write() would then fail.
    ProfileDirs() {
        QDir().mkpath(install() + "/Profiles");
        QDir().mkpath(data());
    }
    // Takes the name without its extension, unlike user(), which takes the full file name so that
    // a test can also store files that are not profiles, such as notes.txt.
    void builtIn(const QString &name, const QByteArray &text) const {
        write(install() + "/Profiles/" + name + ".pdo", text);
    }
    void user(const QString &fileName, const QByteArray &text) const {
        write(data() + fileName, text);
    }
    // ASSERT_TRUE works only in a function returning void, and it leaves only this function: after
    // a failed open the failure is recorded, but the calling test goes on.
    static void write(const QString &path, const QByteArray &text) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    TProfiles profiles() const { return TProfiles(install(), data()); }
};

} // namespace

TEST(Profiles, MissingKeysTakeTheirDefaults) {
    ProfileDirs d;
    d.builtIn("Only codec", "[Main]\nVCodec=4\n");
    testutil::ScopedServices services;
    ConversionOptions o;
    // These three are set before the profile is applied, so that the checks at the end can tell an
    // option that was left alone from one that was reset.
    o.TwoPass = true;
    o.RotateIndex = 3;
    o.X264Advanced = true;
    ASSERT_TRUE(d.profiles().ApplyProfile("Only codec", o));
    EXPECT_EQ(o.VideoCodec, vcH264);
    EXPECT_EQ(o.VideoBitrate, "1024");
    EXPECT_EQ(o.SizeIndex, 13); // "512x384"
    EXPECT_EQ(o.Width, "512");
    // Size item, width and height each have their own default and are not derived from one
    // another: the item reads 512x384 while the height is 320.
    EXPECT_EQ(o.Height, "320");
    EXPECT_EQ(o.FpsIndex, 7);
    EXPECT_EQ(o.FpsText, "25");
    EXPECT_EQ(o.AspectIndex, 1);
    EXPECT_EQ(o.AudioCodec, acMp3);
    EXPECT_EQ(o.AudioBitrate, "128");
    EXPECT_EQ(o.SampleRateText, "44100");
    EXPECT_EQ(o.ChannelsIndex, 1);
    EXPECT_EQ(o.Encoder, enFFmpeg);
    EXPECT_EQ(o.Container, ctMP4);
    // What profiles do not cover stays.
    EXPECT_TRUE(o.TwoPass);
    EXPECT_EQ(o.RotateIndex, 3);
    EXPECT_TRUE(o.X264Advanced);
    EXPECT_TRUE(services.ui.messages.isEmpty());
}

// A list position outside its list starts with the key's default, as a missing key
// does, and the main log names the profile, the key and both values.
TEST(Profiles, ValuesOutOfRangeTakeTheirDefaultsAndAreLogged) {
    ProfileDirs d;
    // VAR=2 and AChan=0 lie inside their lists. They must be kept and must not appear in the log,
    // and AChan also covers the lowest valid position.
    d.builtIn("Broken", "[Main]\nVCodec=99\nVAR=2\nACodec=-1\nASR=40\nAChan=0\n"
                        "Encoder=7\nContainer=1000\n");
    testutil::ScopedServices services;
    // The log is shared through Services and is compared as a whole below, so lines from anything
    // earlier have to go first.
    Services::logs().MainLog.clear();
    TProfileValues v;
    ASSERT_TRUE(TProfiles::ReadProfile(d.profiles().PathOf("Broken"), v));
    EXPECT_EQ(v.VCodec, 2);
    EXPECT_EQ(v.VAR, 2);
    EXPECT_EQ(v.ACodec, 1);
    EXPECT_EQ(v.ASR, 5);
    EXPECT_EQ(v.AChan, 0);
    EXPECT_EQ(v.Encoder, 1);
    EXPECT_EQ(v.Container, 2);
    ConversionOptions o;
    // ApplyProfile takes the name and reads the file itself, so this is the second read, and it
    // adds the same five lines to the log again.
    ASSERT_TRUE(d.profiles().ApplyProfile("Broken", o));
    EXPECT_EQ(o.VideoCodec, vcXvid);
    EXPECT_EQ(o.AudioCodec, acMp3);
    EXPECT_EQ(o.Encoder, enFFmpeg);
    EXPECT_EQ(o.Container, ctMP4);
    EXPECT_EQ(o.AspectIndex, 2);

    QStringList logged;
    // Cuts off everything up to and including "] ". A line without that mark gives -1 + 2 = 1,
    // loses only its first character and so fails the comparison.
    for (const QString &line : Services::logs().MainLog)
        logged << line.mid(line.indexOf("] ") + 2);
    // The upper bound comes from the list itself, so adding an item to a list does not break the
    // expected text.
    const auto range = [](const QStringList &list) {
        return "is out of range (0 to " + QString::number(list.size() - 1) + ")";
    };
    const QStringList once{
        "Profile \"Broken\": VCodec = 99 " + range(VideoCodecs) + "; 2 is used.",
        "Profile \"Broken\": ACodec = -1 " + range(AudioCodecs) + "; 1 is used.",
        "Profile \"Broken\": ASR = 40 " + range(SampleRates) + "; 5 is used.",
        "Profile \"Broken\": Encoder = 7 " + range(Encoders) + "; 1 is used.",
        "Profile \"Broken\": Container = 1000 " + range(Containers) + "; 2 is used.",
    };
    EXPECT_EQ(logged, once + once) << "read twice, logged twice";
    EXPECT_TRUE(services.ui.messages.isEmpty());
}

TEST(Profiles, PalMarksAreRemovedAndSizesMatchTheirItems) {
    struct Case {
        QByteArray size, width, height;
        // The position in VideoSizes, or -1 when no item has exactly this text; width and height
        // are then still taken from their own keys.
        int index;
        const char *w, *h;
    };
    // In the last row the size text still selects item 14, but the width is no number and falls
    // back to its default 512, while the valid height 480 is kept. Each key is judged on its own.
    const Case cases[] = {
        {"720x576(PAL)", "720(PAL)", "576(pal)", 16, "720", "576"},
        {"720x576", "720", "576", 16, "720", "576"},
        {"Original", "640", "480", 0, "640", "480"},
        {"854x480", "854", "480", -1, "854", "480"}, // the list item ends with a space
        {"1000x1000", "1000", "1000", -1, "1000", "1000"},
        {"640x480", "64 -i x", "480", 14, "512", "480"}, // no text can add options
    };
    for (const Case &c : cases) {
        // New folders and new options for each row, so that a value left by one row cannot make
        // the next one pass.
        ProfileDirs d;
        d.builtIn("P", "[Main]\nVideoSize=" + c.size + "\nWidth=" + c.width +
                           "\nHeight=" + c.height + "\n");
        ConversionOptions o;
        ASSERT_TRUE(d.profiles().ApplyProfile("P", o));
        EXPECT_EQ(o.SizeIndex, c.index) << c.size.constData();
        EXPECT_EQ(o.Width, QString(c.w)) << c.size.constData();
        EXPECT_EQ(o.Height, QString(c.h)) << c.size.constData();
    }
}

TEST(Profiles, CustomTextsGoToTheProfilesEncoder) {
    ProfileDirs d;
    d.builtIn("Men", "[Main]\nEncoder=0\nCustomVideo=:trell\nCustomAudio=-af-add hp\n");
    d.builtIn("FF", "[Main]\nEncoder=1\nCustomVideo=-g 50\nCustomAudio=-cutoff 15000\n");
    ConversionOptions o;
    o.FFmpegCustomVideoOn = true;
    o.FFmpegCustomVideoText = "-bf 2";
    // The video switch of MEncoder is on and its audio switch stays off, so applying one profile
    // shows both results.
    o.MEncoderCustomVideoOn = true;
    o.SyncCustomArgs();

    ASSERT_TRUE(d.profiles().ApplyProfile("Men", o));
    EXPECT_EQ(o.Encoder, enMEncoder);
    EXPECT_EQ(o.MEncoderCustomVideoText, ":trell");
    EXPECT_EQ(o.MEncoderCustomAudioText, "-af-add hp");
    EXPECT_EQ(o.FFmpegCustomVideoText, "-bf 2") << "FFmpeg texts untouched";
    // MEncoderCustomVideo holds what takes effect, MEncoderCustomVideoText what was typed. A
    // profile fills in the texts but does not turn a switch on, so the audio text is stored and
    // the effective value stays empty.
    EXPECT_EQ(o.MEncoderCustomVideo, ":trell") << "switch on";
    EXPECT_EQ(o.MEncoderCustomAudio, "") << "switch off: kept off";

    // The same options are used again, so this also shows that a profile for FFmpeg leaves the
    // MEncoder texts from the previous one in place. The switch set at the start makes "-g 50"
    // take effect instead of "-bf 2".
    ASSERT_TRUE(d.profiles().ApplyProfile("FF", o));
    EXPECT_EQ(o.FFmpegCustomVideo, "-g 50");
    EXPECT_EQ(o.FFmpegCustomAudioText, "-cutoff 15000");
    EXPECT_EQ(o.MEncoderCustomVideoText, ":trell");
}

TEST(Profiles, FrameRateThatIsNoItem) {
    ProfileDirs d;
    d.builtIn("Typed", "[Main]\nFPS=24\n");
    d.builtIn("Junk", "[Main]\nFPS=fast -i x\n");
    ConversionOptions o;
    ASSERT_TRUE(d.profiles().ApplyProfile("Typed", o));
    EXPECT_EQ(o.FpsIndex, -1);
    EXPECT_EQ(o.FpsText, "24") << "a typed number is kept for the builders";
    // Applied on top of the result for 24, so both the index -1 and the old text must be replaced.
    // Text that is no number falls back to item 0, not to the 25 that a missing key gives.
    ASSERT_TRUE(d.profiles().ApplyProfile("Junk", o));
    EXPECT_EQ(o.FpsIndex, 0);
    EXPECT_EQ(o.FpsText, "Same as source");
}

TEST(Profiles, ListsBuiltInThenUserAndFindsTheirFiles) {
    ProfileDirs d;
    d.builtIn("b Second", "[Main]\n");
    d.builtIn("A First", "[Main]\n");
    d.user("[User] Mine.pdo", "[Main]\nVCodec=7\n");
    d.user("Stray.pdo", "[Main]\n");
    d.user("notes.txt", "x");
    // The old entry shows that a successful load replaces the list instead of adding to it.
    QStringList names{"old"};
    ASSERT_TRUE(d.profiles().LoadProfiles(names));
    // Built-in names come first, then those of the user folder, without the extension. "b Second"
    // was written before "A First", so the order is not that of creation, and notes.txt is left
    // out.
    EXPECT_EQ(names, QStringList({"A First", "b Second", "[User] Mine", "Stray"}));

    testutil::ScopedServices services;
    ConversionOptions o;
    EXPECT_TRUE(d.profiles().ApplyProfile("[User] Mine", o));
    EXPECT_EQ(o.VideoCodec, vcVP8);
    // A file in the user folder under another name is listed but looked up
    // among the built-in ones.
    const ConversionOptions before = o;
    EXPECT_FALSE(d.profiles().ApplyProfile("Stray", o));
    ASSERT_EQ(services.ui.messages.size(), 1);
    EXPECT_EQ(services.ui.messages[0].text, "Cannot find profile file!");
    EXPECT_EQ(services.ui.messages[0].caption, "Error");
    // Compares the whole options object: a failed call may not change even one choice, and the VP8
    // set by the previous profile is still there.
    EXPECT_TRUE(o == before);
}

TEST(Profiles, MissingProfilesFolderKeepsTheList) {
    QTemporaryDir root;
    TProfiles p(root.filePath("nowhere"), root.path());
    QStringList names{"kept"};
    // The data folder exists here, so a missing Profiles folder alone is enough to make the load
    // fail, and the caller's list must then stay as it was.
    EXPECT_FALSE(p.LoadProfiles(names));
    EXPECT_EQ(names, QStringList({"kept"}));
}

TEST(Profiles, NamesThatCouldLeaveTheFolderAreRefused) {
    // Dots are refused only when they are the whole name, "." or "..", which is why "..x" is
    // valid.
    const std::pair<const char *, bool> names[] = {
        {"Phone", true},  {"My phone 2", true}, {"", false},    {"a/b", false},
        {"a\\b", false},  {"..", false},        {".", false},   {"a:b", false},
        {"x*", false},    {"why?", false},      {"<a>", false}, {"a|b", false},
        {"\"q\"", false}, {"tab\there", false}, {"..x", true},
    };
    for (const auto &[name, valid] : names)
        EXPECT_EQ(TProfiles::IsValidProfileName(name), valid) << name;

    // Neither folder has to exist, as PathOf only builds text. The data folder is given without a
    // final slash here and with one in ProfileDirs; both must give a proper path.
    TProfiles p("/inst", "/data");
    EXPECT_EQ(p.PathOf("[User] Phone"), "/data/[User] Phone.pdo");
    EXPECT_EQ(p.PathOf("Phone"), "/inst/Profiles/Phone.pdo");
    // Starting with the user prefix is not enough, since the rest of the name is checked too. A
    // refused name gives an empty path.
    EXPECT_EQ(p.PathOf("[User]/../../etc/passwd"), "");
    EXPECT_EQ(p.PathOf("../x"), "");
}

TEST(Profiles, SearchMasks) {
    const QStringList names = {"Android Phone", "YouTube HD 1080p", "Vimeo HD 720p", "HD 720p Web",
                               "Audio [mp3]"};
    struct Case {
        const char *text;
        int index;
    };
    // The first match wins: "hd 720" also fits item 3 but gives 2. Case is ignored, the order of
    // the words counts, and blank text finds nothing instead of matching everything.
    const Case cases[] = {
        {"hd 720", 2},  {"HD720", -1},   {"  720", 2}, {"phone", 0}, {"1080", 1},  {"p w", 3},
        {"720 hd", -1}, {"nothing", -1}, {"   ", -1},  {"", -1},     {"v?meo", 2}, {"and*one", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TProfiles::FindProfile(names, c.text), c.index) << c.text;
    // The pattern has to cover the whole text: "xaxxbx" ends in x after the b, so it matches only
    // with the final star.
    EXPECT_TRUE(TProfiles::WildcardMatch("*a*b*", "xaxxbx"));
    EXPECT_FALSE(TProfiles::WildcardMatch("*a*b", "xaxxbx"));
}

TEST(Profiles, SearchBoxAppliesTheMatchAndClearingReturns) {
    testutil::ScopedUserFolders folders;
    testutil::ScopedServices services;
    ProfileDirs d;
    d.builtIn("Phone small", "[Main]\nVCodec=4\nABitrate=64\n");
    d.builtIn("Vimeo HD 720p", "[Main]\nVCodec=7\nACodec=3\nContainer=7\n");
    TToolPaths::SetInstallDirOverride(d.install());
    TTestApp core("Vantri");
    TFolders dataFolders = core.frame.Folders();
    // Only this copy of the folders is redirected, so the controller looks for user profiles in
    // the test's data folder.
    dataFolders.AppData = d.data();
    TOptionsController ctl(core.converter.Options(), core.converter.Choices(), dataFolders);
    ASSERT_TRUE(ctl.LoadProfiles());
    ctl.SetProfileIndex(0);
    ctl.ProfileListChange();
    // The profile says 64 where a missing key would give 128, so this value can only come from the
    // file.
    EXPECT_EQ(core.converter.Options().AudioBitrate, "64");

    ctl.SearchFocused();
    EXPECT_EQ(ctl.SearchChanged("hd 720"), 1);
    EXPECT_EQ(core.converter.Options().VideoCodec, vcVP8);
    EXPECT_EQ(ctl.SearchChanged("no such"), -1);
    EXPECT_EQ(ctl.ProfileIndex(), 1) << "no match changes nothing";
    // Blank text goes back to profile 0, the one chosen before the search began, and applies it
    // again, which brings H264 back in place of the VP8 from the match.
    EXPECT_EQ(ctl.SearchChanged(" "), 0);
    EXPECT_EQ(core.converter.Options().VideoCodec, vcH264);
    // The override is static and would outlast this test, so it is put back for the tests that
    // follow in the same process.
    TToolPaths::SetInstallDirOverride(QString());
}

TEST(Profiles, WriteReadAndDelete) {
    ProfileDirs d;
    TProfileValues v;
    v.VCodec = 12;
    v.VideoSize = "854x480 ";
    v.FPS = "29.97";
    v.CustomVideo = "-tag:v hvc1";
    const TProfiles p = d.profiles();
    ASSERT_TRUE(TProfiles::WriteProfile(p.PathOf("[User] Hevc"), v));
    TProfileValues back;
    ASSERT_TRUE(TProfiles::ReadProfile(p.PathOf("[User] Hevc"), back));
    EXPECT_EQ(back.VCodec, 12);
    EXPECT_EQ(back.FPS, "29.97");
    EXPECT_EQ(back.CustomVideo, "-tag:v hvc1");
    EXPECT_TRUE(p.DeleteProfile("[User] Hevc"));
    // The second call finds no file any more and must report that instead of success.
    EXPECT_FALSE(p.DeleteProfile("[User] Hevc"));
    EXPECT_FALSE(QFile::exists(d.data() + "[User] Hevc.pdo"));
}

// The shipped profiles: enough of them, readable, within the lists, and
// accepted by the start-of-run rules as they are.
TEST(Profiles, BuiltInProfilesAreSound) {
    testutil::ScopedServices services;
    // An empty user folder, so that the list holds the shipped profiles alone.
    QTemporaryDir data;
    const TProfiles p(testutil::installDir(), data.path());
    QStringList names;
    ASSERT_TRUE(p.LoadProfiles(names));
    EXPECT_GE(names.size(), 40);
    EXPECT_GE(TProfiles::FindProfile(names, "hd 720"), 0);
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(TProfiles::IsValidProfileName(name));
        TProfileValues v;
        ASSERT_TRUE(TProfiles::ReadProfile(p.PathOf(name), v));
        EXPECT_TRUE(v.VCodec >= 0 && v.VCodec < VideoCodecs.size());
        EXPECT_TRUE(v.ACodec >= 0 && v.ACodec < AudioCodecs.size());
        EXPECT_TRUE(v.Container >= 0 && v.Container < Containers.size());
        bool sizeItem = false;
        // Items are trimmed because the 854x480 item ends with a space that the text in a profile
        // does not have.
        for (const QString &item : VideoSizes)
            sizeItem = sizeItem || item.trimmed() == v.VideoSize;
        EXPECT_TRUE(sizeItem) << v.VideoSize.toStdString();
        EXPECT_TRUE(FrameRates.contains(v.FPS));
        ConversionOptions o;
        TProfiles::ApplyValues(v, o);
        for (TRuleStage stage : {TRuleStage::BeforeSourceCheck, TRuleStage::AfterSourceCheck,
                                 TRuleStage::BeforeAssembly}) {
            const TRuleOutcome r = ResolveEncoder(o, stage);
            // Anything but Proceed fails, including a question to the user. The options returned
            // by one stage are the input of the next, so the stages must run in this order.
            ASSERT_EQ(r.Result, TRuleOutcome::Proceed) << r.Message.toStdString();
            o = r.Options;
        }
        EXPECT_EQ(o.Encoder, v.Encoder) << "the rules should not need to move it";
    }
}
