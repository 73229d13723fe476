// Sources whose names hold a double quote or a command substitution, converted by the
// real run with the converter's own job assembly, with FFmpeg and with MEncoder (the
// MEncoder path into MP4 with Ogg Vorbis runs all five tools), and then again by the
// exported script under sh. Every output is there, and nothing in a name was run. The
// media items are either the ones the probe gives for the clip or made by adding the
// files through the media adder, as the user does.
#include "runfixture.h"

#include "app/services.h"
#include "awkwardnames.h"
#include "encode/encodejobs.h"
#include "encode/optionlists.h"
#include "logs/logs.h"
#include "media/mediaadder.h"
#include "media/medialist.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace testutil;
using namespace OptionLists;

namespace {

// The test host with the converter's job assembly over hand-made media items: the
// item the probe gives for the clip, under the awkward name.
class AssemblyHost : public TestHost {
public:
    QList<TFileInfoItem> MediaItems;
    ConversionOptions Options;
    int Encoder = enFFmpeg;
    TEncodeEnvironment Environment;

    QList<TToolJob> CreateEncodeJobs(int index) override {
        const TItemEncodeJobs made =
            ::CreateEncodeJobs(MediaItems, index, Options, Encoder, false, Environment);
        EXPECT_TRUE(made.Error.isEmpty()) << made.Error.toStdString();
        for (const TToolJob &job : made.Jobs) {
            EXPECT_TRUE(WriteJobFiles(job));
            Expected += job.FilesToCheck;
            Temp += job.TempFiles;
        }
        return made.Jobs;
    }
};

// The clip as the converter's probe describes it: 1.5 s of 96x64 MPEG-4 video with
// AAC sound.
TFileInfoItem SmallClipItem(const QString &path) {
    TFileInfoItem item;
    item.FilePath = path;
    item.FFMmpegVideoID = 0;
    item.MEncoderVideoID = 0;
    item.VideoWidth = 96;
    item.VideoHeight = 64;
    item.AudioTracks = {QStringLiteral("AAC, 44100 HZ")};
    item.AudioIDs = {1};
    item.AudioMencoderIDs = {1};
    item.AudioExtensions = {QStringLiteral(".aac")};
    item.AudioIndex = 0;
    item.StartPosition = 0;
    item.EndPosition = 2;
    item.ConstDuration = 2;
    return item;
}

struct Case {
    const char *name;
    int encoder;
    int video, audio, container;
    const char *ext;
    bool added = false; // the items come from the media adder
};

// The items the media adder makes for the files, in order.
QList<TFileInfoItem> AddedItems(const QStringList &files) {
    TMediaList list;
    TMediaAdder adder(list, installedFFmpeg(), installedMPlayer());
    EXPECT_EQ(addAndWait(adder, [&] { return adder.AddFiles(files); }), files.size());
    QList<TFileInfoItem> items;
    for (int i = 0; i < list.count(); ++i)
        items << list.item(i);
    return items;
}

class QuotedNames : public ::testing::TestWithParam<Case> {};

TEST_P(QuotedNames, ConvertedByTheRunAndByTheScript) {
    const Case &c = GetParam();
    RunFixture f;
    auto host = std::make_unique<AssemblyHost>();
    const QString src = host->Dir.filePath(QStringLiteral("src"));
    const QString cwd = host->Dir.filePath(QStringLiteral("cwd"));
    QDir().mkpath(src);
    QDir().mkpath(cwd);
    const QStringList names{QStringLiteral("say \"hi\".mkv"),
                            QStringLiteral("$(touch PWNED) `touch PWNED`; it's.mkv")};
    for (const QString &name : names) {
        ASSERT_TRUE(QFile::copy(clipSmall(), src + "/" + name));
        host->Items << src + "/" + name;
        if (!c.added)
            host->MediaItems << SmallClipItem(src + "/" + name);
    }
    if (c.added) {
        host->MediaItems = AddedItems(host->Items);
        ASSERT_EQ(host->MediaItems.size(), names.size());
        for (int i = 0; i < names.size(); ++i) {
            EXPECT_EQ(host->MediaItems[i].FilePath, host->Items[i]);
            EXPECT_EQ(host->MediaItems[i].EndPosition, 1); // whole seconds of the 1.5 s clip
            EXPECT_EQ(host->MediaItems[i].AudioIDs, QList<int>{1});
            EXPECT_EQ(host->MediaItems[i].FFMmpegVideoID, 0);
        }
    }
    host->Script = true;
    host->Processes = 1;
    host->Mencoder = c.encoder == enMEncoder;
    host->Encoder = c.encoder;
    host->Options.OutputFolder = host->OutDir;
    host->Options.NoFolderStructure = true;
    host->Options.SizeIndex = 0;
    host->Options.AspectIndex = 0;
    host->Options.VideoCodec = c.video;
    host->Options.AudioCodec = c.audio;
    host->Options.Container = c.container;
    TEncodeEnvironment &env = host->Environment;
    env.AppDataFolder = host->Dir.filePath(QStringLiteral("data")) + "/";
    env.TempFolder = host->Dir.filePath(QStringLiteral("tmp")) + "/";
    QDir().mkpath(env.AppDataFolder);
    QDir().mkpath(env.TempFolder);
    env.FFmpegPath = installDir() + QStringLiteral("/FFmpeg/ffmpeg");
    env.MencoderPath = installDir() + QStringLiteral("/MEncoder/mencoder");
    env.Mp4BoxPath = installDir() + QStringLiteral("/MP4Box");
    env.DVDRenamePath = installDir() + QStringLiteral("/dvdrenametool");
    f.run.reset();
    f.host = std::move(host);
    f.run = std::make_unique<TConversionRun>(*f.host, f.encoders, f.list);
    AssemblyHost &h = static_cast<AssemblyHost &>(*f.host);

    QSignalSpy completed(f.run.get(), &TConversionRun::completed);
    ASSERT_TRUE(f.run->Start());
    ASSERT_TRUE(waitFor([&] { return completed.count() == 1; }, 300000));
    EXPECT_TRUE(completed.first().first().toBool())
        << Services::logs().MainLog.join('\n').right(3000).toStdString();
    const QStringList outputs = h.Expected;
    ASSERT_EQ(outputs.size(), 2);
    for (int i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(outputs[i].toStdString());
        EXPECT_EQ(outputs[i], h.OutDir + "/" + QFileInfo(names[i]).completeBaseName() + c.ext);
        const Probe p = probe(outputs[i]);
        EXPECT_EQ(p.videoStreams, 1);
        EXPECT_EQ(p.audioStreams, 1);
        EXPECT_NEAR(p.durationSeconds, 1.5, 0.5);
    }
    // Only the outputs are left in the output folder: the slot removed each job's
    // intermediates when the job ended.
    QStringList sorted = outputs;
    sorted.sort();
    EXPECT_EQ(awkward::FilesBelow(h.OutDir), sorted);
    for (const QString &temp : h.Temp)
        EXPECT_FALSE(QFileInfo::exists(temp)) << temp.toStdString();

    // The exported script, run by sh in an empty folder, writes the same files again.
    const QStringList found = QDir(h.ScriptFolder()).entryList({"*.sh"}, QDir::Files);
    ASSERT_EQ(found.size(), 1);
    const QString script = h.ScriptFolder() + found[0];
    for (const QString &o : outputs)
        ASSERT_TRUE(QFile::remove(o));
    QProcess sh;
    sh.setWorkingDirectory(cwd);
    sh.setProcessChannelMode(QProcess::MergedChannels);
    sh.setStandardInputFile(QProcess::nullDevice());
    sh.start(QStringLiteral("/bin/sh"), {script});
    ASSERT_TRUE(sh.waitForFinished(300000));
    EXPECT_EQ(sh.exitCode(), 0) << sh.readAll().right(3000).toStdString() << "\n"
                                << readFile(script).toStdString();
    for (const QString &o : outputs)
        EXPECT_GT(QFileInfo(o).size(), 0) << o.toStdString();
    EXPECT_TRUE(awkward::FilesBelow(cwd).isEmpty())
        << awkward::FilesBelow(cwd).join('\n').toStdString();
    // Nothing in a name was run, by the run or by the script.
    for (const QString &dir : {h.Dir.path(), QDir::currentPath()})
        for (const QString &file : awkward::FilesBelow(dir))
            EXPECT_NE(QFileInfo(file).fileName(), QStringLiteral("PWNED")) << file.toStdString();
}

const Case kCases[] = {
    {"FFmpegMkv", enFFmpeg, vcMpeg4, acMp2, ctMKV, ".mkv"},
    {"MencoderAvi", enMEncoder, vcMpeg4, acMp3, ctAVI, ".avi"},
    // MEncoder, audio extraction, raw video, MP4Box, FFmpeg re-encode and renaming.
    {"MencoderMp4Vorbis", enMEncoder, vcMpeg4, acVorbis, ctMP4, ".mp4"},
    // Added by the user through the probe.
    {"AddedFFmpegMkv", enFFmpeg, vcMpeg4, acMp2, ctMKV, ".mkv", true},
    {"AddedMencoderAvi", enMEncoder, vcMpeg4, acMp3, ctAVI, ".avi", true},
};

INSTANTIATE_TEST_SUITE_P(Tools, QuotedNames, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
