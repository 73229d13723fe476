// The one command-line parser: which starts run without windows, and what the
// positional arguments mean (the list file and "runasap").
#include "app/startoptions.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(StartOptions, HeadlessRunsAreTheTerminalOnes) {
    const struct {
        QStringList args;
        bool headless;
    } cases[] = {
        {{"vantri"}, false},
        {{"vantri", "a.mkv", "b.mkv"}, false},
        {{"vantri", "--quit-when-done", "list.txt", "runasap"}, true},
        {{"vantri", "--dvd", "D"}, true},
        {{"vantri", "--dvd", "D", "--title", "1"}, true},
        {{"vantri", "--download", "links.txt", "--playlists"}, true},
        // Screenshots render the windows, whatever else is asked.
        {{"vantri", "--screenshots", "S", "--dvd", "D"}, false},
        {{"vantri", "--screenshots", "S", "--download", "L"}, false},
        {{"vantri", "--screenshots", "S", "--quit-when-done"}, false},
        // Qt's options do not make a window run.
        {{"vantri", "-platform", "xcb", "--dvd", "D"}, true},
    };
    for (const auto &c : cases) {
        const TStartOptions o = TStartOptions::Parse(c.args);
        EXPECT_TRUE(o.Error.isEmpty()) << o.Error.toStdString();
        EXPECT_EQ(o.Headless(), c.headless) << c.args.join(' ').toStdString();
    }
}

TEST(StartOptions, ListFileAndRunAsapComeFromThePositionalArguments) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString list = dir.path() + "/clips.TXT";
    QFile(list).open(QIODevice::WriteOnly);
    const QString media = dir.path() + "/clip.mkv";
    QFile(media).open(QIODevice::WriteOnly);
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());

    const struct {
        QStringList args;
        QString listFile;
        bool runAsap;
    } cases[] = {
        {{"vantri", "--quit-when-done", list, "runasap"}, list, true},
        {{"vantri", "clips.TXT", "RunAsap"}, list, true}, // relative, any case
        {{"vantri", "--", list, "runasap"}, list, true},  // after the end of options
        {{"vantri", media, "runasap"}, "", true},         // media, not a list
        {{"vantri", dir.path() + "/missing.txt", "runasap"}, "", true},
        {{"vantri", dir.path(), "runasap"}, "", true}, // a folder
        {{"vantri", list}, list, false},
        {{"vantri", list, media, "runasap"}, list, false}, // "runasap" counts as argument 2 only
        {{"vantri", "runasap"}, "", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const TStartOptions o = TStartOptions::Parse(c.args);
        EXPECT_EQ(o.ListFile, c.listFile);
        EXPECT_EQ(o.RunAsap, c.runAsap);
    }
    QDir::setCurrent(previous);
}

} // namespace
