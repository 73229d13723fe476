// Awkward file names from adding to the finished files: each name is converted with
// FFmpeg and with MEncoder, its exported script runs in bash, or it is refused up
// front with a message. No name becomes an option or a command, no file is written
// outside the output folder, and no other file is touched.
#include "app/namelength.h"
#include "app/services.h"
#include "awkwardnames.h"
#include "encode/optionlists.h"
#include "logs/logs.h"
#include "media/mediaadder.h"
#include "media/medialist.h"
#include "run/conversionrun.h"
#include "run/jobslot.h"
#include "settings/settings.h"
#include "testapp.h"
#include "testutil.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTextStream>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace testutil;
using namespace OptionLists;

namespace {

constexpr int kParts = 4;

class AwkwardNames : public ::testing::Test {
protected:
    // The names this test converts (all of them unless a part is chosen).
    virtual QStringList Names() const { return awkward::HandledNames(); }

    void SetUp() override {
        TToolPaths::SetInstallDirOverride(installDir());
        core = std::make_unique<TTestApp>(QStringLiteral("Vantri"));
        core->frame.Startup();
        src = folders.root() + QStringLiteral("/src");
        QDir().mkpath(src);
        const QString clip = clipSmall();
        for (const QString &name : Names()) {
            ASSERT_TRUE(QFile::copy(clip, src + '/' + name)) << awkward::Label(name);
            sources << src + '/' + name;
        }
        // Same name in another folder: both outputs must be kept.
        QDir().mkpath(folders.root() + QStringLiteral("/src2"));
        ASSERT_TRUE(QFile::copy(clip, folders.root() + QStringLiteral("/src2/existing.mp4")));
        sources << folders.root() + QStringLiteral("/src2/existing.mp4");

        TTestApp::SetTestRunSettings(1);
        TSettings::Instance().NoFolderStructure = true; // outputs directly in the output folder
    }
    void TearDown() override {
        if (core)
            core->StopRunAndWait();
        TToolPaths::SetInstallDirOverride(QString());
    }

    int Add(const QStringList &files) {
        TMediaAdder &adder = core->converter.Adder();
        return addAndWait(adder, [&] { return adder.AddFiles(files); });
    }

    // Converts every source into out with the current options; returns the outputs
    // in item order.
    QStringList Convert(const QString &out, bool mencoder) {
        QDir().mkpath(out);
        // A file of the user's that has the name the first "existing" output wants.
        precious = out + QStringLiteral("/existing") + (mencoder ? ".avi" : ".mkv");
        QFile keep(precious);
        EXPECT_TRUE(keep.open(QIODevice::WriteOnly));
        keep.write("the user's own file");
        keep.close();

        ConversionOptions &o = core->converter.Options();
        o.Encoder = mencoder ? enMEncoder : enFFmpeg;
        o.VideoCodec = vcMpeg4;
        o.AudioCodec = mencoder ? acMp3 : acMp2;
        o.Container = mencoder ? ctAVI : ctMKV;
        o.TwoPass = false;
        o.OutputFolder = out;
        o.UseSourceFolder = false;
        o.ExportScript = true;
        TConversionRun &run = core->converter.Run();
        QSignalSpy completed(&run, &TConversionRun::completed);
        EXPECT_TRUE(run.Start());
        EXPECT_TRUE(waitFor([&] { return completed.count() == 1; }, 300000));
        EXPECT_TRUE(completed.value(0).value(0).toBool())
            << "not every output was found:\n"
            << Services::logs().MainLog.join('\n').right(3000).toStdString();
        return core->converter.FilesToCheck();
    }

    void CheckOutputs(const QStringList &outputs, const QString &out, const QString &ext) {
        ASSERT_EQ(outputs.size(), sources.size());
        QStringList expectedFiles{precious};
        for (int i = 0; i < sources.size(); ++i) {
            const QFileInfo source(sources[i]);
            const QFileInfo output(outputs[i]);
            SCOPED_TRACE(awkward::Label(source.fileName()));
            EXPECT_EQ(output.absolutePath(), out);
            // Named after the source; a base name over 200 bytes is cut to fit.
            EXPECT_TRUE(output.fileName().startsWith(
                CutToUtf8Bytes(source.completeBaseName(), kMaxOutputBaseBytes)))
                << output.fileName().toStdString();
            EXPECT_TRUE(output.fileName().endsWith(ext)) << output.fileName().toStdString();
            EXPECT_GT(output.size(), 0);
            EXPECT_NEAR(probe(outputs[i]).durationSeconds, 1.5, 0.5);
            expectedFiles << outputs[i];
        }
        expectedFiles.sort();
        // Nothing else was written there, and the user's file is untouched.
        EXPECT_EQ(awkward::FilesBelow(out), expectedFiles);
        EXPECT_EQ(readFile(precious), QByteArray("the user's own file"));
        EXPECT_EQ(outputs.count(out + "/existing" + ext), 0);
        EXPECT_TRUE(outputs.contains(out + "/existing_1" + ext));
        EXPECT_EQ(outputs.contains(out + "/existing_2" + ext), Names().contains("existing.mp4"));
    }

    void CheckNothingExecuted() {
        for (const QString &dir : {folders.root(), QDir::currentPath()})
            for (const QString &file : awkward::FilesBelow(dir))
                EXPECT_FALSE(QFileInfo(file).fileName() == QLatin1String("PWNED"))
                    << file.toStdString();
    }

    ScopedUserFolders folders;
    ScopedServices services;
    std::unique_ptr<TTestApp> core;
    QString src;
    QStringList sources;
    QString precious;
};

// The table split in parts that ctest runs side by side.
class AwkwardNamesPart : public AwkwardNames, public ::testing::WithParamInterface<int> {
protected:
    QStringList Names() const override {
        return awkward::Part(awkward::HandledNames(), GetParam(), kParts);
    }
};

TEST_P(AwkwardNamesPart, ConvertedWithBothEncodersAndTheScriptRunsInBash) {
    ASSERT_EQ(Add(sources), sources.size())
        << (services.ui.messages.isEmpty() ? std::string()
                                           : services.ui.messages.first().text.toStdString());
    EXPECT_TRUE(services.ui.messages.isEmpty());

    const QString outF = folders.root() + QStringLiteral("/out ffmpeg");
    const QStringList ffmpegOutputs = Convert(outF, false);
    CheckOutputs(ffmpegOutputs, outF, ".mkv");
    const QString outM = folders.root() + QStringLiteral("/out 'mencoder'");
    const QStringList mencoderOutputs = Convert(outM, true);
    CheckOutputs(mencoderOutputs, outM, ".avi");
    CheckNothingExecuted();

    // Each exported script, run by bash in an empty folder, writes the same files
    // again and nothing else.
    const struct {
        const char *pattern;
        const QStringList &outputs;
        QString out;
        const char *ext;
    } scripts[] = {{"(FFMpeg)*.sh", ffmpegOutputs, outF, ".mkv"},
                   {"(Mencoder)*.sh", mencoderOutputs, outM, ".avi"}};
    const QString scriptFolder = core->frame.Folders().Script();
    const QString cwd = folders.root() + QStringLiteral("/cwd");
    QDir().mkpath(cwd);
    for (const auto &k : scripts) {
        SCOPED_TRACE(k.pattern);
        const QStringList found =
            QDir(scriptFolder).entryList({QLatin1String(k.pattern)}, QDir::Files);
        ASSERT_EQ(found.size(), 1);
        const QString script = scriptFolder + found[0];
        EXPECT_FALSE(readFile(script).contains("# not exportable"));
        for (const QString &o : k.outputs)
            ASSERT_TRUE(QFile::remove(o));
        QProcess bash;
        bash.setWorkingDirectory(cwd);
        bash.setProcessChannelMode(QProcess::MergedChannels);
        bash.setStandardInputFile(QProcess::nullDevice());
        bash.start(QStringLiteral("/bin/bash"), {script});
        ASSERT_TRUE(bash.waitForFinished(300000));
        EXPECT_EQ(bash.exitCode(), 0) << bash.readAll().right(3000).toStdString();
        precious = k.out + QStringLiteral("/existing") + QLatin1String(k.ext);
        CheckOutputs(k.outputs, k.out, QLatin1String(k.ext));
        EXPECT_TRUE(awkward::FilesBelow(cwd).isEmpty())
            << awkward::FilesBelow(cwd).join('\n').toStdString();
    }
    CheckNothingExecuted();
}

INSTANTIATE_TEST_SUITE_P(Part, AwkwardNamesPart, ::testing::Range(0, kParts));

TEST_F(AwkwardNames, UnusableNamesAreRefusedWithAMessage) {
    // A name that is not UTF-8 reaches the program only with its bad bytes replaced,
    // and an empty file has nothing to convert: both are refused. A double quote is
    // an ordinary character: that file is added.
    const QString quoted = src + '/' + awkward::QuotedName();
    ASSERT_TRUE(QFile::copy(clipSmall(), quoted));
    const QString empty = src + QStringLiteral("/empty.mkv");
    {
        QFile f(empty);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QString latin1Dir = folders.root() + QStringLiteral("/latin1");
    QDir().mkpath(latin1Dir);
    const QByteArray raw = QFile::encodeName(latin1Dir) + '/' + awkward::NotUtf8Name();
    ASSERT_TRUE(awkward::WriteRawFile(raw, readFile(clipSmall())));
    // The name as the program sees it (Qt's folder listing leaves such names out).
    const QString listed = QFile::decodeName(raw);
    ASSERT_FALSE(QFileInfo::exists(listed));

    // Given one by one (as a drop or the open dialog would), and as a list file.
    const QStringList files{sources[0], quoted, listed, empty, sources[1]};
    QSignalSpy rejected(&core->converter.Adder(), &TMediaAdder::fileRejected);
    EXPECT_EQ(Add(files), 3);
    const TMediaList &media = core->converter.MediaList();
    ASSERT_EQ(media.count(), 3);
    EXPECT_EQ(media.item(1).FilePath, quoted);
    EXPECT_EQ(media.item(1).EndPosition, 1); // whole seconds of the 1.5 s clip
    // One message for the adding names both.
    ASSERT_EQ(services.ui.messages.size(), 1);
    EXPECT_TRUE(services.ui.messages[0].text.startsWith("2 files were not added:"));
    EXPECT_TRUE(services.ui.messages[0].text.contains("not valid UTF-8"));
    EXPECT_TRUE(services.ui.messages[0].text.contains("empty.mkv"));
    EXPECT_FALSE(services.ui.messages[0].text.contains(awkward::QuotedName()));
    EXPECT_EQ(rejected.count(), 2);

    services.ui.messages.clear();
    rejected.clear();
    const QString list = folders.root() + QStringLiteral("/list.txt");
    {
        QFile f(list);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QFile::encodeName(sources[0]) + '\n' + QFile::encodeName(quoted) + '\n' + raw +
                '\n' + QFile::encodeName(empty) + '\n' + QFile::encodeName(sources[1]) + '\n');
    }
    TMediaAdder &adder = core->converter.Adder();
    EXPECT_EQ(addAndWait(adder, [&] { return adder.AddFileListFile(list); }), 3);
    EXPECT_EQ(media.count(), 6);
    EXPECT_EQ(media.item(4).FilePath, quoted);
    ASSERT_EQ(services.ui.messages.size(), 1);
    EXPECT_TRUE(services.ui.messages[0].text.contains("line 3 of the list file"));
    EXPECT_TRUE(services.ui.messages[0].text.contains("not valid UTF-8"));
    EXPECT_TRUE(services.ui.messages[0].text.contains("empty.mkv"));
    EXPECT_EQ(rejected.count(), 2);
}

// The built program on a list whose second name is not UTF-8: that name is
// reported, the others are converted, and the exit status says not all was done.
TEST_F(AwkwardNames, HeadlessBatchReportsANameThatIsNotUtf8) {
    const QString out = folders.root() + QStringLiteral("/out");
    const QString data = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) + "/Vantri";
    QDir().mkpath(data);
    QDir().mkpath(out);
    {
        QFile ini(data + QStringLiteral("/info.dat"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        QTextStream(&ini) << "[Options]\nEncoder=1\nVEncoder=" << vcMpeg4 << "\nAEncoder=" << acMp2
                          << "\nContainer=" << ctMKV << "\nOut=" << out
                          << "\nProcessNumber=1\nUnfinished=1\nplaysound=0\nFolderStruct=1\n";
    }
    const QByteArray badName = QFile::encodeName(src) + '/' + awkward::NotUtf8Name();
    ASSERT_TRUE(awkward::WriteRawFile(badName, readFile(clipSmall())));
    const QString list = folders.root() + QStringLiteral("/list.txt");
    {
        QFile f(list);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QFile::encodeName(sources[0]) + "\n" + badName + "\n" +
                QFile::encodeName(sources[2]) + "\n");
    }
    QProcess program;
    program.setStandardInputFile(QProcess::nullDevice());
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(installDir() + QStringLiteral("/vantri"),
                  {QStringLiteral("--quit-when-done"), list, QStringLiteral("runasap")});
    ASSERT_TRUE(program.waitForFinished(180000));
    const QString output = QString::fromUtf8(program.readAll());
    EXPECT_EQ(program.exitCode(), 1) << output.toStdString();
    EXPECT_TRUE(output.contains("Cannot add line 2 of the list file " + list))
        << output.toStdString();
    EXPECT_TRUE(output.contains("not valid UTF-8")) << output.toStdString();
    EXPECT_TRUE(output.contains("Converting: 2 jobs")) << output.toStdString();
    EXPECT_TRUE(output.contains("1 files were not added")) << output.toStdString();
    EXPECT_FALSE(output.contains("all output files found")) << output.toStdString();
    EXPECT_EQ(awkward::FilesBelow(out).size(), 2)
        << awkward::FilesBelow(out).join('\n').toStdString();
}

} // namespace
