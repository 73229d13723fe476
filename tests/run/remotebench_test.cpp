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

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

using namespace testutil;

namespace {

constexpr int Clips = 12;
constexpr int Rounds = 3;

double Median(QList<double> v) {
    std::sort(v.begin(), v.end());
    return v.at(v.size() / 2);
}

TEST(RemoteBench, DISABLED_RemoteSlotsAgainstLocalXargs)
{
    PrivateSshd sshd;
    if (!sshd.ok())
        GTEST_SKIP() << sshd.skipReason().toStdString();
    QTemporaryDir dir;
    const QString out = dir.filePath("out");
    QDir().mkpath(out);
    QList<TToolJob> jobs;
    for (int i = 0; i < Clips; ++i) {
        const QString source = dir.filePath(QString("clip%1.mp4").arg(i));
        QFile::copy(clipVideoAudio(), source);
        TToolStep step;
        step.Program = "/usr/bin/ffmpeg";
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
    list.close();
    const TParallelExport e = ExportForParallel(jobs, hosts, true, dir.filePath("jobs"),
                                                dir.filePath("hosts"), TSshSettings());
    QFile j(dir.filePath("jobs")), h(dir.filePath("hosts"));
    ASSERT_TRUE(j.open(QIODevice::WriteOnly) && h.open(QIODevice::WriteOnly));
    j.write((e.JobLines.join('\n') + '\n').toUtf8());
    h.write((e.HostLines.join('\n') + '\n').toUtf8());
    j.close();
    h.close();

    const auto runRemote = [&]() -> double {
        QObject owner;
        TRemoteSlots remote(hosts, TSshSettings());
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
        p.setWorkingDirectory(dir.path());
        p.start("sh", {"-c", command});
        EXPECT_TRUE(p.waitForFinished(1800000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return t.elapsed() / 1000.0;
    };
    const QString xargs = "xargs -P 2 -I{} sh -c {} < local.txt";
    QList<double> remoteRatio, parallelRatio;
    for (int round = 0; round < Rounds; ++round) {
        const double local = runShell(xargs);
        const double viaSsh = runRemote();
        const double viaParallel = runShell(e.Command);
        std::printf("round %d: xargs -P 2 %.2f s, 2 remote slots %.2f s, parallel job file %.2f s\n",
                    round + 1, local, viaSsh, viaParallel);
        remoteRatio << viaSsh / local;
        parallelRatio << viaParallel / local;
    }
    const auto spread = [](QList<double> v) {
        std::sort(v.begin(), v.end());
        return QString("%1..%2").arg(v.first(), 0, 'f', 3).arg(v.last(), 0, 'f', 3);
    };
    std::printf("ratio remote slots / xargs: %.3f (spread %s)\n", Median(remoteRatio),
                qPrintable(spread(remoteRatio)));
    std::printf("ratio parallel job file / xargs: %.3f (spread %s)\n", Median(parallelRatio),
                qPrintable(spread(parallelRatio)));
}

} // namespace
