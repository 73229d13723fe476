// Sources whose names come near the file system's 255 bytes: every output and
// intermediate name a run writes for them (pass logs, extracted streams, "_temp"
// files, "_1" forms) still fits, so each converts with FFmpeg and with MEncoder into
// its own complete file in the output folder.
#include "app/services.h"
#include "awkwardnames.h"
#include "encode/optionlists.h"
#include "logs/logs.h"
#include "media/mediaadder.h"
#include "run/conversionrun.h"
#include "run/jobslot.h"
#include "settings/settings.h"
#include "testapp.h"
#include "testutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace testutil;
using namespace OptionLists;

namespace {

QString Repeat(const char *utf8, int times) {
    return QString::fromUtf8(utf8).repeated(times);
}

// The sources, each 250 bytes or more with its extension.
const QString kAscii = Repeat("A", 246) + QStringLiteral(".mp4");               // 250 bytes
const QString kThreeByte = QStringLiteral("a") + Repeat("\u65e5", 83) + ".mp4"; // 254 bytes
const QString kTwinX = Repeat("B", 220) + Repeat("x", 26) + ".mp4";             // equal in their
const QString kTwinY = Repeat("B", 220) + Repeat("y", 26) + ".mp4";             // first 220 bytes
const QString kTaken = Repeat("C", 246) + QStringLiteral(".mp4"); // its cut output exists

struct RunSetup {
    const char *what;
    int encoder;
    int video;
    int audio;
    int container;
    bool twoPass;
    const char *ext;
};

class LongNames : public ::testing::TestWithParam<RunSetup> {
protected:
    void SetUp() override {
        TToolPaths::SetInstallDirOverride(installDir());
        core = std::make_unique<TTestApp>(QStringLiteral("Vantri"));
        core->frame.Startup();
        const QString src = folders.root() + QStringLiteral("/src");
        QDir().mkpath(src);
        const QString clip = clipSmall();
        for (const QString &name : {kAscii, kThreeByte, kTwinX, kTwinY, kTaken}) {
            ASSERT_EQ(name.toUtf8().size() >= 250, true);
            ASSERT_TRUE(QFile::copy(clip, src + '/' + name)) << awkward::Label(name);
            sources << src + '/' + name;
        }
        TTestApp::SetTestRunSettings(0); // one process: the names are chosen in list order
        TSettings::Instance().NoFolderStructure = true; // outputs directly in the output folder
    }
    void TearDown() override {
        if (core)
            core->StopRunAndWait();
        TToolPaths::SetInstallDirOverride(QString());
    }

    ScopedUserFolders folders;
    ScopedServices services;
    std::unique_ptr<TTestApp> core;
    QStringList sources;
};

TEST_P(LongNames, EveryNameTheRunWritesFits) {
    const RunSetup &k = GetParam();
    TMediaAdder &adder = core->converter.Adder();
    ASSERT_EQ(addAndWait(adder, [&] { return adder.AddFiles(sources); }), sources.size());

    const QString out = folders.root() + QStringLiteral("/out");
    QDir().mkpath(out);
    // A file of the user's under the name the last source's output is cut to.
    const QString precious = out + '/' + Repeat("C", 200) + QLatin1String(k.ext);
    {
        QFile keep(precious);
        ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
        keep.write("the user's own file");
    }

    ConversionOptions &o = core->converter.Options();
    o.Encoder = k.encoder;
    o.VideoCodec = k.video;
    o.AudioCodec = k.audio;
    o.Container = k.container;
    o.TwoPass = k.twoPass;
    o.OutputFolder = out;
    o.UseSourceFolder = false;
    TConversionRun &run = core->converter.Run();
    QSignalSpy completed(&run, &TConversionRun::completed);
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(waitFor([&] { return completed.count() == 1; }, 300000));
    EXPECT_TRUE(completed.value(0).value(0).toBool())
        << Services::logs().MainLog.join('\n').right(3000).toStdString();

    QStringList outputs = core->converter.FilesToCheck();
    ASSERT_EQ(outputs.size(), sources.size());
    for (int i = 0; i < sources.size(); ++i) {
        const QFileInfo source(sources[i]);
        const QFileInfo output(outputs[i]);
        SCOPED_TRACE(awkward::Label(source.fileName()));
        EXPECT_EQ(output.absolutePath(), out);
        // Named after its source: the first 150 bytes are the source's own.
        EXPECT_EQ(output.fileName().toUtf8().left(150), source.fileName().toUtf8().left(150));
        EXPECT_TRUE(output.fileName().endsWith(QLatin1String(k.ext)))
            << output.fileName().toStdString();
        EXPECT_LE(output.fileName().toUtf8().size(), awkward::kNameMax);
        EXPECT_GT(output.size(), 0);
        EXPECT_NEAR(probe(outputs[i]).durationSeconds, 1.5, 0.5);
    }
    // Cut on a character boundary with nothing dropped but the tail.
    EXPECT_TRUE(outputs[1].endsWith(QStringLiteral("/a") + Repeat("\u65e5", 66) + k.ext))
        << outputs[1].toStdString();
    // The twins share their cut name: the second gets "_1"; a taken name gets "_1".
    EXPECT_EQ(outputs[2], out + '/' + Repeat("B", 200) + k.ext);
    EXPECT_EQ(outputs[3], out + '/' + Repeat("B", 200) + "_1" + k.ext);
    EXPECT_EQ(outputs[4], out + '/' + Repeat("C", 200) + "_1" + k.ext);
    EXPECT_EQ(readFile(precious), QByteArray("the user's own file"));
    // Nothing else is left in the output folder: the intermediates are gone.
    outputs << precious;
    outputs.sort();
    EXPECT_EQ(awkward::FilesBelow(out), outputs);
}

INSTANTIATE_TEST_SUITE_P(Encoders, LongNames,
                         ::testing::Values(RunSetup{"FFmpeg two passes", enFFmpeg, vcMpeg4, acMp2,
                                                    ctMKV, true, ".mkv"},
                                           RunSetup{"MEncoder two passes into MP4", enMEncoder,
                                                    vcMpeg4, acMp3, ctMP4, true, ".mp4"},
                                           RunSetup{"MEncoder with Vorbis audio", enMEncoder,
                                                    vcMpeg4, acVorbis, ctAVI, false, ".avi"}),
                         [](const ::testing::TestParamInfo<RunSetup> &info) {
                             QString name = QString::fromLatin1(info.param.what);
                             name.remove(QLatin1Char(' '));
                             return name.toStdString();
                         });

} // namespace
