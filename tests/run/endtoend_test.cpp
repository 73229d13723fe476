// Whole conversion runs through the converter, the way the Start button
// and "runasap" start them, and through the built program on the command line.
#include "app/services.h"
#include "encode/optionlists.h"
#include "external/commandline.h"
#include "logs/logs.h"
#include "media/mediaadder.h"
#include "run/conversionrun.h"
#include "run/jobslot.h"
#include "settings/settings.h"
#include "testapp.h"
#include "testutil.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <gtest/gtest.h>

#include <csignal>

using namespace testutil;
using namespace OptionLists;

namespace {

// A clip long enough that its conversion can be stopped half way.
QString LongClip(const QString &name = QStringLiteral("long_640x480_60s.mp4")) {
    // At 25 frames a second, 60 seconds make 1500 frames, which leaves time to see output being
    // written and then stop. The name is a parameter so that one list can hold two separate long
    // sources.
    return makeMedia(name,
                     {"-f", "lavfi", "-i", "testsrc=size=640x480:rate=25:duration=60", "-f",
                      "lavfi", "-i", "sine=frequency=300:duration=60", "-c:v", "libx264", "-preset",
                      "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest"});
}

// Returns the main log's lines from index from onward that contain text, each cut after its first
// "] ", so that expected strings need no line prefix. The search covers the whole line, prefix
// included. Tests take MainLog.size() as from just before the action they check, which keeps lines
// from startup and adding out of the result.
QStringList LogLines(const QString &text, int from) {
    QStringList out;
    for (const QString &line : Services::logs().MainLog.mid(from))
        if (line.contains(text))
            out << line.mid(line.indexOf(QStringLiteral("] ")) + 2);
    return out;
}

// EXPECT_TRUE is used because a fatal assertion cannot stand in a function that returns a value.
// The temporary QTextStream flushes when its statement ends and f closes on return, so the list is
// complete on disk before the caller gets its path. An existing list of that path is overwritten.
QString WriteList(const QString &path, const QStringList &files) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Text));
    QTextStream(&f) << files.join(QLatin1Char('\n')) << '\n';
    return path;
}

// Fixture that runs the converter inside the test process. SetUp() builds the application with a
// fixed set of options, Add() fills the item list, and each test then starts the run and waits on
// its signals. Tests change options after SetUp() and before the start.
class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before the application is created, so that its construction and Startup() already
        // work with the test's install folder.
        TToolPaths::SetInstallDirOverride(installDir());
        core = std::make_unique<TTestApp>(QStringLiteral("Vantri"));
        core->frame.Startup();
        out = folders.root() + QStringLiteral("/out");
        QDir().mkpath(out);
        // Assigned after Startup(), so these values hold whatever Startup() put into the options.
        // A test that needs others, such as H264 in MP4, overwrites them in its own body.
        ConversionOptions &o = core->converter.Options();
        o.Encoder = enFFmpeg;
        o.VideoCodec = vcMpeg4;
        o.AudioCodec = acMp2;
        o.Container = ctMKV;
        o.TwoPass = false;
        o.OutputFolder = out;
        o.UseSourceFolder = false;
        TTestApp::SetTestRunSettings(1); // two processes
    }
    // Runs while the members still exist: a run that a failed assertion left going is ended before
    // the application is destroyed. core is null if SetUp() did not get as far as creating it. The
    // install folder override is set through a static call, so it has to be taken back here or it
    // would reach into the next test.
    void TearDown() override {
        if (core)
            core->StopRunAndWait();
        TToolPaths::SetInstallDirOverride(QString());
    }

    // Adds files through a list file and returns the number of items added, once the adder has
    // finished. The lambda only starts the adding; the wait is in addAndWait(). Tests assert the
    // count first, since their slot and index expectations depend on it.
    int Add(const QStringList &files) {
        return testutil::addAndWait(core->converter.Adder(), [&] {
            return core->converter.Adder().AddFileListFile(
                WriteList(folders.root() + QStringLiteral("/list.txt"), files));
        });
    }

    // The order of these members matters: they are destroyed from last to first, so core goes
    // before the services and the folders it was created on top of.
    ScopedUserFolders folders;
    ScopedServices services;
    std::unique_ptr<TTestApp> core;
    QString out;
};

TEST_F(EndToEnd, ListFileConvertedWithTwoSlots) {
    ASSERT_EQ(Add({clipVideoAudio(), clipAudioOnly(), clipTwoTracksMkv()}), 3);
    TConversionRun &run = core->converter.Run();
    // The spy is created before Start(), so the signal cannot be missed however early it comes.
    QSignalSpy completed(&run, &TConversionRun::completed);
    const int from = Services::logs().MainLog.size();
    ASSERT_TRUE(run.Start());
    EXPECT_EQ(run.SlotsUsed(), 2);
    // Items go to slot i mod 2: items 0 and 2 to slot 0, item 1 to slot 1, which gives 2 steps and
    // 1 step.
    EXPECT_EQ(core->converter.Encoders()[0]->StepCount(), 2);
    EXPECT_EQ(core->converter.Encoders()[1]->StepCount(), 1);
    ASSERT_TRUE(waitFor([&] { return completed.count() == 1; }, 120000));
    EXPECT_TRUE(completed.first().first().toBool());

    ASSERT_EQ(core->converter.FilesToCheck().size(), 3);
    // Expected video streams in the order of the list: the second source has sound only.
    // FilesToCheck() is read by the same index, so this also checks that results keep the order of
    // the items.
    const int videos[] = {1, 0, 1};
    for (int i = 0; i < 3; ++i) {
        const QString path = core->converter.FilesToCheck()[i];
        SCOPED_TRACE(path.toStdString());
        const Probe p = probe(path);
        EXPECT_EQ(p.videoStreams, videos[i]);
        // A lower bound, because the sources differ in their number of audio tracks.
        EXPECT_GE(p.audioStreams, 1);
        EXPECT_NEAR(p.durationSeconds, 3.0, 0.5);
    }
    EXPECT_EQ(LogLines(QStringLiteral("Starting process"), from),
              (QStringList{"Starting process 0 with 2 command lines.",
                           "Starting process 1 with 1 command lines."}));
    // One line for the whole run, not one for each file or slot.
    EXPECT_EQ(LogLines(QStringLiteral("Encoding took "), from).size(), 1);
    EXPECT_EQ(LogLines(QStringLiteral("could locate all output files"), from).size(), 1);
    EXPECT_EQ(run.ProgressText(), "3/3");
    ASSERT_EQ(services.ui.notices.size(), 1);
    EXPECT_EQ(services.ui.notices[0].text, "Vantri finished converting your files.");
}

// The 16:9 MPEG-2 film of 720x405 into H264: encoded at 720x404, said once in the
// main log with the file's name.
TEST_F(EndToEnd, OddSizedFilmIsEncodedAtAnEvenSize) {
    // The odd height is the point of this source: 405 lines cannot be halved for the yuv420p
    // chroma planes, so the encoder has to be given 404. MPEG-2 is used because it can hold the
    // odd height in the source.
    const QString film =
        makeMedia(QStringLiteral("film_720x405.mpg"),
                  {"-f", "lavfi", "-i", "testsrc=size=720x405:rate=25:duration=1.2", "-f", "lavfi",
                   "-i", "sine=frequency=440:duration=1.2", "-c:v", "mpeg2video", "-pix_fmt",
                   "yuv420p", "-aspect", "16:9", "-c:a", "mp2", "-shortest", "-f", "mpeg"});
    ASSERT_EQ(Add({film}), 1);
    ConversionOptions &o = core->converter.Options();
    o.VideoCodec = vcH264;
    o.AudioCodec = acMp3;
    o.Container = ctMP4;
    o.SizeIndex = 0;
    TConversionRun &run = core->converter.Run();
    QSignalSpy completed(&run, &TConversionRun::completed);
    const int from = Services::logs().MainLog.size();
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(waitFor([&] { return completed.count() == 1; }, 120000));
    EXPECT_TRUE(completed.first().first().toBool());
    // Comparing with a list of one entry also proves that the message is not repeated.
    EXPECT_EQ(LogLines(QStringLiteral("is encoded as"), from),
              QStringList{"film_720x405.mpg: the picture size 720x405 is encoded as 720x404, "
                          "because H264 needs an even width and height."});
    ASSERT_EQ(core->converter.FilesToCheck().size(), 1);
    // The csv options drop the section name and join the fields with "x", so ffprobe prints just
    // "720x404" and a line end, which trimmed() removes.
    const QString size =
        runTool(QStringLiteral("/usr/bin/ffprobe"),
                {"-v", "error", "-select_streams", "v:0", "-show_entries", "stream=width,height",
                 "-of", "csv=s=x:p=0", core->converter.FilesToCheck().first()})
            .trimmed();
    EXPECT_EQ(size, "720x404");
}

TEST_F(EndToEnd, RunStartedWhileAddingTakesEveryItemAsItComes) {
    // Six sources probed two at a time: the run starts with the first two, and the
    // others join it as their probes end, each in its slot i mod 2.
    QStringList files;
    QDir().mkpath(folders.root() + QStringLiteral("/src"));
    for (int i = 0; i < 6; ++i) {
        files << folders.root() + QStringLiteral("/src/clip%1.mkv").arg(i);
        // QFile::copy() does not overwrite and returns false if the target exists, so this relies
        // on the fresh folder of the fixture. Separate names let the script's lines be traced back
        // to their items later.
        ASSERT_TRUE(QFile::copy(clipVideoAudio(), files.last()));
    }
    // Needed for the script that the end of this test reads for the order of the jobs.
    core->converter.Options().ExportScript = true;
    TMediaAdder &adder = core->converter.Adder();
    // One probe at a time with two files in each makes the arrival predictable: clips 0 and 1,
    // then 2 and 3, then 4 and 5. With more probes at once, the count at the start of the run
    // could vary.
    adder.SetParallelProbes(1);
    adder.SetFilesPerProbe(2);
    TConversionRun &run = core->converter.Run();
    // Three signals of two objects write into one list, so the comparison below checks their order
    // as well as their counts.
    QStringList events;
    QObject::connect(&run, &TConversionRun::runStarted, &run, [&] {
        events << QStringLiteral("started with %1").arg(run.TotalCommandCount());
    });
    QObject::connect(&adder, &TMediaAdder::finished, &run,
                     [&](int added) { events << QStringLiteral("%1 added").arg(added); });
    QObject::connect(&run, &TConversionRun::allItemsTaken, &run, [&] {
        events << QStringLiteral("all taken: %1").arg(run.TotalCommandCount());
    });
    QSignalSpy completed(&run, &TConversionRun::completed);
    const int from = Services::logs().MainLog.size();

    ASSERT_TRUE(
        adder.AddFileListFile(WriteList(folders.root() + QStringLiteral("/list.txt"), files)));
    // Called straight after the adder was started and before any wait, so the run is requested
    // while no probe result has been handled yet.
    core->converter.StartRun();
    ASSERT_TRUE(waitFor([&] { return completed.count() == 1; }, 180000));
    EXPECT_TRUE(completed.first().first().toBool());
    // The command count grows during the run: 2 when it starts with the first probe's files, 6
    // when the last item has been taken. The adder's finish has to come between the two.
    EXPECT_EQ(events, (QStringList{"started with 2", "6 added", "all taken: 6"}));
    EXPECT_EQ(run.SlotsUsed(), 2); // planned for the list's six files, not the first two
    EXPECT_EQ(run.ProgressText(), "6/6");
    EXPECT_EQ(run.FailedCount(), 0);
    // Each slot starts with one of the first two items, hence 1 command each. Items that join
    // later add no further "Starting process" line.
    EXPECT_EQ(LogLines(QStringLiteral("Starting process"), from),
              (QStringList{"Starting process 0 with 1 command lines.",
                           "Starting process 1 with 1 command lines."}));

    // Every item converted once, into its own complete file.
    const QStringList outputs = core->converter.FilesToCheck();
    ASSERT_EQ(outputs.size(), 6);
    // The set drops duplicates, so a size of 6 means that no two items share an output path.
    EXPECT_EQ(QSet<QString>(outputs.begin(), outputs.end()).size(), 6);
    for (const QString &path : outputs) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_NEAR(probe(path).durationSeconds, 3.0, 0.5);
    }
    // The script holds the jobs as the slots were given them: slot 0 the even items,
    // slot 1 the odd ones, whatever a slot took from the other later.
    QFile script(run.ScriptPath());
    ASSERT_TRUE(script.open(QIODevice::ReadOnly | QIODevice::Text));
    QStringList order;
    // Collects the item numbers in the order of the script's lines. A line counts once for a
    // source, even if the name occurs in it twice. Slot 0 contributes 0, 2, 4 and slot 1
    // contributes 1, 3, 5.
    for (const QString &line : QString::fromUtf8(script.readAll()).split(QLatin1Char('\n')))
        for (int i = 0; i < 6; ++i)
            if (line.contains(QStringLiteral("/src/clip%1.mkv").arg(i)))
                order << QString::number(i);
    EXPECT_EQ(order, (QStringList{"0", "2", "4", "1", "3", "5"}));
}

TEST_F(EndToEnd, StoppedRunLeavesNoProcessAndNoUnfinishedFile) {
    ASSERT_EQ(Add({LongClip(), clipVideoAudio()}), 2);
    core->converter.Options().VideoCodec = vcH264;
    TSettings::Instance().x264 = false; // both slots even for H264
    TConversionRun &run = core->converter.Run();
    ASSERT_TRUE(run.Start());
    ASSERT_EQ(run.SlotsUsed(), 2);
    // Read while the run is going, for use after the stop. The long clip is item 0, so it is in
    // slot 0 and the short one in slot 1.
    const QString longOut = core->converter.FilesToCheck().value(0);
    // The short clip is done and the long one is being written: only the long one's
    // file is unfinished when Stop comes.
    TJobSlot *shortSlot = core->converter.Encoders()[1];
    ASSERT_TRUE(waitFor(
        [&] {
            // All three conditions are needed: the long output has content, the short slot has no
            // process, and that slot has ended every step it was given. An idle slot alone could
            // also be one that has not begun.
            return QFileInfo(longOut).size() > 0 && !shortSlot->IsRunning() &&
                   shortSlot->StepsEnded() == shortSlot->StepCount();
        },
        120000));
    // Taken before the stop, because afterwards the slot is no longer a source for the id of the
    // process that has to be gone.
    const qint64 pid = core->converter.Encoders()[0]->ProcessId();
    ASSERT_NE(pid, 0) << "the long clip is still converting";

    const int from = Services::logs().MainLog.size();
    // The answer is put in place before the click, so that a question asked during the stop gets
    // its Yes without a user.
    services.ui.answers = {TAnswer::Yes};
    run.StopBtnClick();
    ASSERT_FALSE(run.IsRunning());
    // The run counts as stopped at once, while its processes may take a moment longer to end. The
    // checks on the process and its file have to wait for that.
    ASSERT_TRUE(waitFor([&] { return !run.AnyProcessRunning(); }));
    EXPECT_FALSE(processAlive(pid)) << "the tool is gone";
    EXPECT_FALSE(QFileInfo::exists(longOut));
    // Exactly one deletion: the finished output of the short clip is not among the deleted files.
    EXPECT_EQ(LogLines(QStringLiteral("Deleted unfinished file: "), from),
              QStringList{"Deleted unfinished file: " + QFileInfo(longOut).fileName()});
    EXPECT_EQ(LogLines(QStringLiteral("Encoding stopped by user."), from).size(), 1);
    EXPECT_TRUE(LogLines(QStringLiteral("Encoding took"), from).isEmpty());
}

TEST_F(EndToEnd, OutputRemovedDuringTheRunIsReportedAsFailed) {
    ASSERT_EQ(Add({clipAudioOnly(), clipVideoAudio()}), 2);
    // The value is one less than the number of processes. With a single slot, item 0 has ended
    // before item 1 starts, so the removal below falls in the middle of the run.
    TSettings::Instance().ProcessNumber = 0; // one process: the items run in turn
    TConversionRun &run = core->converter.Run();
    QSignalSpy completed(&run, &TConversionRun::completed);
    // Once the first item is written, something else removes it.
    QObject::connect(core->converter.Encoders()[0], &TJobSlot::stepEnded, &run,
                     [&](int job, int step) {
                         // Acts only on the first step of slot 0, which is item 0. The file is
                         // removed after its tool has ended, so the tool's own result is a success
                         // and only the check for output files can notice the loss.
                         if (job == 0 && step == 0)
                             QFile::remove(core->converter.FilesToCheck().value(0));
                     });
    const int from = Services::logs().MainLog.size();
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(waitFor([&] { return completed.count() == 1; }, 120000));
    EXPECT_FALSE(completed.first().first().toBool());
    const QString gone = core->converter.FilesToCheck().value(0);
    // Leaving out the first letter matches both "Output" and "output". It would match the success
    // line "could locate all output files" too, so this comparison also proves that line absent.
    EXPECT_EQ(LogLines(QStringLiteral("utput file"), from),
              QStringList{"Missing output file " + gone + "."});
    ASSERT_EQ(services.ui.notices.size(), 1);
    EXPECT_EQ(services.ui.notices[0].text, "Vantri failed to convert 1 files. Please check logs.");
    EXPECT_EQ(services.ui.notices[0].kind, TMsgKind::Error);
}

// ------------------------------------------------------------------ the program

struct ProgramResult {
    // Stays -1 when the program times out or does not exit normally, a value apart from the 0 to 3
    // that the tests expect.
    int exitCode = -1;
    QString out;
};

// Fixture that runs the built program as a separate process. The test reaches it only through the
// settings file, the arguments, signals, and what it prints, writes and returns. SetUp() writes
// the settings, Launch() starts the program and Wait() collects the result.
class Program : public ::testing::Test {
protected:
    void SetUp() override {
        out = folders.root() + QStringLiteral("/out");
        // The folder comes from this process's environment, which Launch() hands on, so the
        // program looks for its settings where they are written here.
        const QString data = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) + "/Vantri";
        QDir().mkpath(data);
        QDir().mkpath(out);
        QFile ini(data + QStringLiteral("/info.dat"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        // The codec and container constants are written as numbers. ProcessNumber=1 means two
        // processes, and Script=1 gives the exported script that one test reads. The stream
        // flushes at the end of the statement and the file closes when SetUp() returns, before any
        // Launch().
        QTextStream(&ini) << "[Options]\nEncoder=1\nVEncoder=" << vcMpeg4 << "\nAEncoder=" << acMp2
                          << "\nContainer=" << ctMKV << "\nOut=" << out
                          << "\nProcessNumber=1\nUnfinished=1\nplaysound=0\nScript=1\n";
    }

    // Starts the program; Wait() collects its end.
    void Launch(const QStringList &args) {
        // The environment is read at the time of the call, so it includes the folders that the
        // fixture has set up.
        process.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
        // With the null device as input, the program cannot take or wait for anything from the
        // terminal the tests run in.
        process.setStandardInputFile(QProcess::nullDevice());
        // Keeps error output out of ProgramResult::out, which holds standard output only.
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.start(installDir() + QStringLiteral("/vantri"),
                      QStringList{QStringLiteral("--quit-when-done")} + args);
        ASSERT_TRUE(process.waitForStarted());
    }
    ProgramResult Wait() {
        ProgramResult r;
        // After 180 seconds the program is killed and waited for, and the untouched result with
        // exit code -1 and no text makes the caller's checks fail instead of hanging.
        if (!process.waitForFinished(180000)) {
            process.kill();
            process.waitForFinished();
            return r;
        }
        // exitCode() means something only after a normal exit; a program ended by a signal is
        // reported as -1.
        r.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        r.out = QString::fromLocal8Bit(process.readAllStandardOutput());
        return r;
    }
    // Direct children of the program.
    QList<qint64> Children() const {
        QList<qint64> pids;
        const QString self = QString::number(process.processId());
        // Numeric folder names in /proc are process ids; other entries, "." and ".." included, are
        // skipped. A process can end between the listing and the opening of its stat file, so a
        // failed open is passed over too.
        for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
            if (!pid.front().isDigit() || !stat.open(QIODevice::ReadOnly))
                continue;
            const QString text = QString::fromLatin1(stat.readAll());
            // The second field of stat is the command name in parentheses, which may itself hold
            // spaces or parentheses, so splitting starts after the last one. From "812 (ffmpeg) S
            // 640 1" this leaves "S 640 1", where field 0 is the state and field 1 the parent's
            // id, 640.
            const QStringList fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
            if (fields.value(1) == self)
                pids << pid.toLongLong();
        }
        return pids;
    }

    // process is declared after folders and so destroyed first; its destructor kills a program
    // that is still running before the folders go.
    ScopedUserFolders folders;
    QProcess process;
    QString out;
};

TEST_F(Program, QuitWhenDoneEndsWithTheRunsResult) {
    // The upper case extension here and the mixed case "RunAsap" below check that neither depends
    // on case; the other tests write both in lower case.
    const QString list = WriteList(folders.root() + QStringLiteral("/clips.TXT"),
                                   {clipVideoAudio(), clipAudioOnly(), clipTwoTracksMkv()});
    Launch({list, QStringLiteral("RunAsap")});
    const ProgramResult done = Wait();
    EXPECT_EQ(done.exitCode, 0) << done.out.toStdString();
    EXPECT_TRUE(done.out.contains("Converting: 3 jobs in 2 processes")) << done.out.toStdString();
    EXPECT_TRUE(done.out.contains("Progress: 3/3 jobs done")) << done.out.toStdString();
    EXPECT_TRUE(done.out.contains("all output files found")) << done.out.toStdString();
    QStringList outputs;
    QDirIterator it(out, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        outputs << it.next();
    ASSERT_EQ(outputs.size(), 3) << outputs.join(' ').toStdString();
    // The sources last about 3 seconds, so a result cut short by more than half a second fails.
    for (const QString &o : outputs)
        EXPECT_GT(probe(o).durationSeconds, 2.5) << o.toStdString();
    // The exported script is runnable and names every job.
    const QString scripts = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) + "/Vantri/Script";
    const QStringList found = QDir(scripts).entryList({QStringLiteral("(FFMpeg)*.sh")});
    ASSERT_EQ(found.size(), 1);
    QFile script(scripts + "/" + found[0]);
    ASSERT_TRUE(script.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(script.readAll()).trimmed().split('\n');
    // One interpreter line and one line for each of the three jobs. trimmed() comes first, since a
    // final line end would otherwise count as a fifth, empty line.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], "#!/bin/sh");
    for (int i = 1; i < 4; ++i)
        EXPECT_TRUE(lines[i].startsWith(Quoted(installDir() + "/FFmpeg/ffmpeg") + " "))
            << lines[i].toStdString();
    EXPECT_TRUE(QFileInfo(script.fileName()).isExecutable());
}

TEST_F(Program, QuitWhenDoneWithNothingToDo) {
    const QString list = WriteList(folders.root() + QStringLiteral("/none.txt"),
                                   {folders.root() + QStringLiteral("/missing.mp4")});
    Launch({list, QStringLiteral("runasap")});
    const ProgramResult done = Wait();
    // Status 2 tells "nothing was started" apart from 0 for success, 1 for failed files and 3 for
    // a stopped run.
    EXPECT_EQ(done.exitCode, 2) << done.out.toStdString();
    EXPECT_TRUE(done.out.contains("No conversion was started")) << done.out.toStdString();
}

// Short sounds as desktop sound themes hold them: two themes, each in a folder named
// "stereo", with the same file names. Sounds under a second are media like any other:
// every one is added and converted, each to a result of its own.
TEST_F(Program, QuitWhenDoneConvertsShortSoundsOfTwoThemes) {
    struct Sound {
        const char *path;
        double seconds;
    };
    // "bell" and "complete" occur in both themes, "message" and "login" in one each. If results
    // were named by file name alone, six sources would leave only four files.
    const Sound sounds[] = {{"a/stereo/bell.wav", 0.3},     {"a/stereo/complete.wav", 1.5},
                            {"a/stereo/message.wav", 0.6},  {"b/stereo/bell.wav", 0.4},
                            {"b/stereo/complete.wav", 2.0}, {"b/stereo/login.wav", 1.2}};
    QStringList files;
    for (const Sound &sound : sounds) {
        const QString path = folders.root() + QStringLiteral("/themes/") + sound.path;
        QDir().mkpath(QFileInfo(path).absolutePath());
        // Starts as a failure, so a tool run that sets no status does not pass for a success.
        int code = -1;
        runTool(QStringLiteral("/usr/bin/ffmpeg"),
                {"-v", "error", "-y", "-f", "lavfi", "-i",
                 QStringLiteral("sine=frequency=700:duration=%1").arg(sound.seconds), path},
                &code);
        ASSERT_EQ(code, 0) << sound.path;
        files << path;
    }
    Launch({WriteList(folders.root() + QStringLiteral("/sounds.txt"), files),
            QStringLiteral("runasap")});
    const ProgramResult done = Wait();
    const std::string printed = done.out.toStdString();
    EXPECT_EQ(done.exitCode, 0) << printed;
    // Lengths such as 0.3 and 0.4 seconds become 0 when cut to whole seconds, so this message
    // would show that fractions were lost.
    EXPECT_FALSE(done.out.contains(QStringLiteral("Duration is zero: "))) << printed;
    EXPECT_TRUE(done.out.contains("Converting: 6 jobs")) << printed;
    EXPECT_TRUE(done.out.contains("all output files found")) << printed;
    // Sounds of the same name in the two themes have results of their own.
    QStringList outputs;
    QDirIterator it(out, QDir::Files, QDirIterator::Subdirectories);
    // Keeps the path relative to the output folder; the 1 is for the slash. The theme folders stay
    // visible in the failure text.
    while (it.hasNext())
        outputs << it.next().mid(out.size() + 1);
    outputs.sort();
    EXPECT_EQ(outputs.size(), 6) << outputs.join(' ').toStdString();
    EXPECT_EQ(outputs.filter(QStringLiteral("stereo/complete")).size(), 2)
        << outputs.join(' ').toStdString();
    EXPECT_EQ(outputs.filter(QStringLiteral("stereo/bell")).size(), 2)
        << outputs.join(' ').toStdString();
}

// A file that fails to convert is named on the terminal with its tool's status, and
// the exit status says so; the other files are converted.
TEST_F(Program, QuitWhenDoneReportsAFailedConversion) {
    const QString src = folders.root() + QStringLiteral("/not-media.mkv");
    // A Matroska file with a whole header and noise for clusters: it is added as a
    // 3 s clip, and FFmpeg cannot decode a frame of it.
    const QString whole = makeMedia(QStringLiteral("clip_mpeg4_mp2.mkv"),
                                    {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=3",
                                     "-f", "lavfi", "-i", "sine=frequency=500:duration=3", "-c:v",
                                     "mpeg4", "-c:a", "mp2", "-shortest"});
    QFile in(whole);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QByteArray data = in.readAll();
    // These four bytes are the Matroska ID of a cluster, so the search finds where the media data
    // begins. Everything before it stays intact, which is what lets the file be added as a normal
    // clip. A result of -1 means not found, and 0 would mean no header.
    const qsizetype cluster = data.indexOf(QByteArray("\x1f\x43\xb6\x75", 4));
    ASSERT_GT(cluster, 0);
    // The first 40 bytes from the cluster's start are kept and the rest is overwritten by a fixed
    // formula, so every run gets the same noise. For i = 1000, 7919000 >> 3 is 989875, whose low
    // byte is 179.
    for (qsizetype i = cluster + 40; i < data.size(); ++i)
        data[i] = char((i * 7919) >> 3);
    QFile bad(src);
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write(data);
    // Closed explicitly so that all bytes are on disk before the program opens the file; bad
    // itself lives until the end of the test.
    bad.close();
    Launch({WriteList(folders.root() + QStringLiteral("/mixed.txt"), {clipAudioOnly(), src}),
            QStringLiteral("runasap")});
    const ProgramResult done = Wait();
    const std::string printed = done.out.toStdString();
    EXPECT_EQ(done.exitCode, 1) << printed;
    // The text stops before the number, so the test does not depend on which exit code FFmpeg
    // chooses.
    EXPECT_TRUE(done.out.contains("Conversion failed: " + src +
                                  ": ffmpeg (Encoding) ended with "
                                  "exit code "))
        << printed;
    EXPECT_TRUE(done.out.contains("Last lines of ffmpeg:")) << printed;
    EXPECT_TRUE(done.out.contains("1 files failed to convert")) << printed;
}

TEST_F(Program, TerminatedRunStopsEveryTool) {
    const QString list =
        WriteList(folders.root() + QStringLiteral("/long.txt"),
                  {LongClip(), LongClip(QStringLiteral("long_b_640x480_60s.mp4"))});
    Launch({list, QStringLiteral("runasap")});
    // Both conversions are writing.
    QList<qint64> tools;
    ASSERT_TRUE(waitFor(
        [&] {
            // Two files with content and two child processes must be seen in the same pass.
            // Signalling earlier could find nothing to delete or a tool not yet started. The ids
            // from the last pass stay in tools for the checks after the end.
            QStringList written;
            QDirIterator it(out, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext())
                if (QFileInfo(it.next()).size() > 0)
                    written << it.filePath();
            tools = Children();
            return written.size() == 2 && tools.size() == 2;
        },
        60000));
    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    const ProgramResult done = Wait();
    // Status 3 shows that the program handled SIGTERM and left by itself; dying from the signal
    // would have given -1 from Wait().
    EXPECT_EQ(done.exitCode, 3) << done.out.toStdString();
    EXPECT_TRUE(done.out.contains("Conversion stopped.")) << done.out.toStdString();
    // Signal 0 sends nothing and only asks whether the process exists, so a result other than 0
    // means it is gone.
    for (qint64 pid : tools)
        EXPECT_NE(::kill(static_cast<pid_t>(pid), 0), 0) << "tool " << pid << " still runs";
    QStringList left;
    QDirIterator it(out, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        left << it.next();
    EXPECT_TRUE(left.isEmpty()) << "unfinished files stay: " << left.join(' ').toStdString();
}

TEST_F(Program, ToolsEndWhenTheProgramIsKilled) {
    // A crash of the program (no chance to stop anything) takes its tools along.
    const QString list =
        WriteList(folders.root() + QStringLiteral("/crash.txt"),
                  {LongClip(), LongClip(QStringLiteral("long_b_640x480_60s.mp4"))});
    Launch({list, QStringLiteral("runasap")});
    QList<qint64> tools;
    ASSERT_TRUE(waitFor(
        [&] {
            // The ids must be collected while the program lives: once it is dead its children get
            // another parent, and Children() would no longer find them.
            tools = Children();
            return tools.size() == 2 && !QDir(out).isEmpty();
        },
        60000));
    ::kill(static_cast<pid_t>(process.processId()), SIGKILL);
    // SIGKILL cannot be caught, so no code of the program runs after it and the tools have to end
    // without its help. Unfinished output is not checked here, as nothing is left to delete it.
    process.waitForFinished(30000);
    // A process that has ended may stay a zombie until it is reaped.
    EXPECT_TRUE(waitFor([&] {
        // The wait succeeds only in a pass where none of the recorded tools is alive; one survivor
        // makes it try again until the time is up.
        for (qint64 pid : tools)
            if (processAlive(pid))
                return false;
        return true;
    })) << "a tool outlived the program";
}

} // namespace
