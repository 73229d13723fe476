/*
 * Drives whole conversion runs, mostly with real tools, and checks where items land, what is
 * logged and what the user and the desktop get to see. A test fills the host with items and
 * settings, Start turns them into jobs for the slots, and the test then waits for a signal or a
 * state before looking at results. Signal spies and the log position have to be taken before the
 * action they observe, because some effects happen inside the call itself. The services record
 * messages, sounds and system exits, so a shutdown choice can be tested without ending the
 * session.
 */
#include "runfixture.h"

#include "app/services.h"
#include "logs/logs.h"
#include "run/afterrun.h"
#include "run/headlessrun.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

using namespace testutil;

namespace {

// A test notes the log's size before it acts and passes it here, so lines written earlier cannot
// satisfy or spoil its checks.
QStringList LogSince(int from) {
    return Services::logs().MainLog.mid(from);
}

// The main log lines containing text, without their time stamps.
QStringList LogLines(const QString &text, int from = 0) {
    QStringList out;
    for (const QString &line : LogSince(from)) {
        if (!line.contains(text))
            continue;
        // The text after the first "] " is kept, so "[x] Done" becomes "Done". A line without that
        // mark is returned whole.
        const int cut = line.indexOf(QStringLiteral("] "));
        out.append(cut >= 0 ? line.mid(cut + 2) : line);
    }
    return out;
}

// Quick real-tool jobs for tests about where items go.
TToolStep VersionJob(int) {
    // The index is ignored; the parameter is there so the function can serve as the host's
    // MakeStep. FFmpeg prints its version and exits, and the step names no output, so such a job
    // needs no result file.
    TToolStep step;
    step.Program = installDir() + QStringLiteral("/FFmpeg/ffmpeg");
    step.Kind = int(TProcessType::ffmpeg);
    step.Arguments = {QStringLiteral("-hide_banner"), QStringLiteral("-version")};
    step.Caption = QStringLiteral(" Encoding");
    return step;
}

// With s slots in use, item i belongs to slot i mod s: of 7 items on 3 slots, item 6 goes to slot
// 0 behind items 0 and 3. Fewer items than processes use fewer slots, and the H.264 case puts all
// its items in one slot.
TEST(ConversionRun, ItemIGoesToSlotIModS) {
    struct Case {
        int items;
        int processes;
        bool h264;
        QList<QList<int>> slotItems; // items of each used slot
        bool cpuWarning;
    };
    // The warning depends on the smaller of items and processes: 5 items with 4 processes warn
    // below 4 cores, but 2 items with 8 processes only below 2. The expected values are computed
    // from the machine's core count so that the table holds on any computer.
    const bool fewCores = QThread::idealThreadCount() < 4;
    const Case cases[] = {
        {5, 4, false, {{0, 4}, {1}, {2}, {3}}, fewCores},
        {2, 8, false, {{0}, {1}}, QThread::idealThreadCount() < 2},
        {7, 3, false, {{0, 3, 6}, {1, 4}, {2, 5}}, QThread::idealThreadCount() < 3},
        {3, 4, true, {{0, 1, 2}}, QThread::idealThreadCount() < 3},
        {2, 0, false, {{0, 1}}, false}, // no valid choice: one process
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 items, %2 processes, h264 %3")
                         .arg(c.items)
                         .arg(c.processes)
                         .arg(c.h264)
                         .toStdString());
        RunFixture f;
        for (int i = 0; i < c.items; ++i)
            f.host->Items << clipAudioOnly();
        f.host->Processes = c.processes;
        f.host->H264 = c.h264;
        f.host->MakeStep = VersionJob;
        const int from = Services::logs().MainLog.size();
        ASSERT_TRUE(f.run->Start());
        EXPECT_EQ(f.run->SlotsUsed(), c.slotItems.size());
        // The slots are compared before the test waits, because a slot that finishes early may
        // take a waiting item from another one and change these lists. Slots beyond the expected
        // ones must be empty.
        for (int s = 0; s < TConversionRun::SlotCount; ++s) {
            QList<int> got;
            for (const TToolJob &job : f.encoders[s]->Jobs())
                got << job.Item;
            EXPECT_EQ(got, s < c.slotItems.size() ? c.slotItems[s] : QList<int>{}) << "slot " << s;
        }
        QStringList starting;
        for (int s = 0; s < c.slotItems.size(); ++s)
            starting << QStringLiteral("Starting process %1 with %2 command lines.")
                            .arg(s)
                            .arg(c.slotItems[s].size());
        EXPECT_EQ(LogLines(QStringLiteral("Starting process"), from), starting);
        EXPECT_EQ(LogLines(QStringLiteral("[Warning]"), from).size(), c.cpuWarning ? 1 : 0);
        EXPECT_EQ(f.run->TotalCommandCount(), c.items);
        ASSERT_TRUE(waitFor([&] { return !f.run->IsRunning(); }));
        // These jobs have one step each, so the final position equals the number of items.
        EXPECT_EQ(f.run->Position(), c.items);
    }
}

// Three items on two slots put items 0 and 2 in slot 0 and item 1 in slot 1, which is where the
// counts 2 and 1 in the log come from.
TEST(ConversionRun, ConvertsEveryItemAndReportsAtTheEnd) {
    RunFixture f;
    f.host->Items << clipVideoAudio() << clipAudioOnly() << clipTwoTracksMkv();
    f.host->Processes = 2;
    f.host->Sound = true;
    f.host->Dates = true;
    f.host->SourceModified = QDateTime(QDate(2020, 5, 17), QTime(10, 30, 0));
    f.host->Temp << f.host->Dir.filePath(QStringLiteral("left.tmp"));
    // The log needs some content first, since the test expects a blank line between earlier text
    // and the new run. The position is taken after this line, so that blank line is the first
    // entry seen.
    Services::logs().AddToLog(0, QStringLiteral("earlier line"));
    const int from = Services::logs().MainLog.size();
    QSignalSpy started(f.run.get(), &TConversionRun::runStarted);
    QSignalSpy ended(f.run.get(), &TConversionRun::runEnded);
    QSignalSpy completed(f.run.get(), &TConversionRun::completed);
    QSignalSpy progress(f.run.get(), &TConversionRun::progressChanged);

    ASSERT_TRUE(f.run->Start());
    EXPECT_EQ(started.count(), 1);
    EXPECT_EQ(f.run->ProgressText(), "0/3");
    EXPECT_EQ(f.host->DeletedTemp.size(), 1) << "temporary files of the last run go first";
    ASSERT_TRUE(waitFor([&] { return completed.count() == 1; }));

    EXPECT_TRUE(completed.first().first().toBool());
    EXPECT_EQ(ended.count(), 1);
    EXPECT_EQ(f.run->ProgressText(), "3/3");
    EXPECT_EQ(progress.last(), (QList<QVariant>{3, 3}));
    // Item 1 is the audio clip and must have no video stream, while the other two keep one. With
    // Dates on, the output also carries the source's modification time, here the fixed one from
    // the host.
    for (int i = 0; i < 3; ++i) {
        const Probe p = probe(f.host->OutputOf(i));
        EXPECT_GT(p.durationSeconds, 2.5) << i;
        EXPECT_EQ(p.videoStreams, i == 1 ? 0 : 1) << i;
        EXPECT_EQ(QFileInfo(f.host->OutputOf(i)).lastModified(), f.host->SourceModified) << i;
    }
    EXPECT_EQ(probe(f.host->OutputOf(2)).audioStreams, 2);
    EXPECT_EQ(f.list.rowCount(), 3);

    const QStringList log = LogSince(from);
    ASSERT_GE(log.size(), 6);
    EXPECT_EQ(log[0], QString()) << "an empty line separates the run from earlier lines";
    EXPECT_EQ(LogLines(QStringLiteral("Starting process"), from),
              (QStringList{"Starting process 0 with 2 command lines.",
                           "Starting process 1 with 1 command lines."}));
    const QStringList took = LogLines(QStringLiteral("Encoding took "), from);
    ASSERT_EQ(took.size(), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Encoding took \\d\\d:\\d\\d:\\d\\d\\.$"))
                    .match(took[0])
                    .hasMatch())
        << took[0].toStdString();
    EXPECT_EQ(LogLines(QStringLiteral("could locate"), from),
              QStringList{"Vantri could locate all output files."});
    // The closing notice, the sound and the saving of choices happen once for the run, not once
    // per item.
    ASSERT_EQ(f.services.ui.notices.size(), 1);
    EXPECT_EQ(f.services.ui.notices[0].text, "Vantri finished converting your files.");
    EXPECT_EQ(f.services.ui.notices[0].kind, TMsgKind::Information);
    EXPECT_EQ(f.services.desktop.sounds, QStringList{installDir() + "/done.wav"});
    EXPECT_EQ(f.host->SavedChoices, 1);
    EXPECT_TRUE(f.services.desktop.exits.isEmpty());
}

TEST(ConversionRun, AMissingExpectedFileIsReportedAsFailed) {
    RunFixture f;
    f.host->Items << clipAudioOnly() << clipVideoAudio();
    f.host->Processes = 1;
    const QString never = f.host->OutDir + QStringLiteral("/never written.mkv");
    // Both steps only print FFmpeg's version, so the tools succeed while no output is written. The
    // failure must therefore come from checking the files at the end, not from an exit code.
    f.host->MakeStep = [&](int index) {
        TToolStep step = VersionJob(index);
        step.Output = index == 0 ? never : f.host->OutputOf(index);
        return step;
    };
    // The second item's output exists but is empty.
    QFile(f.host->OutputOf(1)).open(QIODevice::WriteOnly);
    const int from = Services::logs().MainLog.size();
    QSignalSpy completed(f.run.get(), &TConversionRun::completed);
    ASSERT_TRUE(f.run->Start());
    ASSERT_TRUE(waitFor([&] { return completed.count() == 1; }));
    EXPECT_FALSE(completed.first().first().toBool());
    EXPECT_EQ(f.run->FailedFiles(), (QStringList{never, f.host->OutputOf(1)}));
    // The search text leaves out the first letter so that it matches both "Missing output file"
    // and "Output file". It would also catch the success line about all output files, which must
    // not appear here.
    EXPECT_EQ(LogLines(QStringLiteral("utput file"), from),
              (QStringList{"Missing output file " + never + ".",
                           "Output file " + f.host->OutputOf(1) + " is empty."}));
    EXPECT_TRUE(LogLines(QStringLiteral("could locate"), from).isEmpty());
    ASSERT_EQ(f.services.ui.notices.size(), 1);
    EXPECT_EQ(f.services.ui.notices[0].text,
              "Vantri failed to convert 2 files. Please check logs.");
    EXPECT_EQ(f.services.ui.notices[0].kind, TMsgKind::Error);
}

// The refused item is the middle one, so the assembly has already accepted item 0 when it fails.
// That job must not reach a slot either, and the list of expected files has to be empty again.
TEST(ConversionRun, AnItemTheAssemblyRefusesStopsTheWholeRunBeforeAnythingStarts) {
    RunFixture f;
    f.host->Items << clipVideoAudio() << clipAudioOnly() << clipTwoTracksMkv();
    f.host->Refuse[1] = QStringLiteral("clip_a.mp3: Speex audio cannot go with video.");
    const int from = Services::logs().MainLog.size();
    QSignalSpy started(f.run.get(), &TConversionRun::runStarted);
    EXPECT_FALSE(f.run->Start());
    EXPECT_EQ(started.count(), 0);
    EXPECT_FALSE(f.run->IsRunning());
    for (TJobSlot *slot : f.encoders) {
        EXPECT_EQ(slot->StepCount(), 0);
        EXPECT_EQ(slot->ProcessId(), 0);
    }
    EXPECT_TRUE(f.host->Expected.isEmpty());
    EXPECT_TRUE(LogLines(QStringLiteral("Starting process"), from).isEmpty());
    ASSERT_EQ(f.services.ui.messages.size(), 1);
    EXPECT_EQ(f.services.ui.messages[0].caption, "Error");
    EXPECT_TRUE(f.services.ui.messages[0].text.contains(f.host->Refuse[1]));
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(QFileInfo::exists(f.host->OutputOf(i))) << i;
}

TEST(ConversionRun, ItemsAddedDuringTheRunJoinTheirSlotsAndTheRunWaitsForTheLast) {
    // Planned for four items, started with the first: the others arrive while it
    // runs, one of them refused by the assembly.
    RunFixture f;
    f.host->Items << clipVideoAudio();
    f.host->Processes = 2;
    f.host->Refuse[2] = QStringLiteral("clip_a.mp3: Speex audio cannot go with video.");
    const int from = Services::logs().MainLog.size();
    QSignalSpy completed(f.run.get(), &TConversionRun::completed);
    QSignalSpy allTaken(f.run.get(), &TConversionRun::allItemsTaken);
    // Only one item exists, but the plan for four already fixes two slots. The slot count must be
    // settled now, since item i goes to slot i mod 2 and later arrivals rely on the same divisor.
    ASSERT_TRUE(f.run->StartWhileAdding(4));
    EXPECT_TRUE(f.run->IsTakingItems());
    EXPECT_EQ(f.run->SlotsUsed(), 2);
    EXPECT_EQ(f.run->ProgressText(), "0/1");
    EXPECT_TRUE(f.services.ui.messages.isEmpty());

    // The first item finishes before any other is there: the run goes on waiting.
    ASSERT_TRUE(waitFor([&] { return f.run->Position() == 1; }));
    // Delivering posted events gives a wrongly queued completion the chance to show up, so the
    // checks below do not pass merely because it was still waiting.
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(f.run->IsRunning());
    EXPECT_EQ(completed.count(), 0);

    f.host->Items << clipAudioOnly() << clipVideoAudio() << clipTwoTracksMkv();
    // Three items arrive and one is refused, so the total grows from 1 to 3, not to 4. The first
    // item's finished step still counts.
    f.run->TakeNewItems();
    EXPECT_EQ(f.run->ProgressText(), "1/3");
    // Until this call an empty queue does not mean the end, because more items could come. After
    // it the run may complete as soon as the remaining jobs are done.
    f.run->EndAdding();
    EXPECT_FALSE(f.run->IsTakingItems());
    EXPECT_EQ(allTaken.count(), 1);
    ASSERT_TRUE(waitFor([&] { return completed.count() == 1; }));

    // Item i in slot i mod 2; the refused item has no job and counts as failed.
    for (int s = 0; s < 2; ++s) {
        QList<int> items;
        for (const TToolJob &job : f.encoders[s]->Jobs())
            items << job.Item;
        const QList<int> expected = s == 0 ? QList<int>{0} : QList<int>{1, 3};
        EXPECT_EQ(items, expected) << "slot " << s;
    }
    // A refused item makes the result false although the other three outputs are written. It had
    // no step, so the progress still reaches 3/3.
    EXPECT_FALSE(completed.first().first().toBool());
    EXPECT_EQ(f.run->FailedCount(), 1);
    EXPECT_EQ(f.run->ProgressText(), "3/3");
    EXPECT_EQ(LogLines(QStringLiteral("Starting process"), from),
              (QStringList{"Starting process 0 with 1 command lines.",
                           "Starting process 1 with 2 command lines."}));
    for (int i : {0, 1, 3})
        EXPECT_GT(QFileInfo(f.host->OutputOf(i)).size(), 0) << i;
}

TEST(ConversionRun, StopAsksThenEndsEveryToolAndSkipsTheEnd) {
    RunFixture f;
    f.host->Items << clipVideoAudio() << clipTwoTracksMkv() << clipAudioOnly();
    // Reading at playback speed and looping the input keeps the tools busy long enough to be
    // stopped in the middle of their work.
    f.host->InputOptions = QStringList{"-re", "-stream_loop", "20"};
    f.host->Unfinished = true;
    // Shutdown is the choice with the most visible effect, so an end-of-run action wrongly carried
    // out after a stop would show in the recorded exits.
    f.host->PostEncode = int(TAfterRunAction::Shutdown);
    QSignalSpy stopped(f.run.get(), &TConversionRun::stopped);
    ASSERT_TRUE(f.run->Start());
    // Both outputs must have content before the stop, otherwise there would be no partial files
    // whose deletion can be checked.
    ASSERT_TRUE(waitFor([&] {
        return QFileInfo(f.host->OutputOf(0)).size() > 0 &&
               QFileInfo(f.host->OutputOf(1)).size() > 0;
    }));
    // The process ids are collected while the tools run, so that their end can be confirmed with
    // the system later. Idle slots report 0 and are skipped.
    QList<qint64> pids;
    for (TJobSlot *s : f.encoders)
        if (s->ProcessId() != 0)
            pids << s->ProcessId();
    ASSERT_EQ(pids.size(), 2);

    // Answering No must leave the run as it is; the same button with Yes then ends it.
    f.services.ui.answers = {TAnswer::No};
    f.run->StopBtnClick();
    EXPECT_TRUE(f.run->IsRunning());
    ASSERT_EQ(f.services.ui.questions.size(), 1);
    EXPECT_EQ(f.services.ui.questions[0].caption, "Confirm");
    EXPECT_EQ(f.services.ui.questions[0].text, "Stop encoding process?");

    const int from = Services::logs().MainLog.size();
    f.services.ui.answers = {TAnswer::Yes};
    f.run->StopBtnClick();
    // The run counts as stopped at once, while its tools may need a moment longer to exit. Process
    // ends and deleted files are therefore waited for, not checked directly.
    EXPECT_FALSE(f.run->IsRunning());
    EXPECT_EQ(stopped.count(), 1);
    ASSERT_TRUE(waitFor([&] {
        for (qint64 pid : pids)
            if (processAlive(pid))
                return false;
        return true;
    })) << "every tool ends";
    ASSERT_TRUE(waitFor([&] { return LogLines("Deleted unfinished", from).size() == 2; }));
    EXPECT_FALSE(QFileInfo::exists(f.host->OutputOf(0)));
    EXPECT_FALSE(QFileInfo::exists(f.host->OutputOf(1)));
    EXPECT_EQ(LogLines(QStringLiteral("stopped by user"), from),
              QStringList{"Encoding stopped by user."});
    // Nothing of the end of a run follows, whatever the post-encode choice: the
    // slots have reported their ends and nothing is left to come.
    ASSERT_TRUE(waitFor([&] { return !f.run->AnyProcessRunning(); }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(LogLines(QStringLiteral("Encoding took"), from).isEmpty());
    EXPECT_TRUE(f.services.ui.notices.isEmpty());
    EXPECT_TRUE(f.services.desktop.exits.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(f.host->OutputOf(2))) << "the third item never started";
}

TEST(ConversionRun, StartRightAfterStopWaitsForTheStoppedTools) {
    RunFixture f;
    f.host->Items << clipVideoAudio() << clipTwoTracksMkv();
    f.host->InputOptions = QStringList{"-re", "-stream_loop", "20"};
    ASSERT_TRUE(f.run->Start());
    ASSERT_TRUE(waitFor([&] { return QFileInfo(f.host->OutputOf(0)).size() > 0; }));
    // StopRun ends the run without the question that the button asks.
    f.run->StopRun();
    // The stopped tools have not reported their end yet.
    ASSERT_TRUE(f.run->AnyProcessRunning());
    // Without the slow looping input the second run finishes soon, and it writes to the same
    // outputs as the stopped one.
    f.host->InputOptions.clear();
    QSignalSpy completed(f.run.get(), &TConversionRun::completed);
    // Start has to be accepted although old processes are still ending. If their ends were counted
    // here, the progress would pass 2/2 or an item would be marked with a result that is not its
    // own.
    ASSERT_TRUE(f.run->Start());
    ASSERT_TRUE(waitFor([&] { return completed.count() == 1; }));
    EXPECT_TRUE(completed.first().first().toBool());
    EXPECT_EQ(f.run->ProgressText(), "2/2") << "an old tool's end never counts in the new run";
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(f.list.data(f.list.index(i, 1)).toString(), "Done") << i;
}

TEST(ConversionRun, AToolThatCannotStartFailsItsItemAndTheRunCompletes) {
    RunFixture f;
    f.host->Items << clipAudioOnly() << clipVideoAudio() << clipTwoTracksMkv();
    f.host->Processes = 2;
    const QString missingTool = f.host->Dir.filePath(QStringLiteral("no-ffmpeg"));
    // Item 1 is alone in slot 1 and its program does not exist, while slot 0 works through items 0
    // and 2. One failed start must not hold up the other slot or the end of the run.
    f.host->MakeStep = [&](int index) {
        TToolStep step = VersionJob(index);
        if (index == 1)
            step.Program = missingTool;
        return step;
    };
    std::FILE *terminal = std::tmpfile();
    // The headless part is attached before Start so that it sees the run from its beginning, and
    // CheckStarted follows once Start has returned. A temporary file stands in for the terminal
    // and is read back below.
    THeadlessRun headless(*f.run, terminal);
    QSignalSpy finished(&headless, &THeadlessRun::finished);
    QSignalSpy completed(f.run.get(), &TConversionRun::completed);
    const int from = Services::logs().MainLog.size();
    ASSERT_TRUE(f.run->Start());
    headless.CheckStarted();
    ASSERT_TRUE(waitFor([&] { return finished.count() == 1; }));
    ASSERT_EQ(completed.count(), 1);
    EXPECT_FALSE(completed.first().first().toBool());
    EXPECT_EQ(finished.first().first().toInt(), THeadlessRun::SomeFailed);
    // A step that could not start still counts as ended. Otherwise the progress would stay at 2/3
    // and the run would wait forever.
    EXPECT_EQ(f.run->ProgressText(), "3/3");
    EXPECT_EQ(f.run->FailedSources(), QStringList{clipVideoAudio()});
    const QStringList failed = LogLines(QStringLiteral("Conversion failed: "), from);
    ASSERT_EQ(failed.size(), 1);
    EXPECT_TRUE(failed[0].startsWith("Conversion failed: " + clipVideoAudio() + ": no-ffmpeg"))
        << failed[0].toStdString();
    EXPECT_TRUE(failed[0].contains(missingTool + " does not exist")) << failed[0].toStdString();
    // The row of the item says so; the others are done.
    QStringList states;
    for (int row = 0; row < f.list.rowCount(); ++row)
        states << f.list.data(f.list.index(row, 1)).toString();
    // The order of the rows depends on timing between the two slots, so the states are sorted and
    // compared as a set with repeats.
    states.sort();
    EXPECT_EQ(states, (QStringList{"Done", "Done", "Failed"}));
    // The terminal shows the line about the file and the count.
    const QString printed = testutil::printed(terminal);
    EXPECT_TRUE(printed.contains("Conversion failed: " + clipVideoAudio()))
        << printed.toStdString();
    EXPECT_TRUE(printed.contains("files failed to convert")) << printed.toStdString();
    std::fclose(terminal);
}

// Two slots; item 0 holds slot 0 until the test lets it go. Slot 1 converts its own
// items, then takes the last waiting item of slot 0 twice; the script still shows
// item i in slot i mod s.
TEST(ConversionRun, ASlotThatHasFinishedTakesTheLastWaitingItemOfTheBusiestSlot) {
    RunFixture f;
    for (int i = 0; i < 6; ++i)
        f.host->Items << clipAudioOnly();
    f.host->Processes = 2;
    f.host->Script = true;
    const QString gate = f.host->Dir.filePath(QStringLiteral("gate"));
    f.host->MakeStep = [&](int index) {
        TToolStep step;
        const QString out = f.host->OutDir + QStringLiteral("/item%1.out").arg(index);
        step.Program = QStringLiteral("/bin/sh");
        step.Kind = int(TProcessType::ffmpeg);
        // The shell of item 0 loops until the gate file exists, which keeps slot 0 occupied for as
        // long as the test wants. The other items write their file at once.
        const QString wait =
            index == 0 ? QStringLiteral("while [ ! -e '%1' ]; do sleep 0.05; done; ").arg(gate)
                       : QString();
        step.Arguments = {QStringLiteral("-c"),
                          QStringLiteral("%1echo %2 > '%3'").arg(wait).arg(index).arg(out)};
        step.Caption = QStringLiteral(" Encoding");
        step.Output = out;
        step.CheckFile = out;
        return step;
    };
    QSignalSpy completed(f.run.get(), &TConversionRun::completed);
    const int from = Services::logs().MainLog.size();
    ASSERT_TRUE(f.run->Start());
    // Slot 1 runs its own three items, then items 4 and 2 of slot 0.
    ASSERT_TRUE(waitFor([&] { return f.encoders[1]->StepsEnded() == 5; }));
    EXPECT_EQ(f.encoders[0]->StepsEnded(), 0);
    EXPECT_TRUE(f.run->IsRunning());
    const QString name = QFileInfo(clipAudioOnly()).fileName();
    // All items share one source file, so the two log lines read the same. Which items moved can
    // be seen only from the slot's job list below.
    EXPECT_EQ(LogLines(QStringLiteral(" takes "), from),
              (QStringList{"Process 1 takes " + name + " from process 0.",
                           "Process 1 takes " + name + " from process 0."}));
    QList<int> slot1;
    for (const TToolJob &job : f.encoders[1]->Jobs())
        slot1 << job.Item;
    EXPECT_EQ(slot1, (QList<int>{1, 3, 5, 4, 2}));
    EXPECT_EQ(f.run->ProgressText(), "5/6");

    // Opening the file for writing creates it, and that lets item 0 finish.
    QFile(gate).open(QIODevice::WriteOnly);
    ASSERT_TRUE(waitFor([&] { return completed.count() == 1; }));
    EXPECT_TRUE(completed.first().first().toBool());
    EXPECT_EQ(f.run->ProgressText(), "6/6");
    ASSERT_EQ(f.list.rowCount(), 6);
    for (int row = 0; row < 6; ++row)
        EXPECT_EQ(f.list.data(f.list.index(row, 1)).toString(), "Done") << row;
    // Every file holds the number of its own item, which shows that a moved job kept its arguments
    // and output.
    for (int i = 0; i < 6; ++i) {
        QFile out(f.host->OutDir + QStringLiteral("/item%1.out").arg(i));
        ASSERT_TRUE(out.open(QIODevice::ReadOnly)) << i;
        EXPECT_EQ(out.readAll().trimmed(), QByteArray::number(i));
    }
    // The exported script keeps the assignment the run started with.
    QFile script(f.run->ScriptPath());
    ASSERT_TRUE(script.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(script.readAll());
    // The item numbers are read in the order their outputs appear in the script. It lists slot 0
    // first and then slot 1, giving 0, 2, 4, 1, 3, 5 even though items 4 and 2 ran elsewhere.
    QList<int> order;
    for (const QRegularExpressionMatch &m :
         QRegularExpression(QStringLiteral("item(\\d)\\.out")).globalMatch(text))
        order << m.captured(1).toInt();
    EXPECT_EQ(order, (QList<int>{0, 2, 4, 1, 3, 5}));
}

TEST(ConversionRun, DropsMissingSourcesAndDoesNothingWithoutWork) {
    RunFixture f;
    const QString gone = f.host->Dir.filePath(QStringLiteral("gone.mp4"));
    // The missing file is listed twice, around a good one, so removal must not skip an entry when
    // the list shrinks. Each occurrence gets its own log line.
    f.host->Items << gone << clipAudioOnly() << gone;
    f.host->MakeStep = VersionJob;
    const int from = Services::logs().MainLog.size();
    ASSERT_TRUE(f.run->Start());
    EXPECT_EQ(f.host->Items, QStringList{clipAudioOnly()});
    EXPECT_EQ(LogLines(QStringLiteral("Removing"), from),
              (QStringList{"Removing " + gone + " from list, because it does not exist.",
                           "Removing " + gone + " from list, because it does not exist."}));
    ASSERT_TRUE(waitFor([&] { return !f.run->IsRunning(); }));

    // Empty list, or no output folder: Start does nothing and shows nothing.
    RunFixture empty;
    EXPECT_FALSE(empty.run->Start());
    RunFixture noOut;
    noOut.host->Items << clipAudioOnly();
    // Here there is work but nowhere to put it. Start must refuse before any step reaches a slot.
    noOut.host->OutDir.clear();
    EXPECT_FALSE(noOut.run->Start());
    EXPECT_FALSE(noOut.run->IsRunning());
    EXPECT_TRUE(noOut.services.ui.messages.isEmpty());
    EXPECT_EQ(noOut.encoders[0]->StepCount(), 0);
}

TEST(ConversionRun, PostEncodeActionsFollowTheirLabels) {
    struct Case {
        int index;
        QList<TSystemExit> exits;
        int closed;
        int notices;
    };
    // Closing the program or ending the session leaves no one to read a notice, so only the folder
    // choice expects one. The choices are saved in every case, including those that end the
    // program.
    const Case cases[] = {
        {int(TAfterRunAction::Close), {}, 1, 0},
        {int(TAfterRunAction::OpenFolder), {}, 0, 1},
        {int(TAfterRunAction::Shutdown), {TSystemExit::Shutdown}, 0, 0},
        {int(TAfterRunAction::LogOff), {TSystemExit::LogOff}, 0, 0},
        {int(TAfterRunAction::Restart), {TSystemExit::Restart}, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.index);
        RunFixture f;
        f.host->Items << clipAudioOnly();
        f.host->MakeStep = VersionJob;
        f.host->PostEncode = c.index;
        QSignalSpy completed(f.run.get(), &TConversionRun::completed);
        ASSERT_TRUE(f.run->Start());
        ASSERT_TRUE(waitFor([&] { return completed.count() == 1; }));
        EXPECT_EQ(f.services.desktop.exits, c.exits);
        EXPECT_EQ(f.host->Closed, c.closed);
        EXPECT_EQ(f.services.ui.notices.size(), c.notices);
        EXPECT_EQ(f.host->SavedChoices, 1);
        EXPECT_EQ(f.host->PostEncode, c.index) << "the Settings window gets the run's choice";
        // The output folder is opened for the folder choice alone; for the other choices nothing
        // may be opened.
        EXPECT_EQ(f.services.desktop.opened, c.index == int(TAfterRunAction::OpenFolder)
                                                 ? QStringList{f.host->OutDir}
                                                 : QStringList{});
    }
}

// The job the assembly makes for an item goes to its slot as it is: one job per item,
// its steps in order with everything they say, and one script line per step.
TEST(ConversionRun, EachItemsJobReachesItsSlotWithEveryStep) {
    // This host replaces the whole assembly, so it has to do the bookkeeping too: it sets the item
    // number and source, and adds the output to the expected files that are checked at the end.
    struct TwoStepHost : TestHost {
        QList<TToolJob> CreateEncodeJobs(int index) override {
            TToolJob job;
            job.Item = index;
            job.SourceFileName = Items[index];
            job.Caption = QStringLiteral("item %1").arg(index);
            TToolStep first = VersionJob(index);
            first.Caption = QStringLiteral(" 1st pass of 2");
            first.Duration = 12;
            TToolStep second;
            second.Program = QStringLiteral("/bin/sh");
            second.Kind = int(TProcessType::ffmpeg);
            second.Output = OutDir + QStringLiteral("/item %1.out").arg(index);
            // The argument after the shell's command text becomes $0, so the output path travels
            // as a separate argument. Its space then needs no quoting inside the command.
            second.Arguments = {QStringLiteral("-c"), QStringLiteral("echo x > \"$0\"")};
            second.Arguments.AddPath(second.Output);
            second.Caption = QStringLiteral(" 2nd pass of 2");
            second.Duration = 12;
            second.CheckFile = second.Output;
            job.Steps = {first, second};
            Expected.append(second.Output);
            return {job};
        }
    };
    // The fixture lends its slots and list, but the run under test is a second one built on the
    // special host. The host is declared before that run and so outlives it.
    RunFixture f;
    TwoStepHost host;
    host.Items << clipAudioOnly() << clipVideoAudio();
    host.Processes = 1;
    host.Script = true;
    TConversionRun run(host, f.encoders, f.list);
    QSignalSpy done(&run, &TConversionRun::completed);
    ASSERT_TRUE(run.Start());
    // Progress counts steps and not items: two items with two steps make 4.
    EXPECT_EQ(run.ProgressText(), "0/4");
    ASSERT_TRUE(waitFor([&] { return done.count() == 1; }));
    EXPECT_TRUE(done.first().first().toBool());
    EXPECT_EQ(run.ProgressText(), "4/4");

    const QList<TToolJob> &jobs = f.encoders[0]->Jobs();
    ASSERT_EQ(jobs.size(), 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(jobs[i].Item, i);
        EXPECT_EQ(jobs[i].SourceFileName, host.Items[i]);
        EXPECT_EQ(jobs[i].Caption, QStringLiteral("item %1").arg(i));
        ASSERT_EQ(jobs[i].StepCount(), 2);
        const TToolStep &second = jobs[i].Steps[1];
        EXPECT_EQ(second.Caption, " 2nd pass of 2");
        EXPECT_EQ(second.Duration, 12);
        EXPECT_EQ(second.Output, host.OutDir + QStringLiteral("/item %1.out").arg(i));
        // The display text joins the arguments plainly and puts quotes around the path added with
        // AddPath. The script below quotes the program and its arguments for the shell instead.
        EXPECT_EQ(second.CommandText(), " -c echo x > \"$0\" \"" + second.Output + "\"");
        EXPECT_TRUE(jobs[i].Done());
    }
    QFile script(run.ScriptPath());
    ASSERT_TRUE(script.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(script.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 5) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[1].endsWith(" -hide_banner -version")) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith("'/bin/sh' '-c'")) << lines[2].toStdString();
    EXPECT_TRUE(lines[4].contains("item 1.out")) << lines[4].toStdString();
}

// An empty job list is not a refusal: Start succeeds with a total of 0. No tool will ever report
// an end, so the run must notice by itself that nothing is left, and with no failed file the
// result is true.
TEST(ConversionRun, ARunWithoutJobsCompletesOnTheFirstTick) {
    struct NoJobHost : TestHost {
        QList<TToolJob> CreateEncodeJobs(int) override { return {}; }
    };
    RunFixture f;
    NoJobHost host;
    host.Items << clipAudioOnly();
    TConversionRun run(host, f.encoders, f.list);
    QSignalSpy done(&run, &TConversionRun::completed);
    ASSERT_TRUE(run.Start());
    EXPECT_EQ(run.ProgressText(), "0/0");
    ASSERT_TRUE(waitFor([&] { return done.count() == 1; }));
    EXPECT_TRUE(done.first().first().toBool());
}

} // namespace
