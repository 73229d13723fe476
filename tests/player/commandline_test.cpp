// The argument text MPlayer is started with: the exact text for a plain case, the
// parts that depend on the choices, and names that must never turn into options.
#include "external/commandline.h"
#include "player/playercommandline.h"
#include "testutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
class PlayerCommandLine : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        media = touch(QStringLiteral("clip.mp4"));
        env.MPlayerPath = testutil::installedMPlayer();
        env.LinkFolder = dir.filePath(QStringLiteral("links"));
        o.FileName = media;
        o.StartTime = 0;
        o.EndTime = 6;
    }
    QString touch(const QString &name) {
        const QString path = dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("x");
        return path;
    }
    QStringList args() {
        TCommandArgs a;
        EXPECT_TRUE(BuildPlayerArguments(o, env, &a));
        // The text shown is the same arguments, as long as it can be split at all.
        QStringList split;
        if (SplitCommandLine(BuildPlayerCommandLine(o, env), &split)) {
            EXPECT_EQ(split, a.Values());
        }
        return a.Values();
    }
    QTemporaryDir dir;
    QString media;
    TPlayerEnvironment env;
    TPlayerOptions o;
};

TEST_F(PlayerCommandLine, PlainTextWithAndWithoutWindow) {
    o.VideoAspectIndex = 0;
    o.AudioDelay = 0.5;
    o.StartTime = 30;
    o.EndTime = 90;
    o.VideoVolumeLevel = 20;
    EXPECT_EQ(BuildPlayerCommandLine(o, env),
              " -nofs -slave -noquiet -nomouseinput -identify -idx -osdlevel 1  -colorkey 0x101010 "
              " -noautosub  -delay 0.5  -ss 30 -endpos 60 -vo null  -keepaspect -softvol "
              "-softvol-max 300  -volume 20 \"" +
                  media + "\"");
    env.DisplayHandle = 4194311;
    EXPECT_TRUE(BuildPlayerCommandLine(o, env).contains(
        " -endpos 60 -wid 4194311 -vo xv,x11 -zoom  -keepaspect "));
}

TEST_F(PlayerCommandLine, VideoFilterTable) {
    struct Row {
        int size;
        bool crop;
        bool force;
        int rotate;
        QString stream;
        QString expected;
    };
    const QList<Row> rows = {
        {0, true, false, 0, "", ""}, // a crop needs a scale
        {3, false, false, 0, "", " -vf scale=640:480"},
        {3, false, true, 0, "", " -vf scale=640:-2"},
        {3, true, false, 0, "", " -vf crop=100:80:10:20,scale=640:480"},
        {0, false, false, 2, "", " -vf-add rotate=1"},
        {0, false, false, 0, "-1", ""},
        {0, false, false, 0, "2", " -aid 2"},
        {3, true, true, 1, "3", " -vf crop=100:80:10:20,scale=640:-2 -vf-add rotate=0 -aid 3"},
    };
    for (const Row &r : rows) {
        o.VideoSizeIndex = r.size;
        o.VWidth = "640";
        o.VHeight = "480";
        o.Crop = r.crop;
        o.CropW = "100";
        o.CropH = "80";
        o.CropX = "10";
        o.Cropy = "20";
        o.ForceAspect = r.force;
        o.RotateMode = r.rotate;
        o._AudioStream = r.stream;
        EXPECT_EQ(PlayerVideoFilters(o), r.expected) << r.size << r.crop << r.rotate;
    }
}

TEST_F(PlayerCommandLine, AspectTable) {
    const QStringList expected = {
        "-keepaspect",    "-aspect 4/3",      "-aspect 16/9",     "-aspect 1.85/1",
        "-aspect 2.35/1", "-aspect 1.3333/1", "-aspect 1.7777/1", ""};
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(PlayerAspectOption(i), expected[i]) << i;
}

TEST_F(PlayerCommandLine, Subtitles) {
    o.SubtitleOptions.EnableSubtitle = true;
    o.SubtitleOptions.FontPath = touch("font.ttf");
    o.SubtitleOptions.Delay = 0.5;
    o.SubtitleType = TSubtitleType::subfile;
    o.SubtitleFile = touch("clip.srt");
    o.SubtitleOptions.EncodingIndex = 24; // "None"
    QString text = PlayerSubtitleOptions(o, env);
    EXPECT_EQ(text, " -subfont-autoscale 3 -subfont-blur 2 -subfont-outline 2 -subfont \"" +
                        o.SubtitleOptions.FontPath + "\" -subfont-text-scale 15 -sub \"" +
                        o.SubtitleFile + "\" -subpos 100 -subdelay 0.5");
    // A code page goes after "-sub".
    o.SubtitleOptions.EncodingIndex = 0;
    text = PlayerSubtitleOptions(o, env);
    EXPECT_TRUE(text.contains("\" -subcp " + PlayerSubtitleCodePage(0) + " -subpos"))
        << text.toStdString();
    EXPECT_FALSE(PlayerSubtitleCodePage(0).isEmpty());
    EXPECT_EQ(PlayerSubtitleCodePage(99), "Unicode");
    // Styled files keep their styles.
    o.SubtitleOptions.UseSSAStyle = true;
    o.SubtitleFile = touch("clip.ASS");
    EXPECT_EQ(PlayerSubtitleOptions(o, env),
              " -ass -sub \"" + o.SubtitleFile + "\" -ass-styles \"" + o.SubtitleFile + "\"");
    // A missing file, subtitles off, or FFmpeg as the encoder: none at all.
    o.SubtitleFile = dir.filePath("gone.srt");
    EXPECT_EQ(PlayerSubtitleOptions(o, env), " -noautosub ");
    o.SubtitleFile = touch("clip.srt");
    o.Encoder = 1;
    EXPECT_EQ(PlayerSubtitleOptions(o, env), " -noautosub ");
    o.Encoder = 0;
    o.SubtitleOptions.EnableSubtitle = false;
    EXPECT_EQ(PlayerSubtitleOptions(o, env), " -noautosub ");
    // An embedded track is burnt in only with "Enable subtitles" and a chosen track.
    o.SubtitleOptions.EnableSubtitle = true;
    o.SubtitleType = TSubtitleType::embedded;
    o.SubtitleTrackIndex = 0;
    o.SubtitleTrack = "3";
    o.BurnSubtitles = true;
    EXPECT_EQ(PlayerSubtitleOptions(o, env), " -sid 3");
    o.BurnSubtitles = false;
    EXPECT_EQ(PlayerSubtitleOptions(o, env), "");
}

TEST_F(PlayerCommandLine, MissingPlayerGivesNothing) {
    env.MPlayerPath = dir.filePath("no-mplayer");
    EXPECT_EQ(BuildPlayerCommandLine(o, env), "");
}

// Names that look like options, hold quotes, blanks, commas or non-ASCII letters
// reach MPlayer as they are, as one file argument that cannot start with "-".
TEST_F(PlayerCommandLine, AwkwardNamesStayFileArguments) {
    const QStringList names = {"-vo null.mp4", "--help.mp4", "a \"quoted\" name.mp4",
                               "spaces  and, commas.mp4", "Dvořák ünïcode.mp4"};
    for (const QString &name : names) {
        const QString path = touch(name);
        QDir::setCurrent(dir.path());
        o.FileName = name; // relative, as it could come from a list file
        const QStringList a = args();
        ASSERT_FALSE(a.isEmpty()) << name.toStdString();
        const QString file = a.last();
        EXPECT_TRUE(file.startsWith('/')) << name.toStdString();
        EXPECT_EQ(file, QFileInfo(path).absoluteFilePath()) << name.toStdString();
        EXPECT_EQ(a.count(file), 1) << name.toStdString();
        for (const QString &arg : a.mid(0, a.size() - 1))
            EXPECT_FALSE(arg.contains(name)) << name.toStdString();
    }
}

// "-sub" takes a comma-separated list: a comma in the subtitle's name is handed
// over through a link.
TEST_F(PlayerCommandLine, SubtitleWithCommaGoesThroughLink) {
    o.SubtitleOptions.EnableSubtitle = true;
    o.SubtitleType = TSubtitleType::subfile;
    o.SubtitleFile = touch("one,two.srt");
    const QStringList a = args();
    const qsizetype at = a.indexOf("-sub");
    ASSERT_GE(at, 0);
    const QString sub = a.at(at + 1);
    EXPECT_FALSE(sub.contains(',')) << sub.toStdString();
    EXPECT_TRUE(sub.startsWith('/'));
    EXPECT_EQ(QFileInfo(sub).canonicalFilePath(), QFileInfo(o.SubtitleFile).canonicalFilePath());
}
} // namespace
