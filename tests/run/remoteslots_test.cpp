// Runs with local and remote slots against a private sshd on 127.0.0.1.
#include "run/jobslot.h"
#include "run/remoteslots.h"
#include "run/slotpool.h"

#include "privatesshd.h"
#include "testutil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace testutil;

namespace {

class RemoteRun : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Sshd.ok())
            GTEST_SKIP() << Sshd.skipReason().toStdString();
        Out = Dir.filePath("out");
        QDir().mkpath(Out);
    }

    // One job per clip: FFmpeg converts a copy of the small clip; with realTime the
    // input is read at its own speed, so that the job lasts seconds.
    TToolJob Job(int item, bool realTime = false) {
        const QString source = Dir.filePath(QString("clip %1.mkv").arg(item));
        if (!QFile::exists(source))
            QFile::copy(realTime ? clipVideoAudio() : clipSmall(), source);
        TToolStep step;
        step.Program = "/usr/bin/ffmpeg";
        step.Arguments.Add({"-nostdin", "-y"});
        if (realTime)
            step.Arguments.Add("-re");
        step.Arguments.Add("-i").AddPath(source).Add({"-c:v", "mpeg4", "-c:a", "mp2"});
        step.Output = QString("%1/clip %2.avi").arg(Out).arg(item);
        step.Arguments.AddPath(step.Output);
        step.CheckFile = step.Output;
        step.CheckStreams.Video = true;
        step.CheckStreams.Audio = true;
        TToolJob job;
        job.Item = item;
        job.Caption = QString("clip %1").arg(item);
        job.Steps << step;
        return job;
    }

    // Checks the hosts, then builds the pool: `local` local slots and the remote ones.
    void Prepare(const QStringList &hostLines, int local) {
        QStringList errors;
        Remote = new TRemoteSlots(ParseHostList(hostLines, &errors), TSshSettings(), &Owner);
        ASSERT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
        Remote->SetLog([this](const QString &line) { Log << line; });
        bool checked = false;
        QObject::connect(Remote, &TRemoteSlots::checked, [&checked] { checked = true; });
        TRemoteCheckRequest request;
        request.Tools = {"/usr/bin/ffmpeg"};
        request.ReadFolders = {Dir.path()};
        request.WriteFolders = {Out};
        Remote->Check(request);
        ASSERT_TRUE(waitFor([&] { return checked; }, 180000));
        Pool = new TSlotPool(&Owner);
        Pool->SetRemoteSlots(Remote);
        for (int i = 0; i < local; ++i) {
            auto *slot = new TJobSlot(&Owner);
            LocalSlots << slot;
            Pool->AddSlot(slot);
        }
        for (TJobSlot *slot : Remote->MakeSlots(&Owner))
            Pool->AddSlot(slot);
        if (Remote->Slots().isEmpty())
            return;
        // The host's master connection, opened when its slots were made; its socket is
        // there once it has logged in. The jobs then run on it.
        ASSERT_EQ(Remote->ConnectionCount(), 1);
        const QDir control(Remote->Settings().ControlFolder);
        ASSERT_FALSE(control.path().isEmpty());
        ASSERT_TRUE(waitFor([&] { return !control.entryList(QDir::System).isEmpty(); }, 60000));
    }

    bool RunToEnd(int timeoutMs = 600000) {
        bool ended = false;
        QObject::connect(Pool, &TSlotPool::finished, [&ended] { ended = true; });
        Pool->Start();
        return waitFor([&] { return ended; }, timeoutMs);
    }

    int DoneJobs(const QList<TJobSlot *> &list) const {
        int done = 0;
        for (const TJobSlot *slot : list)
            for (const TToolJob &job : slot->Jobs())
                done += job.Done() ? 1 : 0;
        return done;
    }

    int AcceptedLogins() const { return int(Sshd.log().count("Accepted publickey")); }

    PrivateSshd Sshd;
    QTemporaryDir Dir;
    QString Out;
    QObject Owner;
    TRemoteSlots *Remote = nullptr;
    TSlotPool *Pool = nullptr;
    QList<TJobSlot *> LocalSlots;
    QStringList Log;
};

TEST_F(RemoteRun, EightClipsOnOneLocalAndTwoRemoteSlots) {
    Prepare({Sshd.hostLine(2)}, 1);
    ASSERT_EQ(Remote->Slots().size(), 2) << Log.join("\n").toStdString();
    ASSERT_EQ(Log.size(), 1);
    EXPECT_TRUE(Log.first().startsWith("Remote host 127.0.0.1:" + QString::number(Sshd.port()) +
                                       ": 2 slots; ffmpeg: ffmpeg version"))
        << Log.first().toStdString();
    for (int i = 0; i < 8; ++i)
        Pool->AddJob(Job(i));
    // Whoever reaches the master connection's socket can run commands on the host:
    // only this user may enter its folder.
    const QString control = Remote->Settings().ControlFolder;
    EXPECT_EQ(QFile::permissions(control) &
                  (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                   QFile::WriteOther | QFile::ExeOther),
              QFile::Permissions());
    const int loginsBefore = AcceptedLogins();
    ASSERT_TRUE(RunToEnd());
    ASSERT_EQ(Pool->Ended().size(), 8);
    for (const TToolJob &job : Pool->Ended())
        EXPECT_TRUE(job.Done()) << job.Caption.toStdString() << " "
                                << job.Steps.first().Failure.toStdString();
    for (int i = 0; i < 8; ++i) {
        const Probe p = probe(QString("%1/clip %2.avi").arg(Out).arg(i));
        EXPECT_EQ(p.videoStreams, 1) << i;
        EXPECT_EQ(p.audioStreams, 1) << i;
    }
    // The remote slots took jobs, all through the master connection: no new log-in.
    // Once no slot runs, the connection is closed.
    const int remoteDone = DoneJobs(Remote->Slots());
    EXPECT_GE(remoteDone, 1);
    EXPECT_EQ(DoneJobs(LocalSlots) + remoteDone, 8);
    EXPECT_EQ(AcceptedLogins(), loginsBefore);
    EXPECT_TRUE(waitFor([&] { return Remote->ConnectionCount() == 0; }, 10000));
    EXPECT_TRUE(processesMentioning(Remote->Settings().ControlFolder, "ssh").isEmpty());
}

TEST_F(RemoteRun, HostsThatFailTheCheckAreLeftOutAndNoJobIsSent) {
    const QString closed = QString("ssh -p %1 127.0.0.1").arg(closedPort());
    Prepare({closed, Sshd.hostLine(1, true)}, 1);
    EXPECT_TRUE(Remote->Slots().isEmpty());
    ASSERT_EQ(Log.size(), 2) << Log.join("\n").toStdString();
    EXPECT_TRUE(Log[0].startsWith("Remote host 127.0.0.1:")) << Log[0].toStdString();
    EXPECT_TRUE(Log[0].contains("left out: cannot log in:")) << Log[0].toStdString();
    EXPECT_TRUE(Log[1].contains("left out: cannot log in: Host key verification failed."))
        << Log[1].toStdString();
    for (int i = 0; i < 3; ++i)
        Pool->AddJob(Job(i));
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(DoneJobs(LocalSlots), 3);
    EXPECT_EQ(AcceptedLogins(), 0) << Sshd.log().toStdString();
}

// The host goes down while its slots run jobs: they go back to the queue, the local
// slot converts them, and nothing is left running on the host.
TEST_F(RemoteRun, LostHostGivesItsJobsBackOnceAndTheRunCompletes) {
    Prepare({Sshd.hostLine(2)}, 1);
    ASSERT_EQ(Remote->Slots().size(), 2);
    for (int i = 0; i < 5; ++i)
        Pool->AddJob(Job(i, true));
    bool ended = false;
    QObject::connect(Pool, &TSlotPool::finished, [&ended] { ended = true; });
    Pool->Start();
    // Both remote tools are under way.
    ASSERT_TRUE(waitFor([&] { return processesMentioning(Out, "ffmpeg").size() >= 3; }, 120000));
    Sshd.kill();
    ASSERT_TRUE(waitFor([&] { return ended; }, 600000));
    ASSERT_EQ(Pool->Ended().size(), 5);
    for (const TToolJob &job : Pool->Ended())
        EXPECT_TRUE(job.Done()) << job.Caption.toStdString() << " "
                                << job.Steps.first().Failure.toStdString();
    EXPECT_EQ(Log.filter("lost (connection closed); left out for the rest of the run.").size(), 1)
        << Log.join("\n").toStdString();
    EXPECT_EQ(Log.filter("goes back to the queue.").size(), 2) << Log.join("\n").toStdString();
    EXPECT_TRUE(Remote->IsLeftOut(Remote->Slots().first()));
    EXPECT_TRUE(waitFor([&] { return processesMentioning(Out).isEmpty(); }, 30000));
}

TEST_F(RemoteRun, StopLeavesNoToolOnEitherSide) {
    Prepare({Sshd.hostLine(2)}, 1);
    ASSERT_EQ(Remote->Slots().size(), 2);
    for (int i = 0; i < 6; ++i)
        Pool->AddJob(Job(i, true));
    bool ended = false;
    QObject::connect(Pool, &TSlotPool::finished, [&ended] { ended = true; });
    Pool->Start();
    // Three tools: one local, two under sshd.
    ASSERT_TRUE(waitFor([&] { return processesMentioning(Out, "ffmpeg").size() >= 3; }, 120000));
    Pool->Stop();
    ASSERT_TRUE(waitFor([&] { return ended; }, 60000));
    EXPECT_TRUE(Pool->WasStopped());
    EXPECT_TRUE(waitFor([&] { return processesMentioning(Out).isEmpty(); }, 30000))
        << processesMentioning(Out).size() << " left";
    EXPECT_LT(Pool->Ended().size(), 6);
}

} // namespace
