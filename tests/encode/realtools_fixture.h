#pragma once

// Runs assembled encode jobs with the real tools (FFmpeg, MEncoder, the MP4Box
// stand-in and the renaming tool of the installation folder) and reads the results
// back with FFmpeg. Cases run as independent job chains, a few at a time, so the
// whole matrix stays within minutes on two cores.

#include "encode/conversionoptions.h"
#include "encode/encodeenvironment.h"
#include "encode/encodejobs.h"
#include "encode/resolveencoder.h"
#include "external/processrunner.h"
#include "media/fileinfoextractor.h"
#include "media/fileinfoitem.h"
#include "media/mediaitemfactory.h"
#include "testutil.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSet>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace realtools {

// VideoAudioDenseKeys: as VideoAudio, with a key frame every 5 frames, so that
// MEncoder's seeking (which snaps to key frames) can start inside the clip.
// VideoAudioShort: one second, for the slow encoders at large picture sizes.
// Odd161x121: 1.2 s of an odd-sized picture without sound. Mpeg2Ps720x405: 1.2 s
// of a 16:9 MPEG-2 program stream of 720x405 with MP2 sound.
enum class Clip {
    VideoAudio,
    AudioOnly,
    TwoTracksSub,
    VideoAudioDenseKeys,
    VideoAudioShort,
    Odd161x121,
    Mpeg2Ps720x405
};

// One combination of choices and what it must give.
struct Case {
    using Setup = std::function<void(ConversionOptions &, TFileInfoItem &)>;
    Case(std::string name_, Clip clip_, Setup setup_, QString ext_, int video_ = 1, int audio_ = 1,
         double duration_ = 3.0, QString refusal_ = QString(), bool applyRules_ = true)
        : name(std::move(name_)), clip(clip_), setup(std::move(setup_)), ext(std::move(ext_)),
          video(video_), audio(audio_), duration(duration_), refusal(std::move(refusal_)),
          applyRules(applyRules_) {}
    std::string name;
    Clip clip = Clip::VideoAudio;
    Setup setup;
    // Expected result: the output extension, stream counts and duration (seconds);
    // or, when refusal is set, a start-of-run refusal whose message contains it.
    QString ext;
    int video = 1;
    int audio = 1;
    double duration = 3.0;
    QString refusal;
    bool applyRules = true; // false: hand the options to the assembly as they are
};

struct Outcome {
    bool refused = false;
    QString refusalMessage;
    QString assemblyError;
    QStringList filesToCheck;
    QStringList tempFiles;
    QString report; // every command with the tail of its console output
    QString notice; // the assembly's line for the main log
};

inline void PrintTo(const Case &c, std::ostream *os) {
    *os << c.name;
}

inline QString InstallPath(const QString &rel) {
    return testutil::installDir() + QLatin1Char('/') + rel;
}

inline QString ClipPath(Clip clip) {
    switch (clip) {
    case Clip::VideoAudio:
        return testutil::clipVideoAudio();
    case Clip::AudioOnly:
        return testutil::clipAudioOnly();
    case Clip::TwoTracksSub:
        return testutil::clipTwoTracksMkv();
    case Clip::VideoAudioShort:
        return testutil::makeMedia(QStringLiteral("clip_va_1s.mp4"),
                                   {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=1",
                                    "-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-c:v",
                                    "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p",
                                    "-c:a", "aac", "-shortest"});
    case Clip::VideoAudioDenseKeys:
        return testutil::makeMedia(QStringLiteral("clip_va_keys.mp4"),
                                   {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=3",
                                    "-f", "lavfi", "-i", "sine=frequency=440:duration=3", "-c:v",
                                    "libx264", "-preset", "ultrafast", "-g", "5", "-pix_fmt",
                                    "yuv420p", "-c:a", "aac", "-shortest"});
    case Clip::Odd161x121:
        return testutil::makeMedia(QStringLiteral("clip_odd_161x121.mkv"),
                                   {"-f", "lavfi", "-i",
                                    "testsrc=size=161x121:rate=25:duration=1.2", "-c:v", "mpeg4",
                                    "-q:v", "3", "-pix_fmt", "yuv420p"});
    case Clip::Mpeg2Ps720x405:
        return testutil::makeMedia(
            QStringLiteral("clip_odd_720x405.mpg"),
            {"-f", "lavfi", "-i", "testsrc=size=720x405:rate=25:duration=1.2", "-f", "lavfi", "-i",
             "sine=frequency=440:duration=1.2", "-c:v", "mpeg2video", "-pix_fmt", "yuv420p",
             "-aspect", "16:9", "-c:a", "mp2", "-shortest", "-f", "mpeg"});
    }
    return QString();
}

// The media item the converter makes when the clip is added (real probe).
inline TFileInfoItem ProbeItem(Clip clip) {
    static QMap<int, TFileInfoItem> cache;
    if (cache.contains(int(clip)))
        return cache.value(int(clip));
    const QString path = ClipPath(clip);
    TFileInfoExtractor probe(InstallPath("FFmpeg/ffmpeg"), InstallPath("MEncoder/mplayer"));
    probe.Start(path);
    testutil::waitFor([&probe] { return !probe.IsBusy(); }, 60000);
    QString durationText;
    QString reason;
    auto item = MakeMediaItem(path, probe.result(), QStringLiteral("english;eng;en"),
                              QStringLiteral("english;eng;en"), &durationText, &reason);
    EXPECT_TRUE(item) << reason.toStdString();
    TFileInfoItem result = item ? *item : TFileInfoItem();
    cache.insert(int(clip), result);
    return result;
}

// The choices of a first start with no resizing, FFmpeg as the encoder.
inline ConversionOptions BaseOptions() {
    ConversionOptions o;
    o.SizeIndex = 0;
    o.AspectIndex = 0;
    o.Encoder = OptionLists::enFFmpeg;
    o.SubFontPath = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    return o;
}

// Applies the start-of-run rules the way Start does (answering Yes to the VP8
// question). Returns false with the message when the run is refused.
inline bool ApplyRules(ConversionOptions &o, QString *message) {
    for (TRuleStage stage : {TRuleStage::BeforeSourceCheck, TRuleStage::AfterSourceCheck,
                             TRuleStage::BeforeAssembly}) {
        TRuleOutcome r = ResolveEncoder(o, stage);
        if (r.Result == TRuleOutcome::Ask)
            r = ResolveEncoder(o, stage, TAnswer::Yes);
        if (r.Result == TRuleOutcome::Refuse) {
            *message = r.Message;
            return false;
        }
        o = r.Options;
    }
    return true;
}

// The steps of a job run one after another, as a worker slot runs them.
class Chain {
public:
    Chain(const QList<TToolStep> &steps, QString *report, std::function<void()> done)
        : m_steps(steps), m_report(report), m_done(std::move(done)) {
        QObject::connect(&m_runner, &TProcessRunner::finished, &m_runner,
                         [this](int code) { jobEnded(code); });
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, &m_runner, [this] {
            *m_report += QStringLiteral("  (killed after timeout)\n");
            m_runner.kill();
        });
    }
    void start() { next(); }

private:
    void next() {
        if (m_index >= m_steps.size()) {
            m_done();
            return;
        }
        const TToolStep &step = m_steps.at(m_index);
        *m_report +=
            QStringLiteral("$ ") + step.Program + step.Arguments.Text() + QLatin1Char('\n');
        m_runner.clearLines();
        m_runner.setProgram(step.Program);
        m_runner.setArgumentList(step.Arguments.Values());
        if (!m_runner.start()) {
            *m_report +=
                QStringLiteral("  not started: ") + m_runner.errorString() + QLatin1Char('\n');
            ++m_index;
            QTimer::singleShot(0, &m_runner, [this] { next(); });
            return;
        }
        m_timer.start(120000);
    }
    void jobEnded(int code) {
        m_timer.stop();
        const QStringList lines = m_runner.lines();
        *m_report += QStringLiteral("  exit ") + QString::number(code) + QLatin1Char('\n');
        for (const QString &l : lines.mid(qMax<qsizetype>(0, lines.size() - 8)))
            *m_report += QStringLiteral("  | ") + l + QLatin1Char('\n');
        ++m_index;
        QTimer::singleShot(0, &m_runner, [this] { next(); });
    }

    QList<TToolStep> m_steps;
    QString *m_report;
    std::function<void()> m_done;
    TProcessRunner m_runner;
    QTimer m_timer;
    int m_index = 0;
};

// Assembles and runs every case, at most `parallel` chains at a time. Each case gets
// its own output, data and temporary folders under root.
inline QMap<std::string, Outcome> RunCases(const QList<Case> &cases, const QString &root,
                                           int parallel = 2) {
    QMap<std::string, Outcome> outcomes;
    struct Pending {
        std::string name;
        QList<TToolStep> steps;
    };
    QList<Pending> pending;
    for (const Case &c : cases) {
        Outcome &out = outcomes[c.name];
        const QString dir = root + QLatin1Char('/') + QString::fromStdString(c.name);
        QDir().mkpath(dir + QStringLiteral("/out"));
        QDir().mkpath(dir + QStringLiteral("/data"));
        QDir().mkpath(dir + QStringLiteral("/tmp"));
        TFileInfoItem item = ProbeItem(c.clip);
        ConversionOptions o = BaseOptions();
        o.OutputFolder = dir + QStringLiteral("/out");
        if (c.setup)
            c.setup(o, item);
        if (c.applyRules && !ApplyRules(o, &out.refusalMessage)) {
            out.refused = true;
            continue;
        }
        TEncodeEnvironment env;
        env.AppDataFolder = dir + QStringLiteral("/data/");
        env.TempFolder = dir + QStringLiteral("/tmp/");
        env.FFmpegPath = InstallPath("FFmpeg/ffmpeg");
        env.MencoderPath = InstallPath("MEncoder/mencoder");
        env.Mp4BoxPath = InstallPath("MP4Box");
        env.DVDRenamePath = InstallPath("dvdrenametool");
        env.ProcessorCount = QThread::idealThreadCount();
        env.ItemCount = 1;
        QList<TFileInfoItem> items{item};
        const TItemEncodeJobs jobs = CreateEncodeJobs(items, 0, o, o.Encoder, o.TwoPass, env);
        out.assemblyError = jobs.Error;
        out.notice = jobs.Notice;
        if (jobs.Error.isEmpty()) {
            const TToolJob &job = jobs.Jobs.first();
            out.filesToCheck = job.FilesToCheck;
            out.tempFiles = job.TempFiles;
            if (!WriteJobFiles(job, &out.assemblyError))
                continue;
            pending.append({c.name, job.Steps});
        }
    }

    QEventLoop loop;
    int running = 0;
    std::vector<std::unique_ptr<Chain>> chains;
    std::function<void()> launch = [&] {
        while (running < parallel && !pending.isEmpty()) {
            const Pending p = pending.takeFirst();
            ++running;
            chains.push_back(std::make_unique<Chain>(p.steps, &outcomes[p.name].report, [&] {
                --running;
                QTimer::singleShot(0, &loop, launch);
            }));
            chains.back()->start();
        }
        if (running == 0 && pending.isEmpty())
            loop.quit();
    };
    QTimer::singleShot(0, &loop, launch);
    loop.exec();
    return outcomes;
}

// The cases of the running parameterized suite that the test filter selects (ctest
// runs each test on its own, so a suite set-up runs only what will be checked).
// Test names end with "/" and the case name.
inline QList<Case> SelectedCases(const QList<Case> &all) {
    QSet<std::string> wanted;
    const ::testing::TestSuite *suite = ::testing::UnitTest::GetInstance()->current_test_suite();
    for (int i = 0; suite && i < suite->total_test_count(); ++i) {
        const ::testing::TestInfo *info = suite->GetTestInfo(i);
        if (!info->should_run())
            continue;
        const std::string name = info->name();
        wanted.insert(name.substr(name.rfind('/') + 1));
    }
    QList<Case> selected;
    for (const Case &c : all)
        if (wanted.contains(c.name))
            selected << c;
    return selected;
}

// Checks one case's outcome against what it must give.
inline void CheckOutcome(const Case &c, const Outcome &out) {
    if (!c.refusal.isEmpty()) {
        // Refused by a start-of-run rule, or by the assembly before any job ran.
        const QString message = out.refused ? out.refusalMessage : out.assemblyError;
        EXPECT_TRUE(message.contains(c.refusal))
            << "expected a refusal containing " << c.refusal.toStdString() << ", got \""
            << message.toStdString() << "\"\n"
            << out.report.toStdString();
        EXPECT_TRUE(out.report.isEmpty()) << "jobs ran for a refused case";
        return;
    }
    ASSERT_FALSE(out.refused) << "refused: " << out.refusalMessage.toStdString();
    ASSERT_TRUE(out.assemblyError.isEmpty()) << out.assemblyError.toStdString();
    ASSERT_EQ(out.filesToCheck.size(), 1);
    const QString file = out.filesToCheck.first();
    EXPECT_TRUE(file.endsWith(c.ext)) << file.toStdString();
    ASSERT_TRUE(QFileInfo(file).size() > 0) << "missing or empty " << file.toStdString() << "\n"
                                            << out.report.toStdString();
    const testutil::Probe p = testutil::probe(file);
    EXPECT_EQ(p.videoStreams, c.video) << out.report.toStdString();
    EXPECT_EQ(p.audioStreams, c.audio) << out.report.toStdString();
    EXPECT_NEAR(p.durationSeconds, c.duration, 0.7) << out.report.toStdString();
    for (const QString &temp : out.tempFiles)
        EXPECT_TRUE(QFileInfo::exists(temp)) << "intermediate not written: " << temp.toStdString();
}

} // namespace realtools
