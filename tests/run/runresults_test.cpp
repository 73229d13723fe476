// Honest results of whole conversion runs on the real tools: every kind of failure
// fails its own item only, the run completes and says so; and no two jobs of a run
// write the same file.
#include "app/services.h"
#include "encode/optionlists.h"
#include "logs/logs.h"
#include "media/mediaadder.h"
#include "run/conversionrun.h"
#include "run/headlessrun.h"
#include "run/jobslot.h"
#include "run/progresslist.h"
#include "settings/settings.h"
#include "testapp.h"
#include "testutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTextStream>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

using namespace testutil;
using namespace OptionLists;

namespace {

// A minute of video keeps the tool busy long enough to be killed halfway.
QString LongClip() {
    return makeMedia(QStringLiteral("long_640x480_60s.mp4"),
                     {"-f", "lavfi", "-i", "testsrc=size=640x480:rate=25:duration=60", "-f",
                      "lavfi", "-i", "sine=frequency=300:duration=60", "-c:v", "libx264", "-preset",
                      "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest"});
}

// Its length tells it apart from the three-second clips when an output is matched to its source.
QString FiveSecondClip() {
    return makeMedia(QStringLiteral("clip_va_5s.mp4"),
                     {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=5", "-f", "lavfi",
                      "-i", "sine=frequency=600:duration=5", "-c:v", "libx264", "-preset",
                      "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest"});
}

// A Matroska file whose header (duration, streams) is intact and whose clusters are
// noise: it probes as a 3 s clip, and FFmpeg cannot decode a frame of it.
QString DecodesBadly(const QString &folder) {
    const QString good = makeMedia(QStringLiteral("clip_mpeg4_mp2.mkv"),
                                   {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=3",
                                    "-f", "lavfi", "-i", "sine=frequency=500:duration=3", "-c:v",
                                    "mpeg4", "-c:a", "mp2", "-shortest"});
    QFile in(good);
    EXPECT_TRUE(in.open(QIODevice::ReadOnly));
    QByteArray data = in.readAll();
    // These four bytes are the ID that opens a Matroska Cluster, the element holding the coded
    // frames. What comes before the first one is left untouched.
    const qsizetype cluster = data.indexOf(QByteArray("\x1f\x43\xb6\x75", 4));
    // An ASSERT cannot be used in a function that returns a value, so a missing cluster is
    // reported but does not stop the function.
    EXPECT_GT(cluster, 0);
    // A fixed seed gives the same noise on every run. The unsigned product wraps around by
    // definition, and the cast keeps bits 16 to 23 of each value.
    quint32 seed = 12345;
    for (qsizetype i = cluster + 40; i < data.size(); ++i) {
        seed = seed * 1103515245u + 12345u;
        data[i] = char(seed >> 16);
    }
    const QString path = folder + QStringLiteral("/decodes_badly.mkv");
    // The noise goes into a new file in the given folder, and the clip from makeMedia stays whole
    // for other tests.
    QFile out(path);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(data);
    return path;
}

// QFile::copy refuses to overwrite, so an older file at the path is removed first; the parent
// folders are made as needed.
QString CopyTo(const QString &source, const QString &path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile::remove(path);
    EXPECT_TRUE(QFile::copy(source, path)) << path.toStdString();
    return path;
}

// The temporary stream flushes at the end of its statement and the file closes on return, so the
// caller can read the list at once.
QString WriteList(const QString &path, const QStringList &files) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Text));
    QTextStream(&f) << files.join(QLatin1Char('\n')) << '\n';
    return path;
}

class RunResults : public ::testing::Test {
protected:
    // Also called by hand between the cases of a test, so it sets every option the tests change
    // and cannot rely on a fresh process.
    void SetUp() override {
        TToolPaths::SetInstallDirOverride(installDir());
        // When a case replaces an earlier app, the new one is built before the old one is
        // destroyed. TearDown has to end the old run before that.
        core = std::make_unique<TTestApp>(QStringLiteral("Vantri"));
        core->frame.Startup();
        out = folders.root() + QStringLiteral("/out");
        QDir().mkpath(out);
        ConversionOptions &o = core->converter.Options();
        o.Encoder = enFFmpeg;
        o.VideoCodec = vcMpeg4;
        o.AudioCodec = acMp2;
        o.Container = ctMKV;
        o.TwoPass = false;
        o.OutputFolder = out;
        o.UseSourceFolder = false;
        TTestApp::SetTestRunSettings(0); // one process: the items run in list order
        // The settings are one shared object that outlives the app, so a value set by another test
        // would otherwise stay in force.
        TSettings::Instance().NoFolderStructure = false;
    }
    // May run twice in a row without harm. The check covers a SetUp that failed before the app
    // existed.
    void TearDown() override {
        if (core)
            core->StopRunAndWait();
        TToolPaths::SetInstallDirOverride(QString());
    }

    // Adds through a list file and waits for the adder to finish; the callers compare the result
    // with the number of files they listed.
    int Add(const QStringList &files) {
        return testutil::addAndWait(core->converter.Adder(), [&] {
            return core->converter.Adder().AddFileListFile(
                WriteList(folders.root() + QStringLiteral("/list.txt"), files));
        });
    }

    // Every step of the run with its item's source, whichever slot ran it.
    struct RunStep {
        QString Source;
        TToolStep Step;
    };
    // Ordered by slot, then job, then step, which is not the order in time when two slots work.
    // The entries are copies.
    QList<RunStep> Steps() const {
        QList<RunStep> steps;
        for (TJobSlot *slot : core->converter.Encoders())
            for (const TToolJob &job : slot->Jobs())
                for (const TToolStep &step : job.Steps)
                    steps.append({job.SourceFileName, step});
        return steps;
    }

    // The folders and services are declared before the app, so they are still there while it is
    // destroyed.
    ScopedUserFolders folders;
    ScopedServices services;
    std::unique_ptr<TTestApp> core;
    QString out;
};

// Each kind of failure with the real tools: the failing item's row says "Failed",
// the run completes, the other items are converted, and the headless run ends with
// a non-zero status.
TEST_F(RunResults, EveryKindOfFailureFailsOnlyItsItem) {
    // The calls come in a fixed order: items builds the sources, failing names the bad one, and
    // started runs after the jobs exist. An empty started means there is nothing to change.
    struct Case {
        const char *name;
        // Sets the run up; returns the items (the failing one among them).
        std::function<QStringList()> items;
        // The failing source.
        std::function<QString()> failing;
        // Called when the run has started (for changes after the jobs are built).
        std::function<void()> started;
        // How the first step of the failing item that was not skipped must end.
        TJobEnd end;
    };
    // Filled by a case's items function and read through failing. It has to be a function there
    // because the path is not known when the table is built.
    QString failingSource;
    const QString root = folders.root();
    const QList<Case> cases = {
        {"a source that probes but cannot be decoded",
         [&] {
             failingSource = DecodesBadly(root);
             return QStringList{clipAudioOnly(), failingSource, clipVideoAudio()};
         },
         [&] { return failingSource; },
         {},
         TJobEnd::Exited},
        {"an output path under a regular file",
         [&] {
             // With the folder structure kept, a source in the folder "blocked" gets its output in
             // out/blocked, the folder that is swapped for a file below.
             TSettings::Instance().NoFolderStructure = false;
             core->converter.Options().OutputFolder = out;
             failingSource = CopyTo(clipVideoAudio(), root + QStringLiteral("/blocked/b.mp4"));
             return QStringList{clipAudioOnly(), failingSource, clipTwoTracksMkv()};
         },
         [&] { return failingSource; },
         [&] {
             // The jobs are built; the item's output folder becomes a plain file.
             const QString sub = out + QStringLiteral("/blocked");
             // A failed ASSERT in here leaves only this function, and the test goes on to its own
             // checks.
             ASSERT_TRUE(QFileInfo(sub).isDir());
             ASSERT_TRUE(QDir(sub).removeRecursively());
             QFile plain(sub);
             ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
         },
         TJobEnd::Exited},
        {"a tool killed while it converts",
         [&] {
             // Listed first, so with one process its job starts at once on slot 0 and its output
             // is entry 0 of the files to check.
             failingSource = LongClip();
             return QStringList{failingSource, clipAudioOnly(), clipVideoAudio()};
         },
         [&] { return failingSource; },
         [&] {
             // Once the tool is writing, something kills it.
             TJobSlot *slot = core->converter.Encoders()[0];
             const QString output = core->converter.FilesToCheck().value(0);
             // The converter owns the timer, so it is cleaned up with the app even if the tool
             // ends before the kill.
             auto *watch = new QTimer(&core->converter);
             QObject::connect(watch, &QTimer::timeout, watch, [slot, output, watch] {
                 // Both conditions are needed. A process id of 0 would send the signal to the
                 // test's own process group, and an output with data proves that the tool is past
                 // its start.
                 if (slot->ProcessId() != 0 && QFileInfo(output).size() > 0) {
                     ::kill(static_cast<pid_t>(slot->ProcessId()), SIGKILL);
                     // The timer is inside its own signal here, so it may only be deleted later.
                     // That happens back in the event loop, before it can kill again.
                     watch->deleteLater();
                 }
             });
             watch->start(20);
         },
         TJobEnd::Killed},
        {"a tool that is not there",
         [&] {
             failingSource = FiveSecondClip();
             return QStringList{clipAudioOnly(), clipVideoAudio(), failingSource};
         },
         [&] { return failingSource; },
         [&] {
             // The jobs are built; the last item's jobs name a tool that does not exist.
             TJobSlot *slot = core->converter.Encoders()[0];
             // With one process all jobs are on slot 0 in list order, so the last waiting job
             // belongs to the item listed last. The assertion on its source guards that
             // assumption.
             TToolJob job = slot->TakeLastWaitingJob();
             ASSERT_FALSE(job.Steps.isEmpty());
             ASSERT_EQ(job.SourceFileName, failingSource);
             for (TToolStep &step : job.Steps)
                 step.Program = root + QStringLiteral("/no such tool/ffmpeg");
             slot->AddJob(job);
         },
         TJobEnd::NotStarted},
        {"MEncoder on a source it cannot read",
         [&] {
             // These choices last for this case only, as SetUp goes back to FFmpeg, MKV and MP2.
             core->converter.Options().Encoder = enMEncoder;
             core->converter.Options().Container = ctAVI;
             core->converter.Options().AudioCodec = acMp3;
             // A copy, because the file is overwritten after adding and the clip itself serves
             // other cases.
             failingSource = CopyTo(clipVideoAudio(), root + QStringLiteral("/unreadable.mp4"));
             return QStringList{failingSource, clipAudioOnly(), FiveSecondClip()};
         },
         [&] { return failingSource; },
         {},
         TJobEnd::Exited},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new app with default choices, including the first, for which the test
        // framework has already called SetUp once.
        TearDown();
        SetUp();
        const QStringList items = c.items();
        ASSERT_EQ(Add(items), items.size());
        const QString failing = c.failing();
        // Recognised by the start of its name, so renaming that case would leave its source
        // readable.
        if (QString(c.name).startsWith("MEncoder")) {
            // Added while it was whole; now nothing of it can be read.
            QFile f(failing);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            // Opening for writing has emptied the file, so these 4096 equal bytes are all it
            // holds.
            f.write(QByteArray(4096, '\x5a'));
        }
        TConversionRun &run = core->converter.Run();
        std::FILE *terminal = std::tmpfile();
        THeadlessRun headless(run, terminal);
        QSignalSpy finished(&headless, &THeadlessRun::finished);
        QSignalSpy completed(&run, &TConversionRun::completed);
        // The log keeps growing over the cases, so only the lines from here on belong to this one.
        const int from = Services::logs().MainLog.size();
        // Connected before Start so the signal is not missed. An empty function must not be
        // connected, since calling it throws.
        if (c.started)
            QObject::connect(&run, &TConversionRun::runStarted, &run, c.started,
                             Qt::SingleShotConnection);
        ASSERT_TRUE(run.Start());
        headless.CheckStarted();
        ASSERT_TRUE(waitFor([&] { return finished.count() == 1; }, 180000));
        std::fclose(terminal);
        ASSERT_EQ(completed.count(), 1) << "the run completes";
        EXPECT_FALSE(completed.first().first().toBool());
        EXPECT_EQ(finished.first().first().toInt(), THeadlessRun::SomeFailed);
        EXPECT_EQ(run.FailedSources(), QStringList{failing});
        EXPECT_EQ(run.FailedCount(), 1);

        bool sawFailure = false;
        for (const RunStep &ran : Steps()) {
            SCOPED_TRACE(ran.Source.toStdString());
            const TToolStep &step = ran.Step;
            if (ran.Source == failing) {
                // Only the first step that was really tried says how the item failed; the ones
                // after it are not compared.
                if (step.End != TJobEnd::Skipped && !sawFailure) {
                    sawFailure = true;
                    EXPECT_EQ(step.End, c.end) << StepEndText(step).toStdString();
                    EXPECT_FALSE(step.Done);
                }
                continue;
            }
            EXPECT_TRUE(step.Done)
                << StepEndText(step).toStdString() << " " << step.Failure.toStdString();
            // The other sources are all longer than this, so an output cut short fails here even
            // if its step says done.
            EXPECT_GT(probe(step.Output).durationSeconds, 2.5);
        }
        // Without this, an item that never got a step would pass unnoticed.
        EXPECT_TRUE(sawFailure);
        int failedRows = 0;
        for (int row = 0; row < core->converter.ProgressList().rowCount(); ++row) {
            const QModelIndex state =
                core->converter.ProgressList().index(row, TProgressList::StateColumn);
            if (core->converter.ProgressList().data(state).toString() == QLatin1String("Failed")) {
                ++failedRows;
                EXPECT_EQ(core->converter.ProgressList()
                              .data(core->converter.ProgressList().index(row, 0), Qt::DisplayRole)
                              .toString(),
                          QFileInfo(failing).fileName());
            }
        }
        EXPECT_EQ(failedRows, 1);
        const QStringList log = Services::logs().MainLog.mid(from);
        // The log must name the failing source once and sum up once, so a failure reported twice
        // is caught as well.
        EXPECT_EQ(log.filter(QStringLiteral("] Conversion failed: ") + failing).size(), 1)
            << log.join('\n').toStdString();
        EXPECT_EQ(log.filter(QStringLiteral("] Vantri failed to convert 1 files.")).size(), 1)
            << log.join('\n').toStdString();
    }
}

// Same-named sources from two folders with "Do not create folder structure" on, one
// file added twice, two slots and two passes: every output and pass log is its own,
// and every output is whole and made from its own source.
TEST_F(RunResults, NoTwoJobsOfARunWriteTheSameFile) {
    TSettings::Instance().ProcessNumber = 1; // two processes
    TSettings::Instance().NoFolderStructure = true;
    core->converter.Options().TwoPass = true;
    // The two sources share a file name but last three and five seconds, so the length of an
    // output shows which one it came from.
    const QString a = CopyTo(clipVideoAudio(), folders.root() + QStringLiteral("/a/clip.mp4"));
    const QString b = CopyTo(FiveSecondClip(), folders.root() + QStringLiteral("/b/clip.mp4"));
    // A file of the same name already there keeps its name taken.
    QFile earlier(out + QStringLiteral("/clip.mkv"));
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("an earlier result");
    earlier.close();
    ASSERT_EQ(Add({a, b, a}), 3);

    TConversionRun &run = core->converter.Run();
    QSignalSpy completed(&run, &TConversionRun::completed);
    ASSERT_TRUE(run.Start());
    // The clash can only arise between jobs that run side by side, so the test is worth something
    // only with both slots in use.
    ASSERT_EQ(run.SlotsUsed(), 2);
    ASSERT_TRUE(waitFor([&] { return completed.count() == 1; }, 180000));
    EXPECT_TRUE(completed.first().first().toBool());

    QStringList outputs;
    QStringList passLogs;
    for (const RunStep &ran : Steps()) {
        const TToolStep &step = ran.Step;
        ASSERT_TRUE(step.Done) << step.Failure.toStdString();
        const QString command = step.CommandText();
        const int at = command.indexOf(QStringLiteral("-passlogfile \""));
        ASSERT_GE(at, 0);
        // The text searched for is 14 characters long including the opening quote, so this cuts
        // from just behind it to the closing quote: -passlogfile "/x/p1" gives /x/p1.
        const QString passLog = command.mid(at + 14).section(QLatin1Char('"'), 0, 0);
        // Both passes name the log but only the second writes the final output, so counting there
        // gives one entry a job.
        if (step.Caption.contains(QStringLiteral("2nd"))) {
            outputs << step.Output;
            passLogs << passLog;
            const double expected = ran.Source == b ? 5.0 : 3.0;
            EXPECT_NEAR(probe(step.Output).durationSeconds, expected, 0.5)
                << step.Output.toStdString();
            EXPECT_EQ(probe(step.Output).audioStreams, 1);
        }
    }
    // The slots list their jobs in no fixed order of names. The numbering starts at 1 because
    // clip.mkv is taken by the earlier file.
    outputs.sort();
    EXPECT_EQ(outputs,
              (QStringList{out + "/clip_1.mkv", out + "/clip_2.mkv", out + "/clip_3.mkv"}));
    // Three entries must remain from three jobs; two jobs sharing a log would leave two.
    passLogs.removeDuplicates();
    EXPECT_EQ(passLogs.size(), 3) << passLogs.join(' ').toStdString();
    QFile kept(out + QStringLiteral("/clip.mkv"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("an earlier result"));
}

} // namespace

// An output that should hold sound and holds none is a failure: the item has a chosen
// audio track and the audio is not turned off. Extra FFmpeg arguments that drop the
// sound stand in for any tool run that loses it without an error.
TEST_F(RunResults, AnOutputWithoutTheSoundAskedForFails) {
    // Made without an audio input, so there is no track to choose and silence is the right result.
    const QString silent = makeMedia(
        QStringLiteral("clip_v_720x405.mp4"),
        {"-f", "lavfi", "-i", "testsrc=size=720x405:rate=25:duration=3", "-c:v", "mpeg4"});
    const struct {
        const char *name;
        QString source;
        int audioCodec;
        QString extra;
        bool done;
    } cases[] = {
        {"sound kept", clipVideoAudio(), acMp2, "", true},
        {"sound dropped", clipVideoAudio(), acMp2, "-an", false},
        {"sound turned off", clipVideoAudio(), acNone, "-an", true},
        {"a source without sound", silent, acMp2, "", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // Set after SetUp, which would put MP2 back.
        core->converter.Options().AudioCodec = c.audioCodec;
        core->converter.Options().FFmpegExtraArgs = c.extra;
        ASSERT_EQ(Add({c.source}), 1);
        TConversionRun &run = core->converter.Run();
        QSignalSpy completed(&run, &TConversionRun::completed);
        ASSERT_TRUE(run.Start());
        ASSERT_TRUE(waitFor([&] { return completed.count() == 1; }, 120000));
        const QList<RunStep> steps = Steps();
        // One item in one pass, so the only step tells the whole story.
        ASSERT_EQ(steps.size(), 1);
        const TToolStep &step = steps[0].Step;
        // The tool succeeds in all four cases, so a failure can only come from checking what was
        // written.
        EXPECT_EQ(step.End, TJobEnd::Exited);
        EXPECT_EQ(step.ExitStatus, 0);
        EXPECT_EQ(step.Done, c.done) << step.Failure.toStdString();
        EXPECT_EQ(completed.first().first().toBool(), c.done)
            << Services::logs().MainLog.join('\n').toStdString();
        EXPECT_EQ(run.FailedCount(), c.done ? 0 : 1);
        if (!c.done) {
            // The reason has to give the exit code 0 as well as the missing audio, otherwise it
            // would read like an ordinary tool error.
            EXPECT_TRUE(TJobSlot::FailureHow(step).startsWith(
                "exited with code 0, but wrote no audio into "))
                << step.Failure.toStdString();
            EXPECT_EQ(Services::logs().MainLog.filter("Conversion failed: " + c.source).size(), 1);
        } else {
            // A finished item may still have no audio stream, but only when the sound was turned
            // off or the source had none.
            EXPECT_EQ(probe(step.Output).audioStreams,
                      c.audioCodec == acNone || c.source == silent ? 0 : 1);
        }
    }
}
