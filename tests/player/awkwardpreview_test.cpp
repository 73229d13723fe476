// Previewing files with awkward names with the real MPlayer (without a picture, as
// here without a display): each file is played as itself, never read as an option,
// and nothing else is run or written.
#include "awkwardnames.h"
#include "player/player.h"
#include "playerclip.h"
#include "testutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

namespace {

bool Alive(qint64 pid) {
    return pid > 0 && ::kill(pid_t(pid), 0) == 0;
}

constexpr int kParts = 2;

class AwkwardPreview : public ::testing::TestWithParam<int> {};

TEST_P(AwkwardPreview, EveryNamePlaysAsThatFile) {
    QTemporaryDir dir;
    const QString media = dir.filePath("media");
    QDir().mkpath(media);
    TPlayerEnvironment env;
    env.MPlayerPath = testutil::installedMPlayer();
    env.LinkFolder = dir.filePath("links");
    QDir::setCurrent(media); // a name read as a command would write here

    // The handled names, and a double quote.
    QStringList names = awkward::HandledNames();
    names << awkward::QuotedName();
    names = awkward::Part(names, GetParam(), kParts);
    for (const QString &name : names) {
        SCOPED_TRACE(awkward::Label(name));
        const QString path = media + '/' + name;
        ASSERT_TRUE(QFile::copy(playerclip::redClip(), path));
        TPlayer player(env);
        player.KeepMplayerOutput = true;
        player.Options.FileName = path;
        player.Options.StartTime = 0;
        player.Options.EndTime = 8;
        ASSERT_TRUE(player.StartPlaying());
        const auto output = [&] { return player.MplayerConsoleOutput().join('\n'); };
        // MPlayer has opened this very file: its size and length, and playback begins.
        ASSERT_TRUE(testutil::waitFor(
            [&] { return output().contains("Starting playback") || player.MplayerProgress() >= 1; },
            60000))
            << output().toStdString();
        EXPECT_TRUE(output().contains("ID_VIDEO_WIDTH=320")) << output().toStdString();
        EXPECT_TRUE(output().contains("ID_LENGTH=8")) << output().toStdString();
        // Handed over as it is, not through a link (the console text shows a tab as
        // blanks and a line break as two lines).
        if (!name.contains('\t') && !name.contains('\n')) {
            EXPECT_TRUE(output().contains("ID_FILENAME=" + path + "\n")) << output().toStdString();
        }
        const qint64 pid = player.ProcessId();
        player.Stop();
        EXPECT_TRUE(testutil::waitFor([&] { return !Alive(pid); }, 10000));
    }
    // Only the media files are there: nothing was run or written by a name.
    QStringList expected = names;
    expected.sort();
    QStringList present = QDir(media).entryList(QDir::Files | QDir::Hidden);
    present.sort();
    EXPECT_EQ(present, expected);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("PWNED")));
    EXPECT_TRUE(QDir(env.LinkFolder).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Part, AwkwardPreview, ::testing::Range(0, kParts));

} // namespace
