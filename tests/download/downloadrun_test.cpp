// Download runs against the local site with the real tools: the DASH pair and its
// mux, a failure halfway, credentials, the output folder, Stop, and conversion.
#include "downloadsite.h"
#include "logs/logfiles.h"
#include "run/jobslot.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QMap>
#include <QTimer>

namespace {

// Makes a list row by hand, so a test can start a run without inspecting the link first. The lists
// hold one entry each and both indexes are 0. The name carries no extension; the run adds it, so
// "Good" arrives as "Good.mp4". With the single format "mp4" such a row takes one command.
TDownloadItem DirectItem(const QString &link, const QString &name) {
    TDownloadItem item;
    item.Link = link;
    item.Formats = {"MP4, UNKNOWN"};
    item.FormatIntegers = {"mp4"};
    item.FormatIndex = 0;
    item.Subtitles = {"Do not download subtitles"};
    item.SubIndex = 0;
    item.OutputFileName = name;
    return item;
}

// How each step of a slot's jobs ended: its exit status, or -1 when it did not exit.
QList<int> ExitCodes(const TJobSlot *slot) {
    // The codes follow the order of jobs and steps, but steps that did not run or were skipped add
    // nothing. An index into this list is therefore a step number only when every step before it
    // ran.
    QList<int> codes;
    for (const TToolJob &job : slot->Jobs())
        for (const TToolStep &step : job.Steps)
            if (step.End == TJobEnd::Exited)
                codes << step.ExitStatus;
            else if (step.End != TJobEnd::NotRun && step.End != TJobEnd::Skipped)
                codes << -1;
    return codes;
}

// Collects what a run reports. It has to be made before Start, because some rows report while
// Start is still working, such as "Already downloaded" for a skipped one.
struct RunWatch {
    bool done = false;
    bool allFound = false;
    bool stopped = false;
    // Every text a row has shown, in order, under its row number in the list. Reading last() needs
    // at least one report for that row.
    QMap<int, QStringList> rows;
    QMap<int, int> percents; // the latest percentage of each row
    explicit RunWatch(TDownloadRun &run) {
        // The connected functions hold this object's address, so a RunWatch must not be copied or
        // moved while its run can still report.
        QObject::connect(&run, &TDownloadRun::completed, [this](bool ok) {
            done = true;
            allFound = ok;
        });
        QObject::connect(&run, &TDownloadRun::stopped, [this] { stopped = true; });
        QObject::connect(&run, &TDownloadRun::rowReport,
                         [this](int row, const QString &text, int pct) {
                             rows[row] << text;
                             percents[row] = pct;
                         });
    }
};

} // namespace

using DownloadRunTest = DownloadSiteTest;

TEST_F(DownloadRunTest, DashVideoIsMuxedWithItsAudio) {
    TDownloadList list;
    prepare(list);
    ASSERT_TRUE(list.AddLink(site().url("dash/manifest.mpd")));
    ASSERT_TRUE(waitAdding(list));
    ASSERT_EQ(list.Count(), 1);
    // The preferred format matches none of the two, so the last one, 137, is chosen. It is video
    // only, which is what makes the run fetch an audio part and mux it.
    ASSERT_EQ(list.Item(0).FormatCode(), "137");
    TDownloadRun run(list);
    RunWatch watch(run);
    ASSERT_TRUE(run.Start(runSettings()));
    // One row, four commands: the video, its audio, the mux and the renaming list. The count is
    // known as soon as Start returns.
    EXPECT_EQ(run.TotalCommandCount(), 4);
    ASSERT_TRUE(testutil::waitFor([&] { return watch.done; }, 300000));
    EXPECT_TRUE(watch.allFound) << watch.rows[0].join("|").toStdString()
                                << Services::logs().MainLog.join("\n").toStdString();
    // Only the final file is to be checked. The separate parts are not listed, since the mux uses
    // them up.
    ASSERT_EQ(run.FilesToCheck().size(), 1) << run.CommandLinesText().join("\n").toStdString();
    const QString file = run.FilesToCheck()[0];
    EXPECT_TRUE(file.startsWith(temp.path() + "/out/Downloaded/"));
    const testutil::Probe p = testutil::probe(file);
    // One stream of each kind: a video without sound would mean the mux was skipped, and a second
    // audio stream that a part was added twice.
    EXPECT_EQ(p.videoStreams, 1);
    EXPECT_EQ(p.audioStreams, 1);
    EXPECT_EQ(ExitCodes(run.Slot(0)), QList<int>({0, 0, 0, 0}));
    EXPECT_EQ(watch.rows[0].last(), "Done");
    // The row showed its stages in words, never the tool's own lines.
    EXPECT_TRUE(watch.rows[0].contains("Inspecting"));
    EXPECT_TRUE(watch.rows[0].contains("Merging"));
    for (const QString &text : watch.rows[0])
        EXPECT_FALSE(text.startsWith("[")) << text.toStdString();
    // The muxed file alone: the separate audio part is gone.
    EXPECT_EQ(QDir(temp.path() + "/out/Downloaded").entryList(QDir::Files),
              QStringList({QFileInfo(file).fileName()}));
    // The folder for converted files is there even though no command of this run writes to it.
    EXPECT_TRUE(QFileInfo(temp.path() + "/out/Converted").isDir());
    // cmd.txt and the log lines.
    const QStringList cmd = LogFiles::ReadLines(temp.path() + "/logs/cmd.txt");
    // Processes are numbered from 1 in texts and from 0 in code, so "process1" is Slot(0).
    EXPECT_EQ(cmd.value(0), "Download process1: ");
    EXPECT_TRUE(cmd.value(1).contains("-f 137"));
    EXPECT_TRUE(logHas("Vantri could locate all output files."));
    ASSERT_EQ(services.ui.notices.size(), 1);
    EXPECT_EQ(services.ui.notices[0].text, "Vantri finished downloading.");
    // Renaming lists are gone.
    EXPECT_TRUE(QDir(temp.path() + "/tmp").entryList({"*.txt"}, QDir::Files).isEmpty());
}

TEST_F(DownloadRunTest, FailedRowSaysFailedAndTheRunGoesOn) {
    TDownloadList list;
    // Rows 0 and 2 on slot 0, row 1 on slot 1.
    list.Append(DirectItem(site().url("broken/clip.mp4"), "Broken"));
    list.Append(DirectItem(site().url("clip.mp4"), "Good"));
    list.Append(DirectItem(site().url("missing.mp4"), "Missing"));
    list.Append(DirectItem(site().url("clip.mp4"), "Good"));
    TDownloadRun run(list);
    RunWatch watch(run);
    ASSERT_TRUE(run.Start(runSettings()));
    ASSERT_EQ(run.Slot(0)->Jobs().size(), 2);
    ASSERT_EQ(run.Slot(1)->Jobs().size(), 2);
    // Item is the row in the download list, not the position within the slot: the second job of
    // slot 0 is row 2.
    EXPECT_EQ(run.Slot(0)->Jobs()[1].Item, 2);
    EXPECT_EQ(run.TotalCommandCount(), 4);
    ASSERT_TRUE(testutil::waitFor([&] { return watch.done; }, 240000));
    // One failed row is enough to make the result of the whole run false, though the other rows
    // end with "Done".
    EXPECT_FALSE(watch.allFound);
    EXPECT_TRUE(watch.rows[0].last().startsWith("Failed")) << watch.rows[0].last().toStdString();
    EXPECT_TRUE(watch.rows[2].last().startsWith("Failed: Error code: 1"));
    EXPECT_EQ(watch.rows[1].last(), "Done");
    EXPECT_EQ(watch.rows[3].last(), "Done");
    // The failed rows are listed by row number, and both come from slot 0: a failure does not keep
    // the next job of the same slot from running.
    EXPECT_EQ(run.FailedRows(), QList<int>({0, 2}));
    // value(1) gives 0 when there is no second code, so this check also fails if the step for the
    // missing file left no exit status.
    EXPECT_NE(ExitCodes(run.Slot(0)).value(1), 0);
    EXPECT_EQ(run.Slot(0)->Jobs()[1].Steps[0].End, TJobEnd::Exited);
    // Failed commands count as finished too. Otherwise the count would stay at 2 of 4 and progress
    // would never reach its end.
    EXPECT_EQ(run.FinishedCount(), 4);
    // The same link twice: two files, never one written twice.
    EXPECT_TRUE(QFile::exists(temp.path() + "/out/Downloaded/Good.mp4"));
    // Rows 1 and 3 share the name "Good"; the later file gets "_1" before its extension.
    EXPECT_TRUE(QFile::exists(temp.path() + "/out/Downloaded/Good_1.mp4"));
    ASSERT_EQ(services.ui.notices.size(), 1);
    EXPECT_EQ(services.ui.notices[0].text, "Vantri failed to download 2 files. Please check logs.");
}

TEST_F(DownloadRunTest, PasswordNeverInAnArgumentListLogOrFile) {
    // The process number makes the password unique to this run, so a match in a command line
    // cannot come from some other program.
    const QString password = "Pw-5ecret-" + QString::number(QCoreApplication::applicationPid());
    TDownloadList list;
    prepare(list);
    // There are two ways in for the password: the list asks this function when it inspects a link,
    // and the run takes it from its settings further down. Both are set, so that both kinds of
    // process are watched.
    list.SetCredentialsSource([&] { return TUserPass{"someone", password}; });
    QStringList seen;
    QTimer sampler;
    // Looks at the command lines of the running processes every 20 milliseconds and keeps those
    // that mention the local site. A very short process can be missed, so this is a sample and not
    // a full record.
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        for (const QString &cmd : processCommandLines())
            if (cmd.contains(site().host()))
                seen << cmd;
    });
    sampler.start(20);
    ASSERT_TRUE(list.AddLink(site().url("page.html")));
    ASSERT_TRUE(waitAdding(list));
    ASSERT_EQ(list.Count(), 1);
    TDownloadRun run(list);
    RunWatch watch(run);
    TDownloadRunSettings settings = runSettings();
    settings.Pass = TUserPass{"someone", password};
    ASSERT_TRUE(run.Start(settings));
    ASSERT_TRUE(testutil::waitFor([&] { return watch.done; }, 300000));
    sampler.stop();
    EXPECT_TRUE(watch.allFound);
    // With nothing sampled, the loop below would pass without having checked anything.
    ASSERT_FALSE(seen.isEmpty());
    for (const QString &cmd : seen)
        EXPECT_FALSE(cmd.contains(password)) << cmd.toStdString();
    // Shows that the sampled processes did get credentials, by way of standard input. Without
    // this, a run that ignored them would pass too.
    EXPECT_TRUE(seen.join("\n").contains("--config-locations -"));
    const QStringList texts{Services::logs().MainLog.join("\n"), run.CommandLinesText().join("\n"),
                            LogFiles::ReadLines(temp.path() + "/logs/cmd.txt").join("\n"),
                            LogFiles::ReadLines(temp.path() + "/logs/1log.txt").join("\n")};
    for (const QString &text : texts)
        EXPECT_FALSE(text.contains(password));
    // texts[2] is cmd.txt. The masked form must be there, which tells a hidden password from one
    // that was never used.
    EXPECT_TRUE(texts[2].contains("-u someone -p ********"));
}

TEST_F(DownloadRunTest, OutputFolderThatCannotBeCreated) {
    TDownloadList list;
    list.Append(DirectItem(site().url("clip.mp4"), "Clip"));
    // A plain file stands where a folder is needed, so "file/out" cannot be created by any user.
    // Removing write permission instead would not stop an administrator.
    QFile blocker(temp.path() + "/file");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.write("x");
    blocker.close();
    TDownloadRun run(list);
    TDownloadRunSettings settings = runSettings();
    settings.OutputFolder = temp.path() + "/file/out";
    EXPECT_FALSE(run.Start(settings));
    ASSERT_EQ(services.ui.messages.size(), 1);
    EXPECT_EQ(services.ui.messages[0].text, "Cannot create output folder.");
    // No rows: its own message.
    TDownloadList empty;
    TDownloadRun none(empty);
    EXPECT_FALSE(none.Start(runSettings()));
    // The output folder is valid this time, so the only reason left to refuse is the empty list.
    // last() is used because the message of the first refusal is still stored.
    EXPECT_EQ(services.ui.messages.last().text, "Please add links first.");
}

TEST_F(DownloadRunTest, AlreadyDownloadedRowsAreSkipped) {
    TDownloadList list;
    list.Append(DirectItem(site().url("clip.mp4"), "Clip"));
    // The folder has to exist before the copy, as QFile::copy does not create it.
    QDir().mkpath(temp.path() + "/out/Downloaded");
    // The file has the name the row would get, "Clip" plus ".mp4", and it holds sound, which is
    // the reason the log gives for skipping it.
    QFile::copy(site().dir() + "/clip.mp4", temp.path() + "/out/Downloaded/Clip.mp4");
    TDownloadRun run(list);
    // With its only row skipped the run has no command left, so Start returns false and says so in
    // a message. The skipped count can still be read afterwards.
    EXPECT_FALSE(run.Start(runSettings()));
    EXPECT_EQ(run.SkippedCount(), 1);
    EXPECT_TRUE(logHas("Ignoring \"Clip.mp4\" because it contains audio."));
    EXPECT_TRUE(logHas("Ignoring 1 files."));
    ASSERT_FALSE(services.ui.messages.isEmpty());
    EXPECT_TRUE(services.ui.messages.last().text.startsWith("Did not create any commands."));
}

TEST_F(DownloadRunTest, StopEndsEveryRunnerAndLeavesNoProcess) {
    TDownloadList list;
    list.Append(DirectItem(site().url("slow/clip.mp4"), "Slow"));
    list.Append(DirectItem(site().url("slow/clip.mp4"), "Slow"));
    TDownloadRun run(list);
    RunWatch watch(run);
    ASSERT_TRUE(run.Start(runSettings()));
    const QString marker = site().url("slow/clip.mp4");
    // Waits until both slots have a process on this link, so that Stop has to end two of them and
    // not just the first.
    ASSERT_TRUE(testutil::waitFor([&] { return processesWith(marker) >= 2; }, 30000));
    // The answers are given in advance to the question that Stop asks. After "No" the run goes on
    // as if nothing had been pressed.
    services.ui.answers = {TAnswer::No};
    run.StopBtnClick();
    EXPECT_TRUE(run.IsRunning());
    services.ui.answers = {TAnswer::Yes};
    run.StopBtnClick();
    // The signal comes before StopBtnClick returns, so it is checked without waiting. The
    // processes themselves may need a moment longer to disappear, which is why the next checks
    // wait for up to 5 seconds.
    EXPECT_TRUE(watch.stopped);
    EXPECT_FALSE(run.IsRunning());
    EXPECT_TRUE(testutil::waitFor([&] { return processesWith(marker) == 0; }, 5000));
    EXPECT_TRUE(testutil::waitFor([&] { return !run.AnyProcessRunning(); }, 5000));
    EXPECT_EQ(watch.rows[0].last(), "Stopped");
    EXPECT_EQ(watch.rows[1].last(), "Stopped");
    EXPECT_FALSE(watch.done); // no completion, no check, no post-run action
    EXPECT_TRUE(services.ui.notices.isEmpty());
}

TEST_F(DownloadRunTest, StopAtHalfThenDownloadAgainResumes) {
    const QString log = site().dir() + "/requests.log";
    // Requests noted earlier are removed, or an old range request could satisfy the check at the
    // end.
    QFile::remove(log);
    TDownloadList list;
    list.Append(DirectItem(site().url("ranged/clip.mp4"), "Resumed"));
    TDownloadRun run(list);
    RunWatch watch(run);
    ASSERT_TRUE(run.Start(runSettings()));
    // value(0) is the percentage of row 0, and 0 until it first reports. Waiting for 40 makes sure
    // there is a real part of the file to continue from.
    ASSERT_TRUE(testutil::waitFor([&] { return watch.percents.value(0) >= 40; }, 120000));
    services.ui.answers = {TAnswer::Yes};
    run.StopBtnClick();
    ASSERT_TRUE(watch.stopped);
    ASSERT_TRUE(testutil::waitFor([&] { return !run.AnyProcessRunning(); }, 10000));
    // The row keeps its progress; the partial file stays for the next run.
    EXPECT_EQ(watch.rows[0].last(), "Stopped");
    // The "Stopped" report carries a percentage as well. It has to repeat the last one reached,
    // since a 0 there would set the row's progress back.
    const int reached = watch.percents.value(0);
    EXPECT_GE(reached, 40);
    const QString d = temp.path() + "/out/Downloaded/";
    // A missing file has size 0 here, so the next check covers both a lost and an empty partial
    // file.
    const qint64 partial = QFileInfo(d + "Resumed.mp4.part").size();
    ASSERT_GT(partial, 0);

    // Download again: the same file is continued with a range request.
    ASSERT_TRUE(run.Start(runSettings()));
    // The same run is started again with the same watcher. This wait is meaningful only because a
    // stop does not set done; otherwise it would return at once.
    ASSERT_TRUE(testutil::waitFor([&] { return watch.done; }, 120000));
    EXPECT_TRUE(watch.allFound);
    EXPECT_TRUE(watch.rows[0].contains("Resuming"));
    EXPECT_EQ(watch.rows[0].last(), "Done");
    QFile requests(log);
    ASSERT_TRUE(requests.open(QIODevice::ReadOnly));
    bool ranged = false;
    // Each log line holds the path, a tab and the requested range. A range from byte 0 fetches the
    // whole file again, so it does not count; only a later start, such as "bytes=5000-", proves
    // that the download was continued.
    for (const QByteArray &line : requests.readAll().split('\n'))
        if (line.startsWith("/ranged/clip.mp4\tbytes=") && !line.contains("bytes=0-"))
            ranged = true;
    EXPECT_TRUE(ranged);
    // One whole file, the same bytes as the source, and nothing partial left.
    EXPECT_EQ(QDir(d).entryList(QDir::Files), QStringList({"Resumed.mp4"}));
    // Comparing the bytes finds a piece that was repeated or lost where the two halves meet, which
    // the file's name alone would not show.
    EXPECT_EQ(testutil::readFile(d + "Resumed.mp4"),
              testutil::readFile(site().dir() + "/clip.mp4"));
}

TEST_F(DownloadRunTest, SameTitleFromTwoLinksGivesTwoFiles) {
    TDownloadList list;
    prepare(list);
    ASSERT_TRUE(list.AddLinks({site().url("clip2.mp4")}));
    ASSERT_TRUE(waitAdding(list));
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Item(0).OutputFileName, "clip2"); // no "NA - " for an unknown uploader
    TDownloadRun first(list);
    RunWatch watch1(first);
    ASSERT_TRUE(first.Start(runSettings()));
    ASSERT_TRUE(testutil::waitFor([&] { return watch1.done; }, 120000));
    const QString d = temp.path() + "/out/Downloaded/";
    ASSERT_TRUE(QFileInfo(d + "clip2.mp4").size() > 0);

    // The same title from another link: a file of its own; the first link's row is
    // already downloaded.
    ASSERT_TRUE(list.AddLinks({site().url("clip2.mp4?x=1")}));
    ASSERT_TRUE(waitAdding(list));
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Item(1).OutputFileName, "clip2");
    // A new run over the same list still knows which file belongs to the first link, so this does
    // not depend on using the same run object again.
    TDownloadRun second(list);
    RunWatch watch2(second);
    ASSERT_TRUE(second.Start(runSettings()));
    // Skipping is decided inside Start, so the count and the row's text are there before any
    // download has ended.
    EXPECT_EQ(second.SkippedCount(), 1);
    EXPECT_EQ(watch2.rows[0].last(), "Already downloaded");
    ASSERT_TRUE(testutil::waitFor([&] { return watch2.done; }, 120000));
    EXPECT_TRUE(watch2.allFound);
    EXPECT_EQ(watch2.rows[1].last(), "Done");
    // The query "?x=1" makes it another link although the site sends the same clip. The existing
    // clip2.mp4 is therefore neither overwritten nor taken as this row's file.
    EXPECT_EQ(QDir(d).entryList(QDir::Files), QStringList({"clip2.mp4", "clip2_1.mp4"}));

    // Both are now already downloaded, each by its own link.
    TDownloadRun third(list);
    EXPECT_FALSE(third.Start(runSettings()));
    EXPECT_EQ(third.SkippedCount(), 2);
    // The second link is matched with the numbered file it was saved under, not with the file that
    // has its plain title.
    EXPECT_TRUE(logHas("Ignoring \"clip2_1.mp4\" because it contains audio."));
}

TEST_F(DownloadRunTest, ConvertAfterDownloadUsesTheConverterJobs) {
    TDownloadList list;
    list.Append(DirectItem(site().url("clip.mp4"), "Clip"));
    TDownloadRun run(list);
    RunWatch watch(run);
    TDownloadRunSettings settings = runSettings();
    settings.Convert = true;
    settings.Options.VideoCodec = OptionLists::vcMpeg4;
    settings.Options.AudioCodec = OptionLists::acMp3;
    settings.Options.Container = OptionLists::ctAVI;
    ASSERT_TRUE(run.Start(settings));
    ASSERT_TRUE(testutil::waitFor([&] { return watch.done; }, 300000));
    EXPECT_TRUE(watch.allFound);
    const QString converted = temp.path() + "/out/Converted/Clip.avi";
    // The converted file has the name of the download and the extension of the chosen container,
    // and it is among the files whose presence decides the result.
    EXPECT_TRUE(run.FilesToCheck().contains(converted))
        << run.FilesToCheck().join("|").toStdString();
    const testutil::Probe p = testutil::probe(converted);
    EXPECT_EQ(p.videoStreams, 1);
    EXPECT_EQ(p.audioStreams, 1);
    EXPECT_TRUE(run.CommandLinesText().join("\n").contains("Converted/Clip.avi"));

    // Codecs that make conversion pointless: no conversion job at all.
    Services::logs().MainLog.clear();
    TDownloadList again;
    again.Append(DirectItem(site().url("clip.mp4"), "Second"));
    TDownloadRun second(again);
    RunWatch watch2(second);
    // The container is still AVI, as set above. Copying both streams is enough to drop the
    // conversion, leaving the download as the only command.
    settings.Options.VideoCodec = OptionLists::vcDirectCopy;
    settings.Options.AudioCodec = OptionLists::acDirectCopy;
    ASSERT_TRUE(second.Start(settings));
    EXPECT_TRUE(logHas("Skipping downloaded video encoding."));
    EXPECT_EQ(second.TotalCommandCount(), 1);
    // Lets the download end while its list and watcher still exist; its result is not checked.
    ASSERT_TRUE(testutil::waitFor([&] { return watch2.done; }, 300000));
}

// A title holding a double quote, "$(...)" and ";": every tool of the DASH pair (both
// downloads, the mux, the renaming list) gets the name as one argument, nothing runs
// it, and the file arrives under exactly that name.
TEST_F(DownloadRunTest, NameWithQuoteDollarAndSemicolonArrivesAsItIs) {
    // In the name itself the quotes stand without backslashes. If a shell ever read it, either of
    // the two touch commands would leave a file called PWNED behind.
    const QString name = "say \"hi\" $(touch PWNED); touch PWNED";
    TDownloadItem item = DirectItem(site().url("dash/manifest.mpd"), name);
    // The single "mp4" format is replaced by the video-only 137, so that the name passes through
    // all four commands of a DASH pair and not just one download.
    item.Formats = {"MP4, 320X240, DASH, VIDEO"};
    item.FormatIntegers = {"137"};
    TDownloadList list;
    list.Append(item);
    TDownloadRun run(list);
    RunWatch watch(run);
    ASSERT_TRUE(run.Start(runSettings()));
    EXPECT_EQ(run.TotalCommandCount(), 4);
    ASSERT_TRUE(testutil::waitFor([&] { return watch.done; }, 300000));
    EXPECT_TRUE(watch.allFound) << watch.rows[0].join("|").toStdString();
    const QString d = temp.path() + "/out/Downloaded/";
    EXPECT_EQ(run.FilesToCheck(), QStringList({d + name + ".mp4"}));
    EXPECT_EQ(QDir(d).entryList(QDir::Files), QStringList({name + ".mp4"}));
    const testutil::Probe p = testutil::probe(d + name + ".mp4");
    EXPECT_EQ(p.videoStreams, 1);
    EXPECT_EQ(p.audioStreams, 1);
    EXPECT_EQ(ExitCodes(run.Slot(0)), QList<int>({0, 0, 0, 0}));
    // The shown commands carry the name in double quotes, as it is.
    EXPECT_TRUE(run.CommandLinesText().join("\n").contains("-i \"" + d + name + ".mp4\""));
    // These are the folders in which a command started by the test or its tools would most likely
    // leave the file. The search below then covers everything under the temp folder, hidden files
    // included.
    for (const QString &dir : {temp.path(), site().dir(), QDir::currentPath()})
        EXPECT_FALSE(QFileInfo::exists(dir + "/PWNED")) << dir.toStdString();
    QDirIterator it(temp.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        EXPECT_NE(QFileInfo(it.next()).fileName(), "PWNED");
}

// A missing youtube-dl fails every row with the reason, and the run still ends.
TEST_F(DownloadRunTest, MissingToolFailsItsRowsAndTheRunEnds) {
    TDownloadList list;
    list.Append(DirectItem(site().url("clip.mp4"), "One"));
    list.Append(DirectItem(site().url("clip.mp4"), "Two"));
    list.Append(DirectItem(site().url("clip.mp4"), "Three"));
    TDownloadRun run(list);
    RunWatch watch(run);
    TDownloadRunSettings settings = runSettings();
    // The folder "no" does not exist, so the process cannot even be started. This is another path
    // than a tool that runs and returns an error code.
    settings.Tools.YoutubeDlPath = temp.path() + "/no/youtube-dl";
    // Start still succeeds: the missing tool shows only when the first process is to be started,
    // and is then reported row by row.
    ASSERT_TRUE(run.Start(settings));
    ASSERT_TRUE(testutil::waitFor([&] { return watch.done; }, 60000));
    EXPECT_FALSE(watch.allFound);
    // Rows 0 and 2 share the first slot, so row 2 shows that a slot moves on to its next job even
    // when the one before could not start.
    for (int row = 0; row < 3; ++row)
        EXPECT_TRUE(watch.rows[row].last().startsWith("Failed: youtube-dl could not be started"))
            << watch.rows[row].last().toStdString();
    EXPECT_EQ(run.FailedRows(), QList<int>({0, 1, 2}));
    // Commands that never started count as finished as well, which is what lets the run reach its
    // end.
    EXPECT_EQ(run.FinishedCount(), run.TotalCommandCount());
    EXPECT_TRUE(logHas("Cannot start download process 1: youtube-dl could not be started"));
    EXPECT_TRUE(logHas("Cannot start download process 2: youtube-dl could not be started"));
}
