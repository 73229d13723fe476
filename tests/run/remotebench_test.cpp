// Measured by bench/remote.sh (disabled in the suite): the same batch on 2 remote
// slots over loopback, through `xargs -P 2` locally, and through the exported GNU
// parallel job file; rounds alternate and the ratios are printed with their spread.
#include "run/jobslot.h"
#include "run/parallelexport.h"
#include "run/remoteslots.h"
#include "run/slotpool.h"

#include "privatesshd.h"
#include "testutil.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

using namespace testutil;

namespace {

constexpr int Clips = 12;
constexpr int Rounds = 3;

// The list comes by value, so sorting leaves the caller's order alone. Index size / 2 is the
// middle of an odd count (index 2 of 5, index 1 of 3) and the upper middle of an even one; the
// list must not be empty.
double Median(QList<double> v) {
    std::sort(v.begin(), v.end());
    return v.at(v.size() / 2);
}

// Seconds per run of a command, the median of five.
double PerRun(const QString &program, const QStringList &args) {
    QList<double> times;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        t.start();
        QProcess p;
        p.start(program, args);
        p.waitForFinished(60000);
        times << t.elapsed() / 1000.0;
    }
    return Median(times);
}

// The jobs are built once and then reused for each way of running them, so the times differ by how
// the steps are started and not by the work. The DISABLED_ prefix keeps googletest from running
// this unless disabled tests are asked for.
TEST(RemoteBench, DISABLED_RemoteSlotsAgainstLocalXargs) {
    PrivateSshd sshd;
    if (!sshd.ok())
        GTEST_SKIP() << sshd.skipReason().toStdString();
    // The same server, but bash skips ~/.bashrc (it reads it for ssh commands only at
    // shell level 1): what the remote account's shell start-up costs each step.
    PrivateSshd quiet("SetEnv SHLVL=1");
    if (!quiet.ok())
        GTEST_SKIP() << quiet.skipReason().toStdString();
    QTemporaryDir dir;
    const QString out = dir.filePath("out");
    QDir().mkpath(out);
    QList<TToolJob> jobs;
    for (int i = 0; i < Clips; ++i) {
        const QString source = dir.filePath(QString("clip%1.mp4").arg(i));
        QFile::copy(clipVideoAudio(), source);
        TToolStep step;
        step.Program = "/usr/bin/ffmpeg";
        // -nostdin stops ffmpeg from reading keys from standard input, and -y lets later rounds
        // overwrite the files of earlier ones instead of refusing.
        step.Arguments.Add({"-nostdin", "-v", "error", "-y", "-i"}).AddPath(source);
        step.Arguments.Add({"-c:v", "mpeg4", "-q:v", "3", "-c:a", "mp2"});
        step.CheckFile = QString("%1/clip%2.avi").arg(out).arg(i);
        step.Arguments.AddPath(step.CheckFile);
        TToolJob job;
        job.Item = i;
        job.Caption = source;
        job.SourceFileName = source;
        job.Steps << step;
        jobs << job;
    }
    QStringList errors;
    const QList<TRemoteHost> hosts = ParseHostList(QStringList{sshd.hostLine(2)}, &errors);
    // The local commands, one a line, for xargs.
    QStringList lines;
    for (const TToolJob &job : jobs)
        lines << ShellCommand(job.Steps.first().Program, job.Steps.first().Arguments.Values());
    QFile list(dir.filePath("local.txt"));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write((lines.join('\n') + '\n').toUtf8());
    // QFile buffers its writes and the object lives to the end of the test, so closing it here is
    // what makes the lines visible to xargs.
    list.close();
    // The job and host lines come back as text, and the test writes them to the two paths named
    // here before e.Command is run.
    const TParallelExport e = ExportForParallel(jobs, hosts, true, dir.filePath("jobs"),
                                                dir.filePath("hosts"), TSshSettings());
    QFile j(dir.filePath("jobs")), h(dir.filePath("hosts"));
    ASSERT_TRUE(j.open(QIODevice::WriteOnly) && h.open(QIODevice::WriteOnly));
    j.write((e.JobLines.join('\n') + '\n').toUtf8());
    h.write((e.HostLines.join('\n') + '\n').toUtf8());
    j.close();
    h.close();

    const QList<TRemoteHost> quietHosts = ParseHostList(QStringList{quiet.hostLine(2)}, &errors);

    // One step's costs: a log-in of its own, a session on the master connection, the
    // same without the account's shell start-up, and a local shell.
    {
        TRemoteSlots shared(hosts, TSshSettings());
        TRemoteSlots sharedQuiet(quietHosts, TSshSettings());
        QObject owner;
        TSshSettings own;
        const auto trueOn = [](const TRemoteHost &host, const TSshSettings &settings) {
            return SshArguments(host, QStringLiteral("true"), settings);
        };
        TRemoteSlots *pools[] = {&shared, &sharedQuiet};
        for (TRemoteSlots *pool : pools) {
            bool checked = false;
            QObject::connect(pool, &TRemoteSlots::checked, [&] { checked = true; });
            TRemoteCheckRequest request;
            request.Tools = {"ffmpeg"};
            // The check answers by signal, so the slots are made after it has ended, and the
            // timings wait until the pool counts one connection; otherwise the runs meant to use
            // the master could start before it exists.
            pool->Check(request);
            EXPECT_TRUE(waitFor([&] { return checked; }, 120000));
            pool->MakeSlots(&owner); // opens the master connection
            EXPECT_TRUE(waitFor([&] { return pool->ConnectionCount() == 1; }, 30000));
        }
        QTest::qWait(2000);
        // own comes straight from the defaults, so these runs log in afresh, while the settings
        // taken from a pool below lead ssh to that pool's open connection.
        const double newLogin = PerRun("ssh", trueOn(hosts.first(), own));
        const double newLoginQuiet = PerRun("ssh", trueOn(quietHosts.first(), own));
        const double onMaster = PerRun("ssh", trueOn(hosts.first(), shared.Settings()));
        const double onMasterQuiet =
            PerRun("ssh", trueOn(quietHosts.first(), sharedQuiet.Settings()));
        const double local = PerRun("sh", {"-c", "true"});
        std::printf("step: own log-in %.3f s (%.3f s without the account's shell start-up), "
                    "on the master connection %.3f s (%.3f s), local sh %.3f s\n",
                    newLogin, newLoginQuiet, onMaster, onMasterQuiet, local);
    }

    // Each call builds a new TRemoteSlots and TSlotPool. The tool check ends before the clock
    // starts, so it isn't timed, but nothing waits for the connection here, so any part of opening
    // it that runs past Start counts.
    const auto runRemote = [&](const QList<TRemoteHost> &targets) -> double {
        QObject owner;
        TRemoteSlots remote(targets, TSshSettings());
        bool checked = false;
        QObject::connect(&remote, &TRemoteSlots::checked, [&] { checked = true; });
        TRemoteCheckRequest request;
        request.Tools = {"ffmpeg"};
        remote.Check(request);
        EXPECT_TRUE(waitFor([&] { return checked; }, 120000));
        TSlotPool pool;
        pool.SetRemoteSlots(&remote);
        for (TJobSlot *slot : remote.MakeSlots(&owner))
            pool.AddSlot(slot);
        for (const TToolJob &job : jobs)
            pool.AddJob(job);
        bool ended = false;
        // Connected before Start, so a finish that comes at once is still seen.
        QObject::connect(&pool, &TSlotPool::finished, [&] { ended = true; });
        QElapsedTimer t;
        t.start();
        pool.Start();
        EXPECT_TRUE(waitFor([&] { return ended; }, 1800000));
        const double s = t.elapsed() / 1000.0;
        for (const TToolJob &job : pool.Ended())
            EXPECT_TRUE(job.Done());
        return s;
    };
    const auto runShell = [&](const QString &command) -> double {
        QElapsedTimer t;
        t.start();
        QProcess p;
        // local.txt in the xargs command is a relative name and resolves against this folder.
        p.setWorkingDirectory(dir.path());
        p.start("sh", {"-c", command});
        EXPECT_TRUE(p.waitForFinished(1800000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return t.elapsed() / 1000.0;
    };
    // -I{} makes xargs take one whole line for each run, so the 12 lines become 12 sh -c calls, at
    // most two at a time.
    const QString xargs = "xargs -P 2 -I{} sh -c {} < local.txt";
    QList<double> remoteRatio, parallelRatio, quietRatio;
    for (int round = 0; round < Rounds; ++round) {
        // The ways take turns within a round, and each ratio divides by the local time of that
        // same round, so a machine that slows down between rounds affects both sides. A local 10 s
        // and a remote 10.5 s give 1.05.
        const double local = runShell(xargs);
        const double viaSsh = runRemote(hosts);
        const double viaParallel = runShell(e.Command);
        const double viaQuiet = runRemote(quietHosts);
        std::printf("round %d: xargs -P 2 %.2f s, 2 remote slots %.2f s, parallel job file %.2f "
                    "s, 2 remote slots without the account's shell start-up %.2f s\n",
                    round + 1, local, viaSsh, viaParallel, viaQuiet);
        remoteRatio << viaSsh / local;
        parallelRatio << viaParallel / local;
        quietRatio << viaQuiet / local;
    }
    // Lowest and highest of the rounds: 1.02, 1.05 and 1.01 give "1.010..1.050".
    const auto spread = [](QList<double> v) {
        std::sort(v.begin(), v.end());
        return QString("%1..%2").arg(v.first(), 0, 'f', 3).arg(v.last(), 0, 'f', 3);
    };
    std::printf("ratio remote slots / xargs: %.3f (spread %s)\n", Median(remoteRatio),
                qPrintable(spread(remoteRatio)));
    std::printf("ratio parallel job file / xargs: %.3f (spread %s)\n", Median(parallelRatio),
                qPrintable(spread(parallelRatio)));
    std::printf("ratio remote slots without the account's shell start-up / xargs: %.3f (spread "
                "%s)\n",
                Median(quietRatio), qPrintable(spread(quietRatio)));
}

} // namespace
