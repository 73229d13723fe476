// Reading real DVD-Video folders with the installed MPlayer: titles, streams and
// chapters of a generated disc, titles read side by side, and the bad inputs a
// user can point the reader at.
#include "dvd/dvdreader.h"
#include "dvdfixture.h"
#include "external/processrunner.h"
#include "testutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Copies of what the reader held at the end, so that the tests can look at them after the reader
// itself is gone.
struct Reading {
    bool ok = false;
    QList<TTitle> titles;
    QString error;
    QStringList progress;
};

// Runs one reading to its end and returns what came of it. The signals are connected before
// Start(), so that one sent during the call is not missed. Start() is expected to return true for
// bad folders as well: their failure arrives through finished(false) and Error(), not through the
// return value.
Reading Read(const QString &folder, int parallel = 4) {
    TDVDReader reader(testutil::installedMPlayer());
    reader.SetMaxParallel(parallel);
    Reading r;
    bool done = false;
    QObject::connect(&reader, &TDVDReader::progress, [&](const QString &t) { r.progress << t; });
    QObject::connect(&reader, &TDVDReader::finished, [&](bool ok) {
        r.ok = ok;
        done = true;
    });
    EXPECT_TRUE(reader.Start(folder));
    // The limit is two minutes. A reading that runs into it is reported here with its folder, and
    // the function still returns what the reader has by then.
    EXPECT_TRUE(testutil::waitFor([&] { return done; }, 120000)) << folder.toStdString();
    EXPECT_FALSE(reader.IsReading());
    r.titles = reader.Titles();
    r.error = reader.Error();
    return r;
}

TEST(DVDRead, GeneratedDiscTitlesStreamsAndChapters) {
    const Reading r = Read(dvdfixture::Folder("two-titles"));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    ASSERT_EQ(r.titles.size(), 2);
    const TTitle &t1 = r.titles[0];
    EXPECT_EQ(t1.DurationStr, "6.000");
    EXPECT_EQ(t1.DurationFormatedStr(), "00:00:06.0");
    // Asserted because the next lines index the list.
    ASSERT_EQ(t1.AudioStreams.size(), 2);
    EXPECT_EQ(t1.AudioStreams[0], (TAudioStream{"AC3 (STEREO), EN", "128"}));
    EXPECT_EQ(t1.AudioStreams[1], (TAudioStream{"AC3 (STEREO), FR", "129"}));
    ASSERT_EQ(t1.SubtitleStreams.size(), 1);
    EXPECT_EQ(t1.SubtitleStreams[0], (TSubtitleStream{"EN", "0"}));
    EXPECT_EQ(t1.ChapterCount(), 3);
    // The first chapter's zero start isn't stored: three chapters leave two entries.
    EXPECT_EQ(t1.Chapters, QStringList({"00:00:01.920", "00:00:03.840"}));
    const TTitle &t2 = r.titles[1];
    EXPECT_EQ(t2.DurationStr, "3.000");
    ASSERT_EQ(t2.AudioStreams.size(), 1);
    EXPECT_EQ(t2.AudioStreams[0].Name, "AC3 (STEREO), DE");
    EXPECT_TRUE(t2.SubtitleStreams.isEmpty());
    EXPECT_EQ(t2.ChapterCount(), 1);
    // value(0) gives an empty text when no progress was sent, so this line then fails as a
    // comparison instead of indexing an empty list.
    EXPECT_EQ(r.progress.value(0), "Reading title count");
}

TEST(DVDRead, TitlesInOrderWhateverTheParallelism) {
    const QString folder = dvdfixture::Folder("eight-titles");
    // The reading with one run at a time is the reference; the one with four must give the same
    // length and audio streams at each index.
    const Reading one = Read(folder, 1);
    const Reading four = Read(folder, 4);
    // Both must have succeeded and hold eight titles before the loop indexes them side by side.
    ASSERT_TRUE(one.ok && four.ok);
    ASSERT_EQ(one.titles.size(), 8);
    ASSERT_EQ(four.titles.size(), 8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(four.titles[i].DurationStr, one.titles[i].DurationStr);
        EXPECT_EQ(four.titles[i].AudioStreams, one.titles[i].AudioStreams);
        EXPECT_EQ(four.titles[i].DurationStr, "2.000") << i;
    }
}

// The lines of one MPlayer run, as the reader's runner collects them.
QStringList RunLines(const QString &program, const TCommandArgs &arguments) {
    // The arguments go to the runner as a list of separate values, not as one command text, so a
    // folder name with blanks needs no quoting. The exit code is ignored, since the callers
    // compare the printed lines.
    TProcessRunner runner;
    runner.setProgram(program);
    runner.setArgumentList(arguments.Values());
    bool done = false;
    QObject::connect(&runner, &TProcessRunner::finished, [&](int) { done = true; });
    EXPECT_TRUE(runner.start());
    EXPECT_TRUE(testutil::waitFor([&] { return done; }, 120000));
    return runner.lines();
}

TEST(DVDRead, ARunOverSeveralTitlesReadsEachAsItsOwnRunWould) {
    // Two titles that differ in length, streams and chapters, read by one run.
    const QString folder = dvdfixture::Folder("two-titles");
    const QString mplayer = testutil::installedMPlayer();
    // One run is given both titles; its output is cut into sections keyed by title number, and
    // each section is then parsed like the output of a separate run.
    const QMap<int, QStringList> sections = TDVDReader::SplitTitleOutput(
        RunLines(mplayer, TDVDReader::TitlesInfoArguments(folder, {1, 2})));
    // QMap returns its keys in ascending order, so this checks which titles were found, not the
    // order they were printed in.
    ASSERT_EQ(sections.keys(), QList<int>({1, 2}));
    for (int title : {1, 2}) {
        // The reference: a separate run for this title alone, parsed by the same function.
        const TTitle alone =
            ParseTitleInfo(RunLines(mplayer, TDVDReader::TitleInfoArguments(folder, title)), title);
        const TTitle shared = ParseTitleInfo(sections.value(title), title);
        EXPECT_EQ(shared.DurationStr, alone.DurationStr) << title;
        EXPECT_EQ(shared.AudioStreams, alone.AudioStreams) << title;
        EXPECT_EQ(shared.SubtitleStreams, alone.SubtitleStreams) << title;
        EXPECT_EQ(shared.Chapters, alone.Chapters) << title;
    }
    // Fixed values beside the comparison: if both ways of reading had found nothing, the loop
    // above would still have passed.
    EXPECT_EQ(ParseTitleInfo(sections.value(2), 2).AudioStreams.value(0).Name, "AC3 (STEREO), DE");
    EXPECT_EQ(ParseTitleInfo(sections.value(1), 1).Chapters.size(), 2);
}

TEST(DVDRead, SplittingARunsOutput) {
    const QStringList lines{"MPlayer UNKNOWN-12 (C) 2000-2023 MPlayer Team",
                            "Playing dvd://3.",
                            "ID_DVD_TITLE_3_LENGTH=2.000",
                            "  Playing dvd://5.  ",
                            "Playing dvd://x.",
                            "audio stream: 0 format: ac3 (stereo) language: en aid: 128.",
                            "Exiting... (End of file)"};
    const QMap<int, QStringList> sections = TDVDReader::SplitTitleOutput(lines);
    ASSERT_EQ(sections.keys(), QList<int>({3, 5}));
    EXPECT_EQ(sections.value(3), QStringList({"ID_DVD_TITLE_3_LENGTH=2.000"}));
    // A "Playing" line that names no title ends the section before it; its lines
    // belong to no title.
    EXPECT_TRUE(sections.value(5).isEmpty());
    // A title that was reached but printed nothing still has its key, which tells it apart from a
    // title the run never reached.
    EXPECT_TRUE(TDVDReader::SplitTitleOutput({"Playing dvd://4."}).contains(4));
    EXPECT_TRUE(TDVDReader::SplitTitleOutput({"no title here"}).isEmpty());
}

TEST(DVDRead, TitlesARunDidNotReachAreReadAgain) {
    // An MPlayer that ends after the first title of a list (as a crash would).
    QTemporaryDir tmp;
    const QString fake = tmp.filePath("mplayer");
    // It runs the real MPlayer with the options and the first "dvd://N" only.
    {
        QFile f(fake);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("#!/bin/bash\n"
                               "out=(); seen=0\n"
                               "for a in \"$@\"; do\n"
                               "  if [[ $a == dvd://?* ]]; then seen=$((seen+1)); "
                               "[ $seen -gt 1 ] && continue; fi\n"
                               "  out+=(\"$a\")\n"
                               "done\n"
                               "exec %1 \"${out[@]}\"\n")
                    .arg(testutil::installedMPlayer())
                    .toUtf8());
        // Closing writes the buffered text out, so the script is complete before the reader starts
        // it.
        f.close();
        // A newly created file isn't executable; the owner's right to run it is added to the
        // rights it has.
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    }
    const QString folder = dvdfixture::Folder("eight-titles");
    // The reader takes the script for the player in its count run and its title runs alike.
    TDVDReader reader(fake);
    reader.SetMaxParallel(2);
    bool done = false, ok = false;
    QObject::connect(&reader, &TDVDReader::finished, [&](bool o) {
        ok = o;
        done = true;
    });
    ASSERT_TRUE(reader.Start(folder));
    // The limit is longer than in Read(), since titles left out of one run need further runs.
    ASSERT_TRUE(testutil::waitFor([&] { return done; }, 180000));
    ASSERT_TRUE(ok) << reader.Error().toStdString();
    // A run of the script yields one title at most, so all eight can be there only if the missing
    // ones were asked for again.
    ASSERT_EQ(reader.Titles().size(), 8);
    for (const TTitle &t : reader.Titles()) {
        EXPECT_EQ(t.DurationStr, "2.000");
        EXPECT_EQ(t.AudioStreams.size(), 1);
    }
}

TEST(DVDRead, TitleWithoutAudio) {
    const Reading r = Read(dvdfixture::Folder("no-audio"));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    ASSERT_EQ(r.titles.size(), 1);
    // A missing audio stream is no error: the title is still listed, with its length and an empty
    // stream list.
    EXPECT_TRUE(r.titles[0].AudioStreams.isEmpty());
    EXPECT_EQ(r.titles[0].DurationStr, "3.000");
}

// The runs' command texts, as logs show them; the folder is one argument of its own.
TEST(DVDRead, ArgumentsKeepTheFolderWhole) {
    const QString folder = QStringLiteral("/media/say \"hi\" $(touch PWNED)");
    // Text() starts with a blank and puts quotes around the folder without escaping the quotes
    // inside it, so it is a text to read. The value the player gets is checked through Values()
    // below.
    EXPECT_EQ(TDVDReader::TitleCountArguments(folder).Text(),
              " -msglevel identify=6 -frames 0 -vo null -quiet dvd:// -dvd-device \"" + folder +
                  "\"");
    EXPECT_EQ(TDVDReader::TitleInfoArguments(folder, 12).Text(),
              " -msglevel identify=6 -frames 0 -vo null -quiet dvd://12 -dvd-device \"" + folder +
                  "\"");
    // With several titles the device option stands before them: MPlayer applies an option that
    // follows a file to that file only, so placed after the first title it would not hold for the
    // second.
    const TCommandArgs several = TDVDReader::TitlesInfoArguments(folder, {2, 3});
    EXPECT_EQ(several.Text(), " -msglevel identify=6 -frames 0 -vo null -quiet -dvd-device \"" +
                                  folder + "\" dvd://2 dvd://3");
    EXPECT_EQ(several.Values().count(folder), 1);
    // A list of one title gives the same arguments as the call for a single title, with the device
    // after it.
    EXPECT_EQ(TDVDReader::TitlesInfoArguments(folder, {4}),
              TDVDReader::TitleInfoArguments(folder, 4));
}

TEST(DVDRead, PathsWithBlanksQuotesDashesAndNonAscii) {
    QTemporaryDir tmp;
    // The names cover what an argument can be misread by: blanks, a leading dash that looks like
    // an option, characters outside ASCII, and quotes, command substitutions and a semicolon that
    // a shell would act on.
    for (const char *name : {"My DVD (2)", "-leading dash", "Überraschung ñ 日本",
                             "say \"hi\" $(touch PWNED) `touch PWNED`; it's  two"}) {
        const QString folder =
            dvdfixture::CopyOf("two-titles", tmp.path(), QString::fromUtf8(name));
        const Reading r = Read(folder);
        EXPECT_TRUE(r.ok) << name << ": " << r.error.toStdString();
        EXPECT_EQ(r.titles.size(), 2) << name;
    }
    // Also the VIDEO_TS folder itself, as a mounted disc shows it.
    const Reading inner = Read(dvdfixture::Folder("two-titles") + "/VIDEO_TS");
    EXPECT_EQ(inner.titles.size(), 2) << inner.error.toStdString();
    // Nothing in a name was run.
    EXPECT_FALSE(QFileInfo::exists(tmp.path() + "/PWNED"));
    // touch with a bare name would create its file in the working directory of the process, so
    // that folder is checked as well as the temporary one.
    EXPECT_FALSE(QFileInfo::exists(QDir::currentPath() + "/PWNED"));
}

TEST(DVDRead, FoldersThatAreNotReadableDiscs) {
    QTemporaryDir tmp;
    const QString empty = tmp.path() + "/empty";
    QDir().mkpath(empty);
    const QString random = tmp.path() + "/random";
    // This folder has a VIDEO_TS folder with a file in it, but no structure file: the right folder
    // name alone must not make it a disc.
    QDir().mkpath(random + "/VIDEO_TS");
    for (const char *name : {"a.txt", "VIDEO_TS/noise.bin"}) {
        QFile f(random + "/" + name);
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray(4096, 'x'));
    }
    const QString fakeIfo = tmp.path() + "/fakeifo";
    QDir().mkpath(fakeIfo + "/VIDEO_TS");
    {
        // A structure file with the right name but meaningless content gets past the folder check,
        // so the reading fails later, when no title is found, and with another message.
        QFile f(fakeIfo + "/VIDEO_TS/VIDEO_TS.IFO");
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray(2048, '\x5a'));
    }
    struct Case {
        QString folder;
        const char *says;
    } cases[] = {{empty, "is not a DVD-Video folder"},
                 {random, "is not a DVD-Video folder"},
                 {fakeIfo, "No title could be read"},
                 {tmp.path() + "/missing", "is not a DVD-Video folder"}};
    for (const Case &c : cases) {
        const Reading r = Read(c.folder);
        EXPECT_FALSE(r.ok) << c.folder.toStdString();
        // After a failure the title list is empty, so a caller can't take up leftovers.
        EXPECT_TRUE(r.titles.isEmpty());
        EXPECT_TRUE(r.error.contains(c.says)) << r.error.toStdString();
    }
}

TEST(DVDRead, TruncatedVobStillListsItsTitles) {
    QTemporaryDir tmp;
    const QString folder = dvdfixture::CopyOf("two-titles", tmp.path(), "cut");
    QFile vob(folder + "/VIDEO_TS/VTS_01_1.VOB");
    // Only the first third of the video data is kept. The copy is cut, not the shared fixture
    // folder, which other tests read too.
    ASSERT_TRUE(vob.resize(vob.size() / 3));
    const Reading r = Read(folder);
    // The structure files are whole: the titles are listed; ripping finds the cut.
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.titles.size(), 2);
}

TEST(DVDRead, MissingPlayerEndsWithAMessage) {
    TDVDReader reader("/nonexistent/mplayer");
    // ok starts as true, so the false expected below can only have come from the signal.
    bool done = false, ok = true;
    QObject::connect(&reader, &TDVDReader::finished, [&](bool o) {
        ok = o;
        done = true;
    });
    // The return value isn't looked at: whatever it is, the failure has to arrive through
    // finished, which the next line waits for.
    reader.Start(dvdfixture::Folder("two-titles"));
    ASSERT_TRUE(testutil::waitFor([&] { return done; }, 30000));
    EXPECT_FALSE(ok);
    EXPECT_TRUE(reader.Error().contains("MPlayer")) << reader.Error().toStdString();
}

TEST(DVDRead, CancelEndsTheReadingAndASecondStartWaits) {
    TDVDReader reader(testutil::installedMPlayer());
    bool done = false, ok = true;
    QObject::connect(&reader, &TDVDReader::finished, [&](bool o) {
        ok = o;
        done = true;
    });
    ASSERT_TRUE(reader.Start(dvdfixture::Folder("eight-titles")));
    // The refused call must leave the running reading alone; it returns false and the first
    // reading goes on until it is cancelled.
    EXPECT_FALSE(reader.Start(dvdfixture::Folder("two-titles"))); // one reading at a time
    // A cancelled reading also ends with finished, with false, so code that waits for that signal
    // doesn't hang.
    reader.Cancel();
    ASSERT_TRUE(testutil::waitFor([&] { return done; }, 30000));
    EXPECT_FALSE(ok);
    // Titles read before the cancel are not handed out as if they were the whole disc.
    EXPECT_TRUE(reader.Titles().isEmpty());
}

} // namespace
