// DVD-Video folders with awkward names (a double quote too): each is read with the real
// MPlayer and ripped with the real MEncoder into one output folder, or refused up front
// with a message.
// No name becomes an option, no file is written outside the output folder, and the
// user's own file that has an output's name is kept.
#include "app/services.h"
#include "awkwardnames.h"
#include "dvd/dvdreader.h"
#include "dvd/dvdrun.h"
#include "dvd/dvdtitle.h"
#include "dvdfixture.h"
#include "dvdtoolenv.h"
#include "encode/optionlists.h"
#include "logs/logs.h"
#include "testutil.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace OptionLists;

namespace {

struct AwkwardRip : ::testing::Test {
    testutil::ScopedServices services;
    QTemporaryDir tmp;
    QString out;
    QString dvds;
    TDVDRun run;

    void SetUp() override {
        Services::logs().MainLog.clear();
        out = tmp.path() + "/out 'rips'";
        dvds = tmp.path() + "/dvds";
        QDir().mkpath(out);
        QDir().mkpath(dvds);
        const TDVDEnvironment env = DVDToolEnvironment(tmp.path());
        run.SetEnvironment(env);
        run.SetSettingsProvider([this] {
            TDVDRunSettings s;
            s.Title = "Vantri";
            s.DeleteUnfinished = true;
            s.OutputFolder = out;
            return s;
        });
    }

    // A DVD folder under the awkward name: a link to the cached generated one.
    QString DvdNamed(const QString &name) {
        const QString path = dvds + '/' + name;
        EXPECT_TRUE(QFile::link(dvdfixture::Folder("no-audio"), path)) << awkward::Label(name);
        return path;
    }

    QList<TTitle> ReadTitles(const QString &folder, bool *ok, QString *error = nullptr) {
        TDVDReader reader(testutil::installedMPlayer());
        bool done = false;
        QObject::connect(&reader, &TDVDReader::finished, [&](bool result) {
            *ok = result;
            done = true;
        });
        reader.Start(folder);
        EXPECT_TRUE(testutil::waitFor([&] { return done; }, 120000));
        if (error)
            *error = reader.Error();
        return reader.Titles();
    }

    // The choices the DVD tab makes for the whole first title, with its default name.
    static TDVDChoices Choose(const QString &folder, const TTitle &title) {
        TDVDChoices c;
        c.Folder = folder;
        c.HasTitle = true;
        c.Title = title;
        c.TitleIndex = 0;
        c.TitleText = QStringLiteral("Title 1");
        c.DisableAudio = true;
        c.DisableSub = true;
        c.StartChapter = 1;
        c.EndChapter = title.ChapterCount();
        c.OutputName = BuildDVDOutputName(folder, 1, c.StartChapter, c.EndChapter);
        return c;
    }

    static ConversionOptions SmallOptions(const QString &folder) {
        ConversionOptions o;
        o.OutputFolder = folder;
        o.Container = ctAVI;
        o.VideoCodec = vcMpeg4;
        o.AudioCodec = acMp3;
        o.VideoBitrate = "200";
        o.SizeIndex = 2;
        o.Width = "176";
        o.Height = "144";
        o.AspectIndex = 0;
        return o;
    }
};

constexpr int kParts = 3;

class AwkwardRipPart : public AwkwardRip, public ::testing::WithParamInterface<int> {};

TEST_P(AwkwardRipPart, EveryNameIsReadAndRippedIntoTheOutputFolder) {
    // The user's own file has the name the "existing.mp4" rip wants.
    const QString precious = out + "/existing_title1_chapters1-1.avi";
    {
        QFile keep(precious);
        ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
        keep.write("the user's own file");
    }
    const QStringList names = awkward::Part(awkward::HandledNames(), GetParam(), kParts);
    for (const QString &name : names) {
        SCOPED_TRACE(awkward::Label(name));
        const QString folder = DvdNamed(name);
        bool ok = false;
        const QList<TTitle> titles = ReadTitles(folder, &ok);
        ASSERT_TRUE(ok);
        ASSERT_EQ(titles.size(), 1);
        ConversionOptions o = SmallOptions(out);
        QString message;
        ASSERT_TRUE(run.AddJob(o, Choose(folder, titles[0]), &message)) << message.toStdString();
    }
    EXPECT_TRUE(services.ui.messages.isEmpty());
    ASSERT_EQ(run.JobCount(), names.size());

    bool done = false, allFound = false;
    QObject::connect(&run, &TDVDRun::completed, [&](bool result) {
        allFound = result;
        done = true;
    });
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(testutil::waitFor([&] { return done; }, 600000));
    EXPECT_TRUE(allFound) << run.FailedFiles().join(", ").toStdString() << "\n"
                          << Services::logs().MainLog.join("\n").right(3000).toStdString();

    QStringList expected{precious};
    for (int i = 0; i < run.JobCount(); ++i) {
        const QString file = run.Job(i).OutputFile;
        SCOPED_TRACE(awkward::Label(names[i]));
        EXPECT_EQ(run.Row(i).State, TDVDRun::rsDone) << run.Row(i).Progress.toStdString();
        EXPECT_EQ(QFileInfo(file).absolutePath(), out);
        EXPECT_LE(QFile::encodeName(QFileInfo(file).fileName()).size(), awkward::kNameMax);
        // The folder's name (shortened where the whole would not fit) begins the file's.
        const QString stem = QFileInfo(names[i]).completeBaseName().left(20);
        EXPECT_TRUE(QFileInfo(file).fileName().startsWith(stem))
            << QFileInfo(file).fileName().toStdString();
        EXPECT_TRUE(file.endsWith(".avi"));
        EXPECT_NEAR(testutil::probe(file).durationSeconds, 3.0, 0.6);
        expected << file;
    }
    expected.sort();
    EXPECT_EQ(awkward::FilesBelow(out), expected);
    QFile keep(precious);
    ASSERT_TRUE(keep.open(QIODevice::ReadOnly));
    EXPECT_EQ(keep.readAll(), QByteArray("the user's own file"));
    for (const QString &name : names) // the links still lead to the DVD
        EXPECT_TRUE(QFileInfo::exists(dvds + '/' + name + "/VIDEO_TS/VIDEO_TS.IFO"));
    EXPECT_FALSE(QFileInfo::exists(QDir::currentPath() + "/PWNED"));
    EXPECT_FALSE(QFileInfo::exists(tmp.path() + "/PWNED"));
}

// A folder name with a double quote goes to MPlayer and MEncoder as an argument of its
// own: it is read and ripped like any other.
TEST_F(AwkwardRip, FolderWithADoubleQuoteIsReadAndRipped) {
    const QString folder = DvdNamed(awkward::QuotedName());
    bool ok = false;
    QString error;
    const QList<TTitle> titles = ReadTitles(folder, &ok, &error);
    ASSERT_TRUE(ok) << error.toStdString();
    ASSERT_EQ(titles.size(), 1);
    EXPECT_EQ(titles[0].DurationStr, "3.000");
    ConversionOptions o = SmallOptions(out);
    QString message;
    ASSERT_TRUE(run.AddJob(o, Choose(folder, titles[0]), &message)) << message.toStdString();
    bool done = false, allFound = false;
    QObject::connect(&run, &TDVDRun::completed, [&](bool result) {
        allFound = result;
        done = true;
    });
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(testutil::waitFor([&] { return done; }, 600000));
    EXPECT_TRUE(allFound) << Services::logs().MainLog.join("\n").right(3000).toStdString();
    const QString file = run.Job(0).OutputFile;
    EXPECT_EQ(QFileInfo(file).absolutePath(), out);
    EXPECT_TRUE(QFileInfo(file).fileName().startsWith("say \"hi\"")) << file.toStdString();
    EXPECT_NEAR(testutil::probe(file).durationSeconds, 3.0, 0.6);
    EXPECT_EQ(awkward::FilesBelow(out), QStringList{file});
}

// A folder whose name is not valid UTF-8 text reaches the program only with its bad
// bytes replaced: reading says why it cannot go on.
TEST_F(AwkwardRip, FolderNameThatIsNotUtf8IsRefusedWhenRead) {
    const QByteArray raw = QFile::encodeName(dvds) + '/' + awkward::NotUtf8Name();
    ASSERT_EQ(
        ::symlink(QFile::encodeName(dvdfixture::Folder("no-audio")).constData(), raw.constData()),
        0);
    const QString folder = QFile::decodeName(raw);
    bool ok = true;
    QString error;
    EXPECT_TRUE(ReadTitles(folder, &ok, &error).isEmpty());
    EXPECT_FALSE(ok);
    EXPECT_EQ(error, "The DVD folder name is not valid UTF-8 text: " + folder +
                         ". Rename the folder and choose it again.");
}

INSTANTIATE_TEST_SUITE_P(Part, AwkwardRipPart, ::testing::Range(0, kParts));

} // namespace
