/*
 * Drives TMediaAdder with real probe tools on generated clips and checks the rows that end up in a
 * TMediaList. Each test builds files in the fixture's temporary folder, starts an adding through
 * testutil::addAndWait and then compares the rows, the main log and the recorded user messages.
 * The log and the messages are shared through the fixture's services, so tests that add several
 * times clear them or count across the rounds. Several tests repeat the same adding with different
 * numbers of runs and files per run, since grouping must not change the outcome.
 */
#include "app/services.h"
#include "external/mediainfo.h"
#include "logs/logs.h"
#include "media/mediaadder.h"
#include "media/medialist.h"
#include "testutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Creates missing parent folders and replaces an existing file. The file is closed on return, so
// the tools see all the bytes. A failed ASSERT leaves this helper alone; the calling test goes on.
void writeFile(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

// QFile::copy doesn't overwrite, so the target must be a new name. The target path is returned to
// let calls be nested in lists.
QString copyClip(const QString &from, const QString &to) {
    QDir().mkpath(QFileInfo(to).absolutePath());
    EXPECT_TRUE(QFile::copy(from, to)) << to.toStdString();
    return to;
}

// Two seconds of picture without a sound track, for the rows that have no audio to select.
QString videoOnly() {
    return testutil::makeMedia("video_only.mp4",
                               {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=2",
                                "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
}

// Keeps the first third of a good clip. Whether a duration can still be read from it isn't fixed,
// so tests must accept both outcomes.
QString truncatedMp4(const QString &dir) {
    QFile src(testutil::clipVideoAudio());
    EXPECT_TRUE(src.open(QIODevice::ReadOnly));
    const QByteArray all = src.readAll();
    const QString path = dir + "/truncated.mp4";
    writeFile(path, all.left(all.size() / 3));
    return path;
}

// The parts of a row that must not depend on how files were grouped for probing. The defaulted
// comparison covers each member, so a field added here is compared without further work.
struct ItemFacts {
    QString path;
    int end;
    QStringList audio;
    QList<int> audioIds;
    QList<int> mencoderIds;
    QStringList subtitleFiles;
    QStringList subtitleTracks;
    int audioIndex;
    int video;
    bool operator==(const ItemFacts &) const = default;
};

// Reads the rows in list order, so comparing two results compares the order of the files too. On
// the way it checks that the name column shows the bare file name.
QList<ItemFacts> facts(const TMediaList &list) {
    QList<ItemFacts> all;
    for (int i = 0; i < list.count(); ++i) {
        const TFileInfoItem &it = list.item(i);
        all.append({it.FilePath, it.EndPosition, it.AudioTracks, it.AudioIDs, it.AudioMencoderIDs,
                    it.SubtitleFiles, it.SubtitleTracks, it.AudioIndex, it.FFMmpegVideoID});
        EXPECT_EQ(list.rowText(i, TMediaList::FileNameColumn), QFileInfo(it.FilePath).fileName());
    }
    return all;
}

// Log lines without their time stamps.
QStringList withoutTimes(QStringList lines) {
    // Cuts everything before the first "]", so "[time] Duration is zero: x" becomes "] Duration is
    // zero: x". A line without a bracket stays whole, because mid(-1) returns the full text. The
    // list is a copy; the log itself isn't changed.
    for (QString &line : lines)
        line = line.mid(line.indexOf(']'));
    return lines;
}

// GoogleTest builds a new fixture for each test, which gives each one its own services and an
// empty folder.
class MediaAdderTest : public ::testing::Test {
protected:
    void SetUp() override { TMediaInfoLib::load(); }
    testutil::ScopedServices services;
    QTemporaryDir dir;
};

// Mixes usable files with ones that can't be probed, in one call. The good ones must arrive in
// their given order, whatever stands between them.
TEST_F(MediaAdderTest, BadInputGetsAClearOutcome) {
    const QString d = dir.path();
    const QString good = copyClip(testutil::clipVideoAudio(), d + "/with space.mp4");
    const QString unicode = copyClip(testutil::clipAudioOnly(), d + "/müsik ☃.mp3");
    const QString dash = copyClip(testutil::clipVideoAudio(), d + "/-i.mp4");
    const QString silent = copyClip(videoOnly(), d + "/silent.mp4");
    const QString quote = copyClip(testutil::clipVideoAudio(), d + "/say \"hi\".mp4");
    const QString empty = d + "/empty.mkv";
    writeFile(empty, {});
    const QString junk = d + "/junk.mkv";
    QByteArray bytes(30000, '\0');
    // A fixed pattern of byte values from 0 to 250, starting 13, 151, 38. It is the same in each
    // run, unlike random data, which might by chance resemble a media header.
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 7919 + 13) % 251);
    writeFile(junk, bytes);
    const QString truncated = truncatedMp4(d);

    TMediaList list;
    TMediaAdder adder(list, testutil::installedFFmpeg(), testutil::installedMPlayer());
    const int added = testutil::addAndWait(adder, [&] {
        return adder.AddFiles(
            {good, empty, junk, truncated, d + "/missing.mp4", unicode, dash, quote, silent});
    });
    // The names are collected first because the row numbers below depend on whether the truncated
    // clip was accepted.
    const QStringList names = [&] {
        QStringList n;
        for (int i = 0; i < list.count(); ++i)
            n.append(QFileInfo(list.item(i).FilePath).fileName());
        return n;
    }();
    // The truncated MP4 may or may not keep a readable duration; all else is fixed.
    QStringList expected = {"with space.mp4", "müsik ☃.mp3", "-i.mp4", "say \"hi\".mp4",
                            "silent.mp4"};
    // With empty.mkv and junk.mkv refused, the truncated clip would directly follow the first
    // file, so it belongs at position 1.
    if (names.contains("truncated.mp4"))
        expected.insert(1, "truncated.mp4");
    EXPECT_EQ(names, expected);
    // The number reported for the adding must agree with the rows really there.
    EXPECT_EQ(added, list.count());

    const QStringList &log = Services::logs().MainLog;
    const QString joined = log.join('\n');
    // The leading "] " pins the text to the start of the message, right after the time stamp.
    EXPECT_TRUE(joined.contains("] Duration is zero: empty.mkv")) << joined.toStdString();
    EXPECT_TRUE(joined.contains("] Duration is zero: junk.mkv"));
    EXPECT_FALSE(joined.contains("missing.mp4")); // skipped silently
    // The files the probe could not use are named in one message; the name holding a
    // double quote is not among them.
    ASSERT_EQ(services.ui.messages.size(), 1);
    EXPECT_EQ(services.ui.messages[0].caption, "Error");
    EXPECT_FALSE(services.ui.messages[0].text.contains("say \"hi\""));
    EXPECT_TRUE(services.ui.messages[0].text.contains("Duration is zero: empty.mkv"))
        << services.ui.messages[0].text.toStdString();
    EXPECT_TRUE(services.ui.messages[0].text.contains("Duration is zero: junk.mkv"));

    // Looked up by name, as an accepted truncated clip moves the later rows down by one.
    const int silentRow = int(names.indexOf("silent.mp4"));
    // Without an audio stream the index is -1, and the selection falls back to "1" and ".wav"
    // instead of reaching into an empty list.
    EXPECT_EQ(list.item(silentRow).AudioIndex, -1);
    EXPECT_EQ(list.item(silentRow).SelectedAudio(), "1");
    EXPECT_EQ(list.item(silentRow).SelectedAudioExt(), ".wav");
    EXPECT_EQ(list.item(silentRow).EndPosition, 2);
    EXPECT_EQ(list.rowText(silentRow, TMediaList::DurationColumn), "00:00:02");
    // The leading dash name was probed as a file, not taken as an option.
    const int dashRow = int(names.indexOf("-i.mp4"));
    EXPECT_EQ(list.item(dashRow).EndPosition, 3);
    // Stream 0 is the video, so the sound has index 1.
    EXPECT_EQ(list.item(dashRow).AudioIDs, QList<int>{1});
    EXPECT_EQ(list.item(names.indexOf("müsik ☃.mp3")).ConstDuration, 3);
    EXPECT_EQ(list.item(names.indexOf("say \"hi\".mp4")).EndPosition, 3);
}

// Makes a 2 s clip (MPEG-4 video, MP2 sound) under the name given, with FFmpeg.
void makeClip(const QString &path) {
    // The arguments go to FFmpeg as a list, so no shell sees the path. Callers pass an absolute
    // path, which keeps a name such as "-dash.mkv" from standing at the start of the argument.
    QProcess ffmpeg;
    // Merged so that readAll in the failure message below includes what FFmpeg writes to its error
    // output.
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    ffmpeg.start(testutil::installedFFmpeg(),
                 {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=96x64:rate=10:duration=2",
                  "-f", "lavfi", "-i", "sine=duration=2", "-c:v", "mpeg4", "-c:a", "mp2",
                  "-shortest", path});
    ASSERT_TRUE(ffmpeg.waitForFinished(120000));
    ASSERT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAll().toStdString();
}

// Names a shell or an argument text would take apart, and a name that looks like an
// option: each reaches the probe tools as one argument, on the plain path (a probe
// per file) and in grouped runs, and nothing in a name is run.
TEST_F(MediaAdderTest, AnyFileNameIsProbedAsOneArgument) {
    const QStringList names = {"say \"hi\".mkv", "$(touch PWNED).mp4", "a;b`touch X`.avi",
                               "-dash.mkv",      "ünï 名前 ☃.mkv",     "plain.mkv"};
    QStringList files;
    for (const QString &name : names) {
        files.append(dir.path() + "/" + name);
        makeClip(files.back());
    }
    // Taken after the clips are made and before any probing, so a file that a name's shell text
    // creates shows up as a difference at the end.
    const QStringList made = QDir(dir.path()).entryList(QDir::Files, QDir::Name);

    const struct {
        int runs;
        int filesPerRun;
    } setups[] = {{1, 1}, {1, 8}, {2, 3}};
    // Six files are probed one by one, then with room for all of them in a single run, then at
    // three a run with two runs at once.
    for (const auto &setup : setups) {
        SCOPED_TRACE(testing::Message() << setup.runs << " runs of " << setup.filesPerRun);
        // A new list for each setup, so row i is again names[i].
        TMediaList list;
        TMediaAdder adder(list, testutil::installedFFmpeg(), testutil::installedMPlayer());
        adder.SetParallelProbes(setup.runs);
        adder.SetFilesPerProbe(setup.filesPerRun);
        EXPECT_EQ(testutil::addAndWait(adder, [&] { return adder.AddFiles(files); }), names.size());
        ASSERT_EQ(list.count(), names.size());
        for (int i = 0; i < list.count(); ++i) {
            SCOPED_TRACE(names[i].toStdString());
            const TFileInfoItem &it = list.item(i);
            EXPECT_EQ(it.FilePath, files[i]);
            EXPECT_EQ(it.EndPosition, 2);
            // These clips hold video as stream 0 and sound as stream 1, whatever their container.
            // For the MEncoder side just the number of tracks is checked.
            EXPECT_EQ(it.FFMmpegVideoID, 0);
            EXPECT_EQ(it.AudioIDs, QList<int>{1});
            EXPECT_EQ(it.AudioMencoderIDs.size(), 1);
        }
        // The messages aren't cleared between setups, so this covers all rounds so far.
        EXPECT_TRUE(services.ui.messages.isEmpty());
    }
    // No file came into being: not in the clips' folder, not where the tests run.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files, QDir::Name), made);
    for (const QString planted : {"PWNED", "X"}) {
        EXPECT_FALSE(QFileInfo::exists(dir.path() + "/" + planted));
        EXPECT_FALSE(QFileInfo::exists(QDir::current().filePath(planted)));
    }
}

// One file per run, one run at a time, gives the reference; each other setup must then produce the
// same rows and the same log.
TEST_F(MediaAdderTest, GroupedAndParallelAddingMatchesOneAtATime) {
    // Every kind of test file, with unreadable ones first, last and in the middle of
    // groups, and a subtitle file beside one source.
    const QStringList sources = {testutil::clipTwoTracksMkv(), testutil::clipVideoAudio(),
                                 testutil::clipAudioOnly(),    videoOnly(),
                                 testutil::clipMp3WithCover(), testutil::clipVobLike()};
    QStringList files;
    // The six sources repeat over 14 copies, so number 0 is the two-track MKV, number 3 the clip
    // without sound, and 6 and 12 are two-track again. The number in the name keeps the copies
    // apart.
    for (int i = 0; i < 14; ++i) {
        const QString src = sources[i % sources.size()];
        files.append(copyClip(
            src, QString("%1/f %2 é.%3").arg(dir.path()).arg(i).arg(QFileInfo(src).suffix())));
    }
    // Same base name as copy number 3, so that row alone should pick up a subtitle file.
    writeFile(dir.path() + "/f 3 é.srt", "1\n00:00:00,000 --> 00:00:01,000\nHi\n\n");
    const QString broken = dir.path() + "/broken.mkv";
    writeFile(broken, "not media at all");
    const QString empty = dir.path() + "/empty.mp4";
    writeFile(empty, {});
    const QString truncated = truncatedMp4(dir.path());
    // Each insert shifts what follows, so the order of these lines matters. The result has 19
    // entries: empty at 0 and 18, broken at 5 and 11, truncated at 6. Refused files thus stand at
    // both ends and between good ones, and two of the paths occur twice.
    files.insert(0, empty);
    files.insert(5, broken);
    files.insert(6, truncated);
    files.insert(11, broken);
    files.append(empty);

    TMediaList one;
    TMediaAdder single(one, testutil::installedFFmpeg(), testutil::installedMPlayer());
    single.SetParallelProbes(1);
    single.SetFilesPerProbe(1);
    single.SetLanguages("fre", "eng");
    // Cleared so that the reference log holds the lines of this adding alone.
    Services::logs().MainLog.clear();
    testutil::addAndWait(single, [&] { return single.AddFiles(files); });
    const QList<ItemFacts> expected = facts(one);
    // The 14 good copies must be there; the truncated clip may make it 15.
    ASSERT_GE(expected.size(), 14);
    // A copy, not a reference, because the log is cleared before each setup below.
    const QStringList expectedLog = Services::logs().MainLog;
    // The French track is the default of the two-track files.
    EXPECT_EQ(one.item(0).AudioIndex, 1);
    // The leading empty file was refused, so row 3 is copy number 3, the one with the .srt beside
    // it.
    EXPECT_EQ(one.item(3).SelectedSubtitleType, TSubtitleType::subfile);

    // The setups take parallel runs and grouping apart before combining them: four runs of one
    // file, one run with room for all 19, then two mixtures in which the groups end at different
    // files.
    const struct {
        int runs;
        int filesPerRun;
    } setups[] = {{4, 1}, {1, 20}, {2, 8}, {3, 3}};
    for (const auto &setup : setups) {
        SCOPED_TRACE(testing::Message() << setup.runs << " runs of " << setup.filesPerRun);
        Services::logs().MainLog.clear();
        TMediaList many;
        TMediaAdder adder(many, testutil::installedFFmpeg(), testutil::installedMPlayer());
        adder.SetParallelProbes(setup.runs);
        adder.SetFilesPerProbe(setup.filesPerRun);
        adder.SetLanguages("fre", "eng");
        EXPECT_EQ(testutil::addAndWait(adder, [&] { return adder.AddFiles(files); }),
                  expected.size());
        EXPECT_TRUE(facts(many) == expected);
        // The same files are refused, with the same log lines.
        EXPECT_EQ(withoutTimes(Services::logs().MainLog), withoutTimes(expectedLog));
    }
}

TEST_F(MediaAdderTest, FolderTreeFolderAndDroppedFiles) {
    const QString root = dir.path() + "/tree";
    copyClip(testutil::clipAudioOnly(), root + "/a.mp3");
    copyClip(testutil::clipAudioOnly(), root + "/B.MP3"); // masks ignore case
    copyClip(testutil::clipAudioOnly(), root + "/sub/c.mp3");
    copyClip(testutil::clipAudioOnly(), root + "/sub/deeper/d.mp3");
    writeFile(root + "/notes.txt", "x");
    writeFile(root + "/sub/cover.jpg", "x");
    // A folder whose name looks like a media file; it must not be taken for one.
    QDir().mkpath(root + "/folder.mkv");

    // Files of the folder itself, without those below it. Capitals sort first, hence B.MP3 before
    // a.mp3.
    EXPECT_EQ(TMediaAdder::FolderFiles(root), (QStringList{root + "/B.MP3", root + "/a.mp3"}));
    // Of the five dropped paths one is kept: a text file, a folder named like media, an ordinary
    // folder and a path that doesn't exist are all left out.
    EXPECT_EQ(
        TMediaAdder::DroppedMediaFiles({root + "/a.mp3", root + "/notes.txt", root + "/folder.mkv",
                                        root + "/sub", root + "/gone.mp3"}),
        QStringList{root + "/a.mp3"});

    TMediaList list;
    TMediaAdder adder(list, testutil::installedFFmpeg(), testutil::installedMPlayer());
    // The two files at the top, one in sub and one in sub/deeper.
    EXPECT_EQ(testutil::addAndWait(
                  adder, [&] { return adder.AddFromSource(adder.FolderTreeSource(root)); }),
              4);
    QStringList found;
    for (int i = 0; i < list.count(); ++i)
        found.append(QFileInfo(list.item(i).FilePath).fileName());
    // Sorted because the order in which the tree is walked isn't what this test is about.
    found.sort();
    EXPECT_EQ(found, (QStringList{"B.MP3", "a.mp3", "c.mp3", "d.mp3"}));
}

// Names that are not valid UTF-8 text (Latin-1 bytes here) cannot be reached through
// any path of the program; Qt's folder listing leaves them out. Adding a folder or a
// folder tree names each such media file (and a folder the walk cannot enter) in the
// main log and in one message, and adds everything else.
TEST_F(MediaAdderTest, FolderNamesThatAreNotUtf8AreReportedNotDropped) {
    const QString root = dir.path() + "/latin";
    copyClip(testutil::clipAudioOnly(), root + "/a.mp3");
    copyClip(testutil::clipAudioOnly(), root + "/z.mp3");
    copyClip(testutil::clipAudioOnly(), root + "/sub/c.mp3");
    QFile clip(testutil::clipAudioOnly());
    ASSERT_TRUE(clip.open(QIODevice::ReadOnly));
    const QByteArray bytes = clip.readAll();
    const QByteArray rawRoot = QFile::encodeName(root);
    // Plain system calls are needed here: a QString path can't carry the raw \xe9 byte through to
    // the file system.
    const auto writeRaw = [&](const QByteArray &path) {
        const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
        ASSERT_GE(fd, 0) << path.toStdString();
        ASSERT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
        ::close(fd);
    };
    writeRaw(rawRoot + "/caf\xe9.mp3");
    writeRaw(rawRoot + "/notes \xff.txt"); // not media: not mentioned
    ASSERT_EQ(::mkdir(rawRoot + "/d\xe9mos", 0755), 0);
    // A good clip inside a folder that can't be entered. The folder is reported in its place, so
    // this file is neither added nor named.
    writeRaw(rawRoot + "/d\xe9mos/inside.mp3");
    // The text a user would see for such a name. It is for display and can't be turned back into
    // the real path.
    const QString shownFile = QFile::decodeName(rawRoot + "/caf\xe9.mp3");
    const QString shownFolder = QFile::decodeName(rawRoot + "/d\xe9mos");

    QStringList undecodable;
    // Without the tree walk the badly named folder doesn't count; the list of undecodable names
    // holds just the media file.
    EXPECT_EQ(TMediaAdder::FolderFiles(root, &undecodable),
              (QStringList{root + "/a.mp3", root + "/z.mp3"}));
    EXPECT_EQ(undecodable, QStringList{shownFile});

    // The folder gives a.mp3 and z.mp3 and one refusal. The tree adds sub/c.mp3, making three, and
    // refuses the file and the folder, which turns the message into its plural form.
    struct Case {
        const char *what;
        bool tree;
        int added;
        QStringList rejected;
        QString message;
    } cases[] = {
        {"folder", false, 2, {shownFile}, "This file was not added:"},
        {"folder tree", true, 3, {shownFile, shownFolder}, "2 files were not added:"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Messages and log outlive the adder, so they are emptied for each case; otherwise the
        // count of one message below would fail in the second.
        services.ui.messages.clear();
        Services::logs().MainLog.clear();
        TMediaList list;
        TMediaAdder adder(list, testutil::installedFFmpeg(), testutil::installedMPlayer());
        QStringList rejected;
        // Collects the refused paths in the order they are signalled, which the comparison below
        // relies on.
        QObject::connect(&adder, &TMediaAdder::fileRejected,
                         [&](const QString &path, const QString &) { rejected << path; });
        EXPECT_EQ(testutil::addAndWait(adder,
                                       [&] {
                                           return c.tree ? adder.AddFromSource(
                                                               adder.FolderTreeSource(root))
                                                         : adder.AddFolder(root);
                                       }),
                  c.added);
        EXPECT_EQ(list.count(), c.added);
        EXPECT_EQ(rejected, c.rejected);
        ASSERT_EQ(services.ui.messages.size(), 1); // one message for the whole adding
        EXPECT_TRUE(services.ui.messages.last().text.contains(c.message))
            << services.ui.messages.last().text.toStdString();
        EXPECT_TRUE(services.ui.messages.first().text.contains(shownFile));
        const QString log = Services::logs().MainLog.join('\n');
        EXPECT_TRUE(
            log.contains("Cannot add \"" + shownFile + "\": the file name is not valid UTF-8 text"))
            << log.toStdString();
        EXPECT_FALSE(log.contains("notes")) << log.toStdString();
    }
}

TEST_F(MediaAdderTest, AbortInTheMiddleOfAFolderTree) {
    const QString root = dir.path() + "/big";
    // Four folders with four clips each, so the walk still has folders to visit when the abort
    // comes.
    for (int i = 0; i < 16; ++i)
        copyClip(testutil::clipVideoAudio(),
                 QString("%1/d%2/clip%3.mp4").arg(root).arg(i % 4).arg(i));

    TMediaList list;
    TMediaAdder adder(list, testutil::installedFFmpeg(), testutil::installedMPlayer());
    adder.SetParallelProbes(3);
    adder.SetFilesPerProbe(2); // group runs are under way when Abort comes
    int started = 0;
    // At the sixth start the abort is queued, not called directly, so it runs from the event loop
    // once the adder has returned from its signal.
    QObject::connect(&adder, &TMediaAdder::fileStarted, [&] {
        if (++started == 6)
            QTimer::singleShot(0, &adder, [&] { adder.Abort(); });
    });
    const int added = testutil::addAndWait(
        adder, [&] { return adder.AddFromSource(adder.FolderTreeSource(root)); });
    EXPECT_TRUE(adder.Aborted());
    // An aborted adding must also end properly; otherwise the later AddFiles could not begin.
    EXPECT_FALSE(adder.IsAdding());
    EXPECT_LT(added, 16);
    // Six starts trigger the abort, and one more may slip in before the queued call runs.
    EXPECT_LE(started, 7); // the search stopped too
    EXPECT_EQ(list.count(), added);
    // Files that made it into the list before the abort must be complete rows, not half-probed
    // ones.
    for (int i = 0; i < list.count(); ++i) {
        EXPECT_EQ(list.item(i).EndPosition, 3);
        EXPECT_EQ(list.item(i).AudioIDs, QList<int>{1});
    }
    // The adder works again afterwards.
    EXPECT_EQ(
        testutil::addAndWait(adder, [&] { return adder.AddFiles({testutil::clipAudioOnly()}); }),
        1);
    // The rows from the aborted adding stay, and the new one is appended.
    EXPECT_EQ(list.count(), added + 1);
}

TEST_F(MediaAdderTest, ListFileAddsEachLineInOrder) {
    const QString one = copyClip(testutil::clipAudioOnly(), dir.path() + "/one.mp3");
    const QString two = copyClip(testutil::clipVideoAudio(), dir.path() + "/two.mp4");
    const QString listFile = dir.path() + "/list.txt";
    // Covers both line endings, a path that doesn't exist and a blank line. The video comes first,
    // so alphabetical sorting of the result would be noticed.
    writeFile(listFile, (two + "\r\n" + dir.path() + "/nothere.mp4\n\n" + one + "\n").toUtf8());
    TMediaList list;
    TMediaAdder adder(list, testutil::installedFFmpeg(), testutil::installedMPlayer());
    // Two of the three listed paths exist.
    EXPECT_EQ(testutil::addAndWait(adder, [&] { return adder.AddFileListFile(listFile); }), 2);
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.item(0).FilePath, two);
    EXPECT_EQ(list.item(1).FilePath, one);
    // The listed file that is not there is named where the user looks.
    ASSERT_EQ(services.ui.messages.size(), 1);
    EXPECT_EQ(services.ui.messages[0].caption, "Error");
    EXPECT_TRUE(services.ui.messages[0].text.startsWith("This file was not added:\n"));
    EXPECT_TRUE(services.ui.messages[0].text.contains("nothere.mp4"));
    EXPECT_TRUE(services.ui.messages[0].text.contains("no such file"));

    // A list file that can't be opened adds nothing and brings a message of its own, the second in
    // this test.
    EXPECT_EQ(testutil::addAndWait(
                  adder, [&] { return adder.AddFileListFile(dir.path() + "/nolist.txt"); }),
              0);
    EXPECT_EQ(services.ui.messages.size(), 2);
    // AddMediaFile: one file; a missing one does nothing.
    EXPECT_EQ(testutil::addAndWait(adder, [&] { return adder.AddMediaFile(one); }), 1);
    EXPECT_EQ(testutil::addAndWait(adder,
                                   [&] { return adder.AddMediaFile(dir.path() + "/nothere.mp4"); }),
              0);
    // Two rows from the list file and one from AddMediaFile. The file one.mp3 is now there twice,
    // so a path already in the list is not refused.
    EXPECT_EQ(list.count(), 3);
}

// Sounds and clips under a second are media; a tag holding line breaks that look
// like the next file's probe output changes nothing about the next file, whether
// the files are probed one at a time or in groups.
TEST_F(MediaAdderTest, ShortMediaAndTagsThatLookLikeProbeOutput) {
    // Two rules for whole seconds show up here: anything under a second counts as 1, so that it
    // isn't refused as empty, and longer files lose their fraction, so 1.5 s becomes 1.
    const QString d = dir.path();
    auto make = [&](const QString &name, const QStringList &args) {
        int code = 0;
        const QString out = testutil::runTool(
            "/usr/bin/ffmpeg",
            QStringList{"-y", "-v", "error"} + args + QStringList{d + "/" + name}, &code);
        EXPECT_EQ(code, 0) << out.toStdString();
        return d + "/" + name;
    };
    const QString half = make("half.wav", {"-f", "lavfi", "-i", "sine=duration=0.5"});
    const QString blip = make("blip.mp3", {"-f", "lavfi", "-i", "sine=duration=0.1"});
    const QString clip =
        make("blink.mp4", {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=0.4", "-c:v",
                           "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
    const QString oneAndHalf =
        make("one and a half.flac", {"-f", "lavfi", "-i", "sine=duration=1.5"});
    const QString next = make("next.flac", {"-f", "lavfi", "-i", "sine=duration=6"});
    // The key of a tag (FLAC keeps any key) with what a 5 s "next.flac" would print.
    const QString fake = "k\nInput #1, flac, from '" + next +
                         "':\n  Duration: 00:00:05.00, start: 0.000000, bitrate: 1 kb/s\n"
                         "  Stream #1:0: Audio: flac, 44100 Hz, mono, s16\nPlaying " +
                         next + ".\nID_AUDIO_ID=7\nx";
    // The fake text sits in a tag's key and imitates both tools at once. A second tag carries the
    // MPlayer lines in its value, including an early end mark.
    const QString tagged =
        make("tagged.flac", {"-f", "lavfi", "-i", "sine=duration=6", "-metadata", fake + "=v",
                             "-metadata", "title=t\nPlaying " + next + ".\nID_EXIT=EOF"});
    // What FFmpeg really prints for such a key: the fake header on a line of its own.
    int code = 0;
    // "Input #1" is what FFmpeg prints for the second -i, which is why the fake header uses that
    // number. The exit code isn't checked, since FFmpeg reports an error when no output file is
    // given.
    const QString shown = testutil::runTool("/usr/bin/ffmpeg", {"-i", tagged, "-i", next}, &code);
    EXPECT_TRUE(shown.contains("\nInput #1, flac, from '" + next + "':\n  Duration: 00:00:05.00"))
        << shown.toStdString();
    const QString empty = d + "/empty.wav";
    writeFile(empty, {});
    // A WAV file with its header but no sound. Unlike the zero-byte file it has a readable format,
    // yet it must be refused the same way.
    const QString headerOnly = make("nothing.wav", {"-f", "lavfi", "-i", "sine", "-t", "0"});

    // The tagged file stands right before next.flac, the file its tag imitates. Eight paths go in
    // and six rows come out.
    const QStringList files = {half, tagged, next, blip, empty, clip, oneAndHalf, headerOnly};
    // The column text keeps the fraction where the whole seconds would say too little: half.wav
    // counts as 1 s but shows 00:00:00.50.
    const struct {
        QString name;
        int seconds;
        QString text;
    } expected[] = {
        {"half.wav", 1, "00:00:00.50"},  {"tagged.flac", 6, "00:00:06"},
        {"next.flac", 6, "00:00:06"},    {"blip.mp3", 1, "00:00:00.1"}, // MP3 frames: about a tenth
        {"blink.mp4", 1, "00:00:00.40"}, {"one and a half.flac", 1, "00:00:01"}};
    const struct {
        int runs;
        int filesPerRun;
    } setups[] = {{1, 1}, {1, 20}, {2, 3}};
    for (const auto &setup : setups) {
        SCOPED_TRACE(testing::Message() << setup.runs << " runs of " << setup.filesPerRun);
        Services::logs().MainLog.clear();
        TMediaList list;
        TMediaAdder adder(list, testutil::installedFFmpeg(), testutil::installedMPlayer());
        adder.SetParallelProbes(setup.runs);
        adder.SetFilesPerProbe(setup.filesPerRun);
        testutil::addAndWait(adder, [&] { return adder.AddFiles(files); });
        // An ASSERT, because the loop below uses the row number as an index into expected.
        ASSERT_EQ(list.count(), int(std::size(expected)));
        for (int i = 0; i < list.count(); ++i) {
            const TFileInfoItem &it = list.item(i);
            SCOPED_TRACE(it.FilePath.toStdString());
            EXPECT_EQ(QFileInfo(it.FilePath).fileName(), expected[i].name);
            EXPECT_EQ(it.StartPosition, 0);
            // For next.flac this would be 5 if the fake duration had been taken for the real one.
            EXPECT_EQ(it.EndPosition, expected[i].seconds);
            EXPECT_EQ(it.ConstDuration, expected[i].seconds);
            EXPECT_TRUE(list.rowText(i, TMediaList::DurationColumn).startsWith(expected[i].text))
                << list.rowText(i, TMediaList::DurationColumn).toStdString();
        }
        // The file after the tagged one keeps its own single audio stream.
        EXPECT_EQ(list.item(2).AudioIDs, QList<int>{0});
        // The tag's made-up ID_AUDIO_ID=7 would appear here as a further entry or in place of the
        // 0.
        EXPECT_EQ(list.item(2).AudioMencoderIDs, QList<int>{0});
        const QString log = Services::logs().MainLog.join('\n');
        EXPECT_TRUE(log.contains("] Duration is zero: empty.wav")) << log.toStdString();
        EXPECT_TRUE(log.contains("] Duration is zero: nothing.wav")) << log.toStdString();
    }
}

} // namespace
