// A download queue left alone: the queue's time left from the downloads' own
// progress, pause and resume of every downloader (by the user, by Ctrl+Z on a
// terminal, and while the output folder lacks the size the download announced),
// Stop while paused, the stall watchdog, one notice and the finishing command. The
// downloads are real (yt-dlp through the youtube-dl stand-in, from the local site at
// a steady rate); the stall is a stand-in that hangs.
#include "download/headlessdownload.h"
#include "downloadsite.h"
#include "run/jobslot.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <csignal>
#include <sys/mount.h>

using testutil::waitFor;

namespace {

constexpr qint64 MiB = 1024 * 1024;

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

// The pid of the slot's running tool once it is downloading (a row says so).
qint64 DownloadingPid(const TDownloadRun &run, int slot) {
    const TJobSlot *s = run.Slot(slot);
    return s->IsRunning() && s->Percent() > 0 ? s->ProcessId() : 0;
}

qint64 PartBytes(const QString &folder) {
    qint64 n = 0;
    for (const QFileInfo &f : QDir(folder).entryInfoList({"*.part"}, QDir::Files))
        n += f.size();
    return n;
}

} // namespace

using DownloadWalkAway = DownloadSiteTest;

TEST_F(DownloadWalkAway, TimeLeftPauseAndResumeOfARealDownload) {
    TDownloadList list;
    for (int i = 0; i < 3; ++i)
        list.Append(DirectItem(site().url("ranged/clip.mp4?rate=40"), "Clip"));
    TDownloadRun run(list);
    TDownloadRunSettings settings = runSettings();
    settings.DownloadCount = 1;
    QSignalSpy completed(&run, &TDownloadRun::completed);
    QStringList estimates;
    QObject::connect(&run, &TDownloadRun::estimateChanged,
                     [&](const QString &t) { estimates << t; });
    ASSERT_TRUE(run.Start(settings));

    // Once the first file is in, the pace of the others is known; halfway through the
    // second the running download's own pace counts too.
    ASSERT_TRUE(
        waitFor([&] { return run.FinishedCount() == 1 && run.Slot(0)->Percent() >= 50; }, 120000));
    QTest::qWait(600); // a sample of the running download
    QElapsedTimer clock;
    clock.start();
    const double left = run.Guard().SecondsLeft(1, 3);
    const QString estimate = run.EstimateText();
    EXPECT_TRUE(QRegularExpression("^1/3 jobs, 0:0\\d:\\d\\d left$").match(estimate).hasMatch())
        << estimate.toStdString();
    ASSERT_FALSE(estimates.isEmpty());
    EXPECT_TRUE(estimates.last().startsWith("1/3 jobs")) << estimates.last().toStdString();

    // Pause: the downloader is stopped (state T) and the part file stands still.
    const qint64 pid = run.Slot(0)->ProcessId();
    QSignalSpy paused(&run, &TDownloadRun::pausedChanged);
    run.Pause();
    ASSERT_TRUE(waitFor([&] { return testutil::processGroupStopped(pid); }, 5000));
    const QString downloaded = temp.path() + "/out/Downloaded";
    const qint64 part = PartBytes(downloaded);
    QTest::qWait(1500);
    EXPECT_EQ(PartBytes(downloaded), part) << "the stopped downloader writes nothing";
    const qint64 pausedMs = clock.elapsed();
    run.Resume();
    ASSERT_TRUE(waitFor([&] { return !testutil::processGroupStopped(pid); }, 5000));
    ASSERT_EQ(paused.size(), 2);

    ASSERT_TRUE(waitFor([&] { return completed.size() == 1; }, 120000));
    EXPECT_TRUE(completed.first().first().toBool());
    // The estimate at the first file's end was about right (the pause left out).
    const double actual = (clock.elapsed() - pausedMs) / 1000.0;
    EXPECT_GT(left, actual * 0.4) << left << " against " << actual;
    EXPECT_LT(left, actual * 2.5) << left << " against " << actual;
    ASSERT_EQ(services.ui.notices.size(), 1);
    EXPECT_EQ(services.ui.notices[0].caption, "Vantri: 3 done");
    EXPECT_EQ(services.ui.notices[0].text, "Vantri finished downloading.");
}

TEST_F(DownloadWalkAway, StopWhilePausedEndsEveryDownloaderAndRunsTheFinishingCommand) {
    TDownloadList list;
    list.Append(DirectItem(site().url("ranged/clip.mp4?rate=4"), "One"));
    list.Append(DirectItem(site().url("ranged/clip.mp4?rate=4"), "Two"));
    TDownloadRun run(list);
    TDownloadRunSettings settings = runSettings();
    const QString env = temp.path() + "/finish.env";
    ASSERT_TRUE(testutil::writeExecutable(temp.path() + "/finish.sh",
                                          "#!/bin/sh\nenv > '" + env.toUtf8() + ".part'\nmv '" +
                                              env.toUtf8() + ".part' '" + env.toUtf8() + "'\n"));
    settings.Guard.FinishCommand = temp.path() + "/finish.sh";
    ASSERT_TRUE(run.Start(settings));
    ASSERT_TRUE(waitFor([&] { return DownloadingPid(run, 0) && DownloadingPid(run, 1); }, 120000));
    const qint64 pids[] = {run.Slot(0)->ProcessId(), run.Slot(1)->ProcessId()};
    run.Pause();
    for (qint64 pid : pids)
        ASSERT_TRUE(waitFor([&] { return testutil::processGroupStopped(pid); }, 5000));
    run.StopRun();
    EXPECT_FALSE(run.IsPaused());
    ASSERT_TRUE(waitFor([&] { return !run.AnyProcessRunning(); }, 20000));
    for (int k = 0; k < 2; ++k) {
        // Ended by the stop's SIGTERM, not by the kill after the grace time.
        const TToolStep &step = run.Slot(k)->Jobs()[0].Steps[0];
        // (the youtube-dl stand-in ends with 128 + the signal its yt-dlp got).
        EXPECT_EQ(step.End, TJobEnd::Stopped);
        EXPECT_TRUE(step.ExitStatus == SIGTERM || step.ExitStatus == 128 + SIGTERM)
            << step.ExitStatus;
    }
    EXPECT_TRUE(services.ui.notices.isEmpty()) << "a stopped run sends no notice";
    ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(env); }, 10000));
    QFile f(env);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList vars = QString::fromUtf8(f.readAll()).split('\n');
    for (const QString &want : QStringList{"VANTRI_RUN=download", "VANTRI_DONE=0", "VANTRI_TOTAL=2",
                                           "VANTRI_EXIT_STATUS=3"})
        EXPECT_TRUE(vars.contains(want)) << want.toStdString();

    // The next run is not paused, not even on the slots that were idle during the pause.
    list.Clear();
    for (const char *name : {"A", "B", "C"})
        list.Append(DirectItem(site().url("clip.mp4"), name));
    settings.DownloadCount = 3;
    settings.Guard.FinishCommand.clear();
    QSignalSpy completed(&run, &TDownloadRun::completed);
    ASSERT_TRUE(run.Start(settings));
    EXPECT_FALSE(run.IsPaused());
    ASSERT_TRUE(waitFor([&] { return completed.size() == 1; }, 120000));
    EXPECT_TRUE(completed.first().first().toBool());
}

TEST_F(DownloadWalkAway, StalledDownloaderIsRunOnceMoreThenFailed) {
    // A downloader that says one thing and then hangs.
    const QString hanging = temp.path() + "/youtube-dl";
    ASSERT_TRUE(testutil::writeExecutable(
        hanging, "#!/bin/sh\necho '[generic] Extracting URL'\nsleep 600\n"));
    TDownloadList list;
    list.Append(DirectItem(site().url("clip.mp4"), "Hangs"));
    TDownloadRun run(list);
    TDownloadRunSettings settings = runSettings();
    settings.Tools.YoutubeDlPath = hanging;
    settings.StallSeconds = 1;
    QStringList rows;
    QObject::connect(&run, &TDownloadRun::rowReport,
                     [&](int, const QString &t, int) { rows << t; });
    QSignalSpy completed(&run, &TDownloadRun::completed);
    ASSERT_TRUE(run.Start(settings));
    ASSERT_TRUE(waitFor([&] { return completed.size() == 1; }, 60000));
    EXPECT_FALSE(completed.first().first().toBool());
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_EQ(rows.last(), "Failed: youtube-dl stalled after 1 s") << rows.join('|').toStdString();
    EXPECT_TRUE(logHas("Download process 1: [Downloading] stalled after 1 s; it runs once more."))
        << Services::logs().MainLog.join('\n').toStdString();
    EXPECT_EQ(processesWith(hanging), 0);
    ASSERT_EQ(services.ui.notices.size(), 1);
    EXPECT_EQ(services.ui.notices[0].caption, "Vantri: 0 done, 1 failed");
}

TEST_F(DownloadWalkAway, PausesWhileTheOutputFolderLacksTheAnnouncedSize) {
    const QString small = temp.path() + "/small";
    ASSERT_TRUE(QDir().mkpath(small));
    if (::mount("tmpfs", QFile::encodeName(small).constData(), "tmpfs", 0, "size=70m") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs root): " << strerror(errno);
    struct Unmount {
        QByteArray path;
        ~Unmount() { ::umount2(path.constData(), MNT_DETACH); }
    } unmount{QFile::encodeName(small)};
    // 10 MiB taken: the announced size and the margin do not fit in the 60 left.
    QFile filler(small + "/filler");
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
    ASSERT_EQ(filler.write(QByteArray(10 * MiB, 'x')), 10 * MiB);
    filler.close();
    TDownloadList list;
    list.Append(DirectItem(site().url("ranged/clip.mp4?rate=20"), "Clip"));
    TDownloadRun run(list);
    TDownloadRunSettings settings = runSettings();
    settings.OutputFolder = small + "/out";
    settings.Guard.CheckDiskSpace = true;
    QSignalSpy paused(&run, &TDownloadRun::pausedChanged);
    QSignalSpy completed(&run, &TDownloadRun::completed);
    ASSERT_TRUE(run.Start(settings));
    ASSERT_TRUE(waitFor([&] { return run.IsPaused(); }, 60000));
    ASSERT_GE(paused.size(), 1);
    const QString why = paused.first().at(1).toString();
    EXPECT_TRUE(why.startsWith("Paused: not enough free space in " + small + "/out/Downloaded"))
        << why.toStdString();
    EXPECT_TRUE(why.contains("MB needed")) << why.toStdString();
    ASSERT_TRUE(
        waitFor([&] { return testutil::processGroupStopped(run.Slot(0)->ProcessId()); }, 5000));
    filler.remove();
    ASSERT_TRUE(waitFor([&] { return !run.IsPaused(); }, 10000));
    ASSERT_TRUE(waitFor([&] { return completed.size() == 1; }, 120000));
    EXPECT_TRUE(completed.first().first().toBool());
    EXPECT_TRUE(logHas("Space was freed in " + small + "/out/Downloaded"));
}

TEST_F(DownloadWalkAway, HeadlessDownloadPrintsTheTimeLeftAndHonoursCtrlZ) {
    const QString links = temp.path() + "/links.txt";
    QFile file(links);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write((site().url("ranged/clip.mp4?rate=40") + "\n" +
                site().url("ranged/clip.mp4?rate=40") + "\n")
                   .toUtf8());
    file.close();
    TDownloadList list;
    prepare(list);
    TDownloadRun run(list);
    std::FILE *terminal = std::tmpfile();
    THeadlessDownload headless(list, run, terminal);
    headless.SetSettingsSource([this] {
        TDownloadRunSettings s = runSettings();
        s.DownloadCount = 1;
        return s;
    });
    QSignalSpy finished(&headless, &THeadlessDownload::finished);
    headless.Start(links, false);
    ASSERT_TRUE(waitFor([&] { return DownloadingPid(run, 0) || finished.size() > 0; }, 120000))
        << testutil::printed(terminal).toStdString();
    const qint64 pid = run.Slot(0)->ProcessId();

    ::raise(SIGTSTP); // would stop this whole program without the handler
    ASSERT_TRUE(waitFor([&] { return run.IsPaused(); }, 5000));
    ASSERT_TRUE(waitFor([&] { return testutil::processGroupStopped(pid); }, 5000));
    EXPECT_TRUE(testutil::printed(terminal).contains("Paused: the tools are held."));
    ::raise(SIGCONT);
    ASSERT_TRUE(waitFor([&] { return !run.IsPaused(); }, 5000));

    ASSERT_TRUE(waitFor([&] { return finished.size() == 1; }, 120000))
        << testutil::printed(terminal).toStdString();
    EXPECT_EQ(finished.first().first().toInt(), THeadlessDownload::AllArrived);
    const QString printed = testutil::printed(terminal);
    EXPECT_TRUE(printed.contains("Continuing.")) << printed.toStdString();
    EXPECT_TRUE(
        QRegularExpression("Progress: 1/2 jobs, 0:0\\d:\\d\\d left").match(printed).hasMatch())
        << printed.toStdString();
    std::fclose(terminal);
}
