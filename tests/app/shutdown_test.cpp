// The built program ended by a termination signal at the moments a user meets:
// while 300 files are being added (probes running), while a message is open, while
// a question waits for its answer and while a run converts, with and without
// windows. Each time the program must end on its own, leave no tool running and
// leave the settings file whole; a run's unfinished outputs are deleted ("Delete
// unfinished files" is on by default).
#include "testutil.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>

using testutil::ScopedUserFolders;

namespace {

struct ProcInfo {
    int pid = 0;
    int ppid = 0;
    int pgid = 0;
    char state = '?';
};

// Every process of the system as /proc shows it.
QList<ProcInfo> allProcesses() {
    QList<ProcInfo> list;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &entry : entries) {
        bool numeric = false;
        const int pid = entry.toInt(&numeric);
        if (!numeric)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        // "pid (comm) state ppid pgrp ...": the name may hold spaces and brackets.
        const qsizetype close = text.lastIndexOf(')');
        if (close < 0)
            continue;
        const QList<QByteArray> fields = text.mid(close + 2).split(' ');
        if (fields.size() < 3)
            continue;
        ProcInfo p;
        p.pid = pid;
        p.state = fields[0].isEmpty() ? '?' : fields[0][0];
        p.ppid = fields[1].toInt();
        p.pgid = fields[2].toInt();
        list.append(p);
    }
    return list;
}

// The descendants of pid (children, their children, ...).
QList<ProcInfo> descendants(int pid) {
    const QList<ProcInfo> all = allProcesses();
    QSet<int> family{pid};
    QList<ProcInfo> found;
    bool grew = true;
    while (grew) {
        grew = false;
        for (const ProcInfo &p : all) {
            if (!family.contains(p.pid) && family.contains(p.ppid)) {
                family.insert(p.pid);
                found.append(p);
                grew = true;
            }
        }
    }
    return found;
}

// Processes still running (not zombies) among these pids or in these groups.
QList<int> survivors(const QSet<int> &pids, const QSet<int> &groups) {
    QList<int> alive;
    for (const ProcInfo &p : allProcesses()) {
        if (p.state == 'Z' || p.state == 'X')
            continue;
        if (pids.contains(p.pid) || groups.contains(p.pgid))
            alive.append(p.pid);
    }
    return alive;
}

// The settings file is whole: it exists, every line is a section, a key or blank,
// and no half-written copy is left beside it.
void expectWholeSettingsFile(const QString &dataFolder) {
    QFile file(dataFolder + QStringLiteral("/info.dat"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("[Options]"), Qt::CaseInsensitive));
    EXPECT_TRUE(text.endsWith(QLatin1Char('\n')));
    for (const QString &raw : text.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        const bool section = line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'));
        EXPECT_TRUE(section || line.contains(QLatin1Char('='))) << line.toStdString();
    }
    const QStringList leftovers =
        QDir(dataFolder).entryList({QStringLiteral("info.dat?*")}, QDir::Files | QDir::Hidden);
    EXPECT_TRUE(leftovers.isEmpty()) << leftovers.join(' ').toStdString();
}

enum class Moment { Adding, MessageOpen, QuestionOpen, Run };

struct Case {
    const char *name;
    bool headless;
    Moment moment;
    int signal;
};

class ShutdownTest : public testing::TestWithParam<Case> {};

TEST_P(ShutdownTest, EndsWithoutChildrenAndWithWholeSettings) {
    const Case c = GetParam();
    ScopedUserFolders folders;
    const QString media = folders.root() + QStringLiteral("/media");
    QDir().mkpath(media);
    QStringList files;
    if (c.moment == Moment::Adding) {
        // 300 files to add: the probes are still running when the signal comes.
        for (int i = 0; i < 300; ++i) {
            const QString link = media + QStringLiteral("/clip%1.mp3").arg(i, 3, 10, QChar('0'));
            ASSERT_TRUE(QFile::link(testutil::clipAudioOnly(), link));
            files << link;
        }
    } else if (c.moment == Moment::MessageOpen) {
        // A name the tools cannot be given: adding it shows an error message.
        const QString quoted = media + QStringLiteral("/say \"hi\".mp3");
        ASSERT_TRUE(QFile::copy(testutil::clipAudioOnly(), quoted));
        files << quoted;
    } else if (c.moment == Moment::QuestionOpen) {
        // Two-pass VP8 with MEncoder: the start of the run asks whether to do one pass.
        files << testutil::clipVideoAudio();
    } else {
        const QString clip = testutil::makeMedia(
            QStringLiteral("shutdown_long.mp4"),
            {"-f", "lavfi", "-i", "testsrc=size=640x480:rate=25:duration=60", "-f", "lavfi", "-i",
             "sine=frequency=440:duration=60", "-c:v", "libx264", "-preset", "ultrafast",
             "-pix_fmt", "yuv420p", "-c:a", "aac"});
        for (int i = 0; i < 2; ++i) {
            const QString copy = media + QStringLiteral("/long%1.mp4").arg(i);
            ASSERT_TRUE(QFile::link(clip, copy));
            files << copy;
        }
    }
    const QString list = folders.root() + QStringLiteral("/list.txt");
    {
        QFile f(list);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write((files.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    }
    const QString data = folders.root() + QStringLiteral("/home/.local/share/Vantri");
    const QString out = folders.root() + QStringLiteral("/home/Documents/Vantri");

    if (c.moment == Moment::QuestionOpen) {
        QDir().mkpath(data);
        QFile ini(data + QStringLiteral("/info.dat"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Options]\nEncoder=0\nVEncoder=7\nAEncoder=3\nContainer=7\nTwoPass=1\n"
                  "Update=0\n");
    }

    QStringList args;
    if (c.headless)
        args << QStringLiteral("--quit-when-done");
    args << list;
    if (c.moment == Moment::Run || c.moment == Moment::QuestionOpen || c.headless)
        args << QStringLiteral("runasap");

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(env);
    program.setStandardInputFile(QProcess::nullDevice());
    program.start(testutil::installDir() + QStringLiteral("/vantri"), args);
    ASSERT_TRUE(program.waitForStarted());
    const int pid = int(program.processId());

    // Reach the moment.
    QSet<int> seen;
    QSet<int> groups;
    auto record = [&] {
        for (const ProcInfo &p : descendants(pid)) {
            seen.insert(p.pid);
            // The tools lead process groups of their own.
            if (p.pgid == p.pid)
                groups.insert(p.pgid);
        }
    };
    if (c.moment == Moment::Adding) {
        ASSERT_TRUE(testutil::waitFor(
            [&] {
                record();
                return !seen.isEmpty();
            },
            60000));
    } else if (c.moment == Moment::MessageOpen || c.moment == Moment::QuestionOpen) {
        // The start-up is over once the script folder exists; the message (or the
        // start's question, once the clip is added) follows at the first showing.
        ASSERT_TRUE(testutil::waitFor(
            [&] { return QFileInfo(data + QStringLiteral("/Script")).isDir(); }, 60000));
        QTest::qWait(1500);
        record();
    } else {
        // An output file is being written: the run's tools are at work.
        ASSERT_TRUE(testutil::waitFor(
            [&] {
                record();
                // The output goes into a folder named after the source's folder.
                QDirIterator files(out, QDir::Files, QDirIterator::Subdirectories);
                return files.hasNext() && !seen.isEmpty();
            },
            120000));
    }
    ASSERT_EQ(program.state(), QProcess::Running) << "the program ended before the signal";
    record();

    QElapsedTimer clock;
    clock.start();
    ASSERT_EQ(::kill(pid, c.signal), 0);
    const bool ended = program.waitForFinished(10000);
    const qint64 took = clock.elapsed();
    if (!ended) {
        program.kill();
        program.waitForFinished(2000);
    }
    ASSERT_TRUE(ended) << "still running 10 s after the signal";
    std::printf("[ %s ] ended %lld ms after the signal, %lld tool processes seen\n", c.name,
                static_cast<long long>(took), static_cast<long long>(seen.size()));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);

    // No tool outlives the program; the kernel may take a moment to reap them.
    QList<int> left;
    EXPECT_TRUE(testutil::waitFor(
        [&] {
            left = survivors(seen, groups);
            return left.isEmpty();
        },
        10000))
        << "still running: " << QString::number(left.value(0)).toStdString();
    expectWholeSettingsFile(data);

    QStringList outputs;
    QDirIterator written(out, QDir::Files, QDirIterator::Subdirectories);
    while (written.hasNext())
        outputs << written.next();
    if (c.moment == Moment::Run) {
        // The outputs being written when the signal came were unfinished: deleted.
        EXPECT_TRUE(outputs.isEmpty()) << outputs.join(' ').toStdString();
    } else if (c.moment == Moment::QuestionOpen) {
        // The question was still open: nothing started.
        EXPECT_TRUE(outputs.isEmpty()) << outputs.join(' ').toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Moments, ShutdownTest,
    testing::Values(Case{"WindowAddingSigterm", false, Moment::Adding, SIGTERM},
                    Case{"HeadlessAddingSigint", true, Moment::Adding, SIGINT},
                    Case{"WindowMessageOpenSigterm", false, Moment::MessageOpen, SIGTERM},
                    Case{"WindowQuestionOpenSigterm", false, Moment::QuestionOpen, SIGTERM},
                    Case{"WindowRunSigterm", false, Moment::Run, SIGTERM},
                    Case{"HeadlessRunSigint", true, Moment::Run, SIGINT}),
    [](const testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

} // namespace
