// The jobs of one download row: steps and their order, names reserved per run, the
// already-downloaded rule, credentials kept out of every argument list, and a builder
// that only reads: the same inputs give the same jobs and no file is written.
#include "app/outputreservation.h"
#include "download/downloadjobs.h"
#include "download/downloadorigins.h"
#include "testutil.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Makes a row with one format, already chosen, so a test steers the builder through the format
// text, the code and the name. The link is stored as text: building jobs fetches nothing, so no
// server has to answer at it.
TDownloadItem Item(const QString &format, const QString &code, const QString &name = "NA - Clip") {
    TDownloadItem item;
    item.Link = "http://127.0.0.1:9/page.html";
    item.Formats = {format};
    item.FormatIntegers = {code};
    item.FormatIndex = 0;
    // Index 0 is the entry for no subtitles. A test that wants "--sub-lang en" in the command sets
    // SubIndex to 1.
    item.Subtitles = {"Do not download subtitles", "EN"};
    item.SubIndex = 0;
    item.OutputFileName = name;
    return item;
}

// Inputs for one build in a temporary folder of its own. The tool paths need not exist, because
// the builder puts them into steps without running them. The output folder is not created here, so
// tests that place files there call mkpath first.
struct Fixture {
    QTemporaryDir dir;
    TOutputReservation names;
    TRowJobsInput in;
    Fixture() {
        in.OutFolder = dir.path() + "/out/";
        in.Tools.YoutubeDlPath = "/inst/youtube-dl/youtube-dl";
        in.Tools.FFmpegPath = "/inst/ffmpeg";
        in.Tools.RenamePath = "/inst/renametool";
        in.Tools.Mp4BoxPath = "/inst/MP4Box";
        in.Tools.TempFolder = dir.path() + "/";
        // Stands in for probing a file on disk. With 1, a file already there counts as having
        // sound, which the already-downloaded rule asks for; tests replace it to get the other
        // outcome.
        in.AudioStreamCount = [](const QString &) { return 1; };
    }
    QString d() const { return dir.path() + "/out/Downloaded/"; }
};

// The captions in step order, so one list comparison checks which steps there are and how they
// follow each other.
QStringList Captions(const TRowJobs &r) {
    QStringList out;
    for (const TToolStep &s : r.Job.Steps)
        out << s.Caption;
    return out;
}

// Everything a job says, one line per field, for comparing two builds.
QStringList Dump(const TToolJob &job) {
    // Covers the job alone. Names, Expected and Skipped belong to TRowJobs, so a caller that cares
    // about them has to compare them separately.
    QStringList out{QString::number(job.Item), job.Caption, job.SourceFileName,
                    job.FilesToCheck.join('|'), job.TempFiles.join('|')};
    for (const TFileToWrite &f : job.FilesToWrite)
        out << f.Path << f.Content;
    // The argument values and their text form are both kept: two different lists could read the
    // same once joined, and DisplayText can differ from what is really passed, as it does with
    // credentials.
    for (const TToolStep &s : job.Steps)
        out << s.Program << s.Arguments.Values().join('|') << s.Arguments.Text() << s.DisplayText
            << s.Stdin << QString::number(s.Kind) << s.Caption << s.Output << s.CheckFile
            << QString::number(s.CheckStreams.Video) + QString::number(s.CheckStreams.Audio);
    return out;
}

} // namespace

// The format text, together with the DASH and conversion settings, decides the steps. "DASH,
// VIDEO" with DASH on brings a second download for the sound, then muxing and renaming; the same
// text with DASH off gives a single download.
TEST(RowJobs, KindsAndOrderByFormat) {
    struct Case {
        const char *name;
        QString format;
        QString code;
        bool dash;
        bool convert;
        // The expected captions in order. For M4A audio the conversion must come before the
        // remuxing, so a swap of the two fails even though the set of steps stays the same.
        QStringList infos;
        // WEBM audio expects 2 files, while the DASH pair expects 1, since its separate sound and
        // muxed files are intermediates.
        int filesToCheck;
    };
    const QList<Case> cases{
        {"plain format", "MP4, 640X360", "18", true, false, {"[Downloading]"}, 1},
        {"DASH video, DASH on",
         "MP4, 320X240, DASH, VIDEO, 175K",
         "137",
         true,
         false,
         {"[Downloading]", "[Downloading]", "[Muxing]", "[Renaming]"},
         1},
        {"DASH video with conversion",
         "MP4, 320X240, DASH, VIDEO",
         "137",
         true,
         true,
         {"[Downloading]", "[Downloading]", "[Muxing]", "[Renaming]", "[Converting]"},
         1},
        {"DASH video, DASH off",
         "MP4, 320X240, DASH, VIDEO",
         "137",
         false,
         false,
         {"[Downloading]"},
         1},
        {"M4A audio: conversion before the repair",
         "M4A, AUDIO, ONLY, DASH, AUDIO, 129K",
         "140",
         true,
         true,
         {"[Downloading]", "[Converting]", "[Remuxing]"},
         1},
        {"WEBM audio: audio extraction",
         "WEBM, AUDIO, ONLY, DASH, AUDIO",
         "171",
         true,
         false,
         {"[Downloading]", "[Extracting audio]"},
         2},
    };
    for (const Case &c : cases) {
        // A new fixture for each case keeps reserved names and settings of one case out of the
        // next.
        Fixture f;
        f.in.Item = Item(c.format, c.code);
        f.in.DashVideo = c.dash;
        f.in.Convert = c.convert;
        const TRowJobs r = BuildRowJobs(f.in, f.names);
        EXPECT_TRUE(r.Error.isEmpty()) << c.name << r.Error.toStdString();
        EXPECT_EQ(Captions(r), c.infos) << c.name;
        EXPECT_EQ(r.Job.FilesToCheck.size(), c.filesToCheck) << c.name;
        EXPECT_EQ(r.Job.Item, 0);
        for (const TToolStep &s : r.Job.Steps)
            EXPECT_FALSE(s.Program.isEmpty()) << c.name;
    }
}

// Follows one DASH pair through its four steps. The "%" in the title shows where escaping applies:
// doubled in the "-o" templates of the two downloads, single in the arguments of FFmpeg, the
// renaming list and the checked paths.
TEST(RowJobs, DashPairCommandsAndRenamingList) {
    Fixture f;
    f.in.Item = Item("MP4, 320X240, DASH, VIDEO", "137", "NA - 100% real");
    // The row number goes into the name of the renaming list, here download3.txt, so that rows do
    // not share one list.
    f.in.Row = 3;
    const TRowJobs r = BuildRowJobs(f.in, f.names);
    const QList<TToolStep> &steps = r.Job.Steps;
    // Must stop the test on a wrong count, because the lines below index steps 0 to 3 directly.
    ASSERT_EQ(steps.size(), 4);
    const QString d = f.d();
    // "%" of the title is literal text for the output template.
    EXPECT_EQ(steps[0].Program, "/inst/youtube-dl/youtube-dl");
    // The text form starts with a blank and quotes the output path because it holds blanks.
    // "%(ext)s" keeps its single "%": it is a field that youtube-dl fills in, unlike the "%%" from
    // the title, which it turns back into "%".
    EXPECT_EQ(steps[0].Arguments.Text(), " -o \"" + d +
                                             "NA - 100%% real.%(ext)s\" -i --no-playlist -f 137 "
                                             "-v -c -w http://127.0.0.1:9/page.html");
    EXPECT_EQ(steps[0].CommandText(), steps[0].Arguments.Text());
    EXPECT_EQ(steps[0].Kind, dkDownload);
    // The sound is fetched as format 140 under a fixed .m4a name instead of "%(ext)s", so the
    // muxing step can name its input before anything has been downloaded.
    EXPECT_EQ(steps[1].Arguments.Values().mid(0, 6),
              QStringList({"-o", d + "NA - 100%% real.m4a", "-i", "--no-playlist", "-f", "140"}));
    EXPECT_EQ(steps[2].Program, "/inst/ffmpeg");
    // Both streams are copied without encoding. The result needs the extra name "_muxed" because
    // FFmpeg cannot write to a file it is reading; the renaming step then brings it to the final
    // name.
    EXPECT_EQ(steps[2].Arguments.Values(),
              QStringList({"-y", "-i", d + "NA - 100% real.mp4", "-i", d + "NA - 100% real.m4a",
                           "-c:a", "copy", "-c:v", "copy", d + "NA - 100% real_muxed.mp4"}));
    EXPECT_EQ(steps[2].Output, d + "NA - 100% real_muxed.mp4");
    EXPECT_TRUE(steps[2].CheckStreams.Video && steps[2].CheckStreams.Audio);
    // The renaming step: its list is data for the run to write, with three lines.
    const QString list = f.dir.path() + "/download3.txt";
    EXPECT_EQ(steps[3].Program, "/inst/renametool");
    EXPECT_EQ(steps[3].Arguments.Values(), QStringList({list}));
    EXPECT_EQ(steps[3].CommandText(), "\"/inst/renametool\" \"" + list + "\"");
    // The step is checked by the final name, the one the video download had before. Output stays
    // empty, so this file is not listed as something to remove when the step fails.
    EXPECT_EQ(steps[3].CheckFile, d + "NA - 100% real.mp4");
    EXPECT_TRUE(steps[3].Output.isEmpty());
    ASSERT_EQ(r.Job.FilesToWrite.size(), 1);
    EXPECT_EQ(r.Job.FilesToWrite[0].Path, list);
    // The list starts with the UTF-8 byte order mark and ends each line with CR LF. The order is
    // part of the format: sound, video, then muxed file.
    EXPECT_EQ(r.Job.FilesToWrite[0].Content.toUtf8(),
              QByteArray("\xEF\xBB\xBF") +
                  (d + "NA - 100% real.m4a\r\n" + d + "NA - 100% real.mp4\r\n" + d +
                   "NA - 100% real_muxed.mp4\r\n")
                      .toUtf8());
    // The builder has described the list but not written it. Listing it in TempFiles as well lets
    // the run clear it away afterwards.
    EXPECT_FALSE(QFile::exists(list));
    EXPECT_EQ(r.Job.TempFiles, QStringList({list}));
    EXPECT_EQ(r.Job.FilesToCheck, QStringList({d + "NA - 100% real.mp4"}));
    // The intermediate names count as the row's own too. Were just the final name reserved,
    // another row could pick the same .m4a or "_muxed" file.
    EXPECT_EQ(r.Names, QStringList({d + "NA - 100% real.mp4", d + "NA - 100% real.m4a",
                                    d + "NA - 100% real_muxed.mp4"}));
}

// Conversion of an M4A download starts with a probe, and the repair comes last so that it works on
// the file the earlier steps leave.
TEST(RowJobs, ConversionProbeAndRepairSteps) {
    Fixture f;
    f.in.Item = Item("M4A, AUDIO, ONLY, DASH, AUDIO, 129K", "140", "Song");
    f.in.Convert = true;
    const TRowJobs r = BuildRowJobs(f.in, f.names);
    ASSERT_EQ(r.Job.Steps.size(), 3);
    const QString file = f.d() + "Song.m4a";
    const TToolStep &probe = r.Job.Steps[1];
    EXPECT_EQ(probe.Kind, dkProbe);
    EXPECT_EQ(probe.Program, "/inst/ffmpeg");
    // "-t 0" ends the output at once and "-f null -" discards it, so FFmpeg opens the file and
    // reports its streams without producing anything.
    EXPECT_EQ(probe.Arguments.Text(), " -hide_banner -i \"" + file + "\" -c copy -t 0 -f null -");
    EXPECT_TRUE(probe.Output.isEmpty()); // it writes nothing to remove
    // The repair rewrites the download in place: checked, never removed on failure.
    const TToolStep &repair = r.Job.Steps[2];
    EXPECT_EQ(repair.Program, "/inst/MP4Box");
    // The same path is both source and target. If it were set as Output, a failed repair would
    // cost the user the finished download.
    EXPECT_EQ(repair.Arguments.Values(), QStringList({"-add", file, "-new", file}));
    EXPECT_EQ(repair.CheckFile, file);
    EXPECT_TRUE(repair.Output.isEmpty());
}

// Checks the credentials in three places: the real arguments, the text shown for the command, and
// the standard input of the downloads.
TEST(RowJobs, SubtitleAndCredentials) {
    Fixture f;
    f.in.Item = Item("MP4, 640X360", "18");
    f.in.Item.SubIndex = 1;
    f.in.Pass = TUserPass{"bob", "hunter2"};
    // Turns the row into a DASH pair by its format text alone; the code stays "18". This gives two
    // downloads that need the credentials and two other tools that must not get them.
    f.in.Item.Formats[0] = "MP4, 320X240, DASH, VIDEO";
    const TRowJobs r = BuildRowJobs(f.in, f.names);
    ASSERT_EQ(r.Job.Steps.size(), 4);
    for (const TToolStep &s : r.Job.Steps) {
        // Argument lists can be read by other processes while a tool runs, and the command text is
        // meant for display, so the password may appear in neither.
        EXPECT_FALSE(s.Arguments.Values().join(' ').contains("hunter2"));
        EXPECT_FALSE(s.CommandText().contains("hunter2"));
    }
    // Both downloads read the credentials from their standard input.
    for (int i : {0, 1}) {
        const TToolStep &s = r.Job.Steps[i];
        // "--config-locations -" makes youtube-dl read further options from standard input. These
        // arguments come first, ahead of "-o".
        EXPECT_EQ(s.Arguments.Values().mid(0, 3), QStringList({"--config-locations", "-", "-o"}));
        EXPECT_FALSE(s.Arguments.Values().contains("bob"));
        // The shown text differs from the real arguments on purpose: it reads like a plain login
        // with the user name visible and eight stars, whatever the length of the password.
        EXPECT_TRUE(s.CommandText().startsWith(" -u bob -p ******** -o "))
            << s.CommandText().toStdString();
        // One option per line, with each value in single quotes because the tool splits
        // configuration text much as a shell does.
        EXPECT_EQ(s.Stdin, "--username 'bob'\n--password 'hunter2'\n");
    }
    // The row's "EN" is turned into lower case for the tool.
    EXPECT_TRUE(r.Job.Steps[0].Arguments.Text().contains(" --write-sub --sub-lang en -v -c -w "));
    // The other tools get nothing of it.
    EXPECT_TRUE(r.Job.Steps[2].Stdin.isEmpty());
    EXPECT_TRUE(r.Job.Steps[2].DisplayText.isEmpty());
}

// Building and taking are separate: BuildRowJobs may be repeated freely, and TakeRowNames is the
// step that claims the names and records the link.
TEST(RowJobs, BuildingWritesNothingAndRepeats) {
    Fixture f;
    QDir().mkpath(f.d());
    TDownloadOrigins origins;
    origins.Load(f.d());
    f.in.Origins = &origins;
    f.in.Item = Item("MP4, 320X240, DASH, VIDEO", "137", "Clip");
    f.in.Convert = true;
    f.in.Pass = TUserPass{"bob", "pw"};
    const TRowJobs first = BuildRowJobs(f.in, f.names);
    const TRowJobs second = BuildRowJobs(f.in, f.names);
    EXPECT_EQ(Dump(first.Job), Dump(second.Job));
    EXPECT_EQ(first.Names, second.Names);
    // Had building reserved names, the second build would have found "Clip" taken and answered
    // with "Clip_1".
    EXPECT_EQ(f.names.Count(), 0);
    // Not a file anywhere: no renaming list, no record of links.
    QStringList files;
    // Without the Hidden flag the iterator would pass over files whose names start with a dot, and
    // a stray record could go unnoticed.
    QDirIterator it(f.dir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    EXPECT_TRUE(files.isEmpty()) << files.join('\n').toStdString();
    // Taken for the run, the names are the next row's no more.
    TakeRowNames(first, f.in.Item.Link, f.names, &origins);
    // The three are Clip.mp4, Clip.m4a and Clip_muxed.mp4; the conversion adds no name of its own.
    EXPECT_EQ(f.names.Count(), 3);
    EXPECT_EQ(origins.LinkOf("Clip.mp4"), f.in.Item.Link);
    f.in.Row = 1;
    // No Clip.mp4 exists on disk at this point, so the reservation alone moves the second row to
    // "_1".
    EXPECT_EQ(BuildRowJobs(f.in, f.names).Expected, f.d() + "Clip_1.mp4");
}

// A name can be taken in two ways, by an earlier row of the run or by a file on disk. Both lead to
// the next numbered name, unless the file counts as already downloaded.
TEST(RowJobs, NamesAreReservedAcrossRowsAndDisk) {
    Fixture f;
    QDir().mkpath(f.d());
    f.in.Item = Item("MP4, 640X360", "18");
    const TRowJobs first = BuildRowJobs(f.in, f.names);
    // The record of links is optional: with null the names are still reserved.
    TakeRowNames(first, f.in.Item.Link, f.names, nullptr);
    f.in.Row = 1;
    const TRowJobs second = BuildRowJobs(f.in, f.names);
    EXPECT_EQ(first.Expected, f.d() + "NA - Clip.mp4");
    EXPECT_EQ(second.Expected, f.d() + "NA - Clip_1.mp4");
    // A file without audio on disk: downloaded again under a free name.
    Fixture g;
    QDir().mkpath(g.d());
    QFile file(g.d() + "NA - Clip.mp4");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.close();
    g.in.Item = Item("MP4, 640X360", "18");
    // The file exists but reports no sound, so it does not count as a finished download. It is
    // left alone and the new one goes to "_1".
    g.in.AudioStreamCount = [](const QString &) { return 0; };
    const TRowJobs again = BuildRowJobs(g.in, g.names);
    EXPECT_FALSE(again.Skipped);
    EXPECT_EQ(again.Expected, g.d() + "NA - Clip_1.mp4");
    // With audio: skipped, unless the rule is off.
    g.in.AudioStreamCount = [](const QString &) { return 2; };
    EXPECT_TRUE(BuildRowJobs(g.in, g.names).Skipped);
    // False switches the skipping off, so the row is downloaded although the file with sound is
    // there.
    g.in.DoubleDownload = false;
    EXPECT_FALSE(BuildRowJobs(g.in, g.names).Skipped);
}

// A file on disk belongs to the link recorded for it. A partial file is continued just for its own
// link, while a whole file without a record still counts as downloaded.
TEST(RowJobs, PartialAndWholeFilesBelongToTheirLink) {
    const QString linkA = "http://127.0.0.1:9/clip2.mp4";
    // Differs from the first link in its query alone, so the comparison must take in the whole
    // link and not just the path.
    const QString linkB = "http://127.0.0.1:9/clip2.mp4?x=1";
    // A failed ASSERT inside the lambda leaves the lambda, not the test, which then goes on
    // without the file.
    const auto write = [](const QString &path) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("part");
    };
    struct Case {
        const char *name;
        const char *partialOf; // link of the record for "clip2.mp4" ("" none)
        bool partialFile;      // "clip2.mp4.part" on disk
        bool wholeFile;        // "clip2.mp4" on disk (with audio)
        const char *link;      // the row's link
        bool skipped;
        const char *expected; // the row's file
    };
    const QList<Case> cases{
        {"own partial file continues", "A", true, false, "A", false, "clip2.mp4"},
        {"another link's partial file", "B", true, false, "A", false, "clip2_1.mp4"},
        {"partial file without record", "", true, false, "A", false, "clip2_1.mp4"},
        {"own whole file: already downloaded", "A", false, true, "A", true, "clip2.mp4"},
        {"another link's whole file", "A", false, true, "B", false, "clip2_1.mp4"},
        {"whole file from before records", "", false, true, "B", true, "clip2.mp4"},
        {"record of a file that is gone", "B", false, false, "A", false, "clip2.mp4"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        QDir().mkpath(f.d());
        TDownloadOrigins origins;
        origins.Load(f.d());
        const auto linkOf = [&](const char *k) { return QString(k) == "A" ? linkA : linkB; };
        if (*c.partialOf)
            origins.Set("clip2.mp4", linkOf(c.partialOf));
        if (c.partialFile)
            write(f.d() + "clip2.mp4.part");
        if (c.wholeFile)
            write(f.d() + "clip2.mp4");
        // A record whose file exists only as "clip2.mp4.part" has to survive this. Otherwise the
        // first case would look like the third and start again as clip2_1.mp4.
        origins.Prune(); // as a run does when it starts
        f.in.Item = Item("MP4, UNKNOWN", "mp4", "clip2");
        f.in.Item.Link = linkOf(c.link);
        f.in.Origins = &origins;
        const TRowJobs r = BuildRowJobs(f.in, f.names);
        TakeRowNames(r, f.in.Item.Link, f.names, &origins);
        EXPECT_EQ(r.Skipped, c.skipped);
        EXPECT_EQ(r.Expected, f.d() + c.expected);
        // Skipped rows are left out, so the table makes no claim about what is recorded for a
        // whole file that had no record.
        if (!c.skipped) {
            // The row's name is now its link's, on disk too.
            TDownloadOrigins reread;
            reread.Load(f.d());
            EXPECT_EQ(reread.LinkOf(c.expected), linkOf(c.link));
        }
    }
    // The second of two rows whose earlier runs went to clip2.mp4 (A) and clip2_1.mp4
    // (B) finds its own file under the numbered name.
    Fixture g;
    QDir().mkpath(g.d());
    TDownloadOrigins origins;
    origins.Load(g.d());
    origins.Set("clip2.mp4", linkA);
    origins.Set("clip2_1.mp4", linkB);
    write(g.d() + "clip2.mp4");
    write(g.d() + "clip2_1.mp4");
    g.in.Item = Item("MP4, UNKNOWN", "mp4", "clip2");
    g.in.Item.Link = linkB;
    g.in.Origins = &origins;
    // clip2.mp4 is recorded for A, so the search goes on to clip2_1.mp4. That one is B's, whole
    // and with sound, so the row is skipped there instead of moving on to a third name.
    const TRowJobs r = BuildRowJobs(g.in, g.names);
    EXPECT_TRUE(r.Skipped);
    EXPECT_EQ(r.Expected, g.d() + "clip2_1.mp4");
}

// A link that starts with "--" would be read as an option, and a code or subtitle language with a
// blank is not a single plain value. The whole row is refused: an error and no steps, not a partly
// built job.
TEST(RowJobs, UnsafeInputIsRefused) {
    struct Case {
        const char *name;
        QString link;
        QString code;
        QString sub;
    };
    const QList<Case> cases{
        {"option as link", "--exec=touch /tmp/x", "18", ""},
        {"format code with blank", "http://127.0.0.1/a", "18 --exec", ""},
        {"subtitle with blank", "http://127.0.0.1/a", "18", "EN --EXEC X"},
    };
    for (const Case &c : cases) {
        Fixture f;
        f.in.Item = Item("MP4, 640X360", c.code);
        f.in.Item.Link = c.link;
        // An empty sub keeps the row's choice of no subtitles, so the first two cases fail for
        // their link or code alone.
        if (!c.sub.isEmpty()) {
            f.in.Item.Subtitles = {"Do not download subtitles", c.sub};
            f.in.Item.SubIndex = 1;
        }
        const TRowJobs r = BuildRowJobs(f.in, f.names);
        EXPECT_FALSE(r.Error.isEmpty()) << c.name;
        EXPECT_TRUE(r.Job.Steps.isEmpty()) << c.name;
    }
}

// Names from the tool's output become one path component that youtube-dl takes as it
// is: no separator, no "$" (it expands variables in its output path), no control
// character, and short enough for "_N", the extension and ".part".
TEST(RowJobs, TitlesBecomeOneSafeNameInTheDownloadFolder) {
    // The letter takes two bytes in UTF-8, so the title is 5 + 500 = 505 bytes, well over the 255
    // a file name may usually have. The expected 97 letters give 5 + 194 = 199 bytes.
    const QString longTitle = "NA - " + QString(250, QChar(0x0436));
    const struct Case {
        QString name;
        QString expected;
    } cases[] = {
        {"NA - ../../etc/passwd", "NA - .._.._etc_passwd"},
        {"NA - ${HOME}x $PATH", "NA - _{HOME}x _PATH"},
        // "$(" starts no variable; a "$" at the end would, with the "_1" after it.
        {"NA - $(touch X); y $", "NA - $(touch X); y _"},
        {"NA - new\nline\ttab", "NA - new_line_tab"},
        {"NA - say \"hi\"", "NA - say \"hi\""},
        {"..", "Video 1"},
        {" / ", "_"},
        {longTitle, "NA - " + QString(97, QChar(0x0436))},
    };
    // ".." would name a folder, so the row gets a name from its number: row 0 becomes "Video 1". "
    // / " loses its blanks and the separator turns into "_". Double quotes stay, because the path
    // travels as one argument.
    for (const Case &c : cases) {
        Fixture f;
        f.in.Item = Item("MP4, 640X360", "18", c.name);
        const TRowJobs r = BuildRowJobs(f.in, f.names);
        EXPECT_EQ(r.Expected, f.d() + c.expected + ".mp4") << c.name.toStdString();
        ASSERT_FALSE(r.Job.Steps.isEmpty());
        // Measures the longest form the name can take here. For the long title, "_1.mp4.part" adds
        // 11 bytes to 199, which makes 210.
        EXPECT_LE((c.expected + "_1.mp4.part").toUtf8().size(), 255);
    }
    // An output folder with "$" in it is refused rather than written elsewhere.
    Fixture f;
    f.in.OutFolder = f.dir.path() + "/$HOME/";
    f.in.Item = Item("MP4, 640X360", "18");
    const TRowJobs r = BuildRowJobs(f.in, f.names);
    // Unlike a title, the folder is not rewritten with "_", since that would point to a different
    // folder from the one the user chose.
    EXPECT_EQ(r.Error, "the output folder holds a \"$\"");
    EXPECT_TRUE(r.Job.Steps.isEmpty());
}

// The inspector's queries: credentials first, the link and the picture's path each one
// argument whatever they hold, "%" of the path literal for the output template.
TEST(InspectorQueries, LinkAndPictureStayOneArgument) {
    const TCommandArgs cred = Credentials::RunArguments(TUserPass{"bob", "pw"});
    const QString url = "http://127.0.0.1:9/a?b=1&c=2";
    // A quote, blanks, a "%" and braces in one path: the "%" alone is doubled, and "{id}" passes
    // through unchanged.
    const QString image = "/tmp/say \"hi\" 100%/{id}.jpg";
    const TCommandArgs thumb = TYouTubeVideoInfoExtractor::ThumbArguments(cred, url, image);
    EXPECT_EQ(thumb.Values().mid(0, 4), QStringList({"--config-locations", "-", "-i", url}));
    EXPECT_TRUE(thumb.Values().contains("thumbnail:/tmp/say \"hi\" 100%%/{id}.jpg"));
    EXPECT_FALSE(thumb.Values().join(' ').contains("pw"));
    // These queries run without credentials, so no "--config-locations" comes first. In the title
    // template the uploader and " - " appear only when there is an uploader: "Bob" and "Clip" give
    // "Bob - Clip.mp4", and without one it is "Clip.mp4".
    const struct {
        const char *name;
        TCommandArgs args;
        QString text;
    } cases[] = {
        {"formats", TYouTubeVideoInfoExtractor::FormatArguments({}, url),
         " -s --skip-download -i -F --list-subs --no-playlist --playlist-start 1 --playlist-end 1 "
         "\"" +
             url + "\""},
        {"title", TYouTubeVideoInfoExtractor::TitleArguments({}, url),
         " -s --skip-download -i --no-playlist --playlist-start 1 --playlist-end 1 --get-filename "
         "-o \"%(uploader|)s%(uploader& - |)s%(title)s.%(ext)s\" \"" +
             url + "\""},
        {"playlist", TYouTubeVideoInfoExtractor::PlaylistArguments({}, url),
         " -s --skip-download --flat-playlist --print url \"" + url + "\""},
    };
    for (const auto &c : cases) {
        // The quotes round the link belong to the text form. The last value is compared with the
        // bare link, which shows that they do not reach the tool.
        EXPECT_EQ(c.args.Text(), c.text) << c.name;
        EXPECT_EQ(c.args.Values().last(), url) << c.name;
    }
}
