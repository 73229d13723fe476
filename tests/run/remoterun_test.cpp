// The conversion run with remote hosts: a private sshd on 127.0.0.1 serves as the host.
#include "runfixture.h"

#include "app/services.h"
#include "logs/logs.h"
#include "privatesshd.h"

#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace testutil;

namespace {

QString LogText(int from) {
    return Services::logs().MainLog.mid(from).join('\n');
}

class RemoteConversionRun : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Sshd.ok())
            GTEST_SKIP() << Sshd.skipReason().toStdString();
    }
    void AddClips(int count, const QString &clip) {
        for (int i = 0; i < count; ++i) {
            const QString copy = F.host->Dir.filePath(QString("clip %1.mkv").arg(i));
            QFile::copy(clip, copy);
            F.host->Items << copy;
        }
    }
    PrivateSshd Sshd;
    RunFixture F;
};

// One process here and two jobs at a time on the host: the run uses three slots, the
// remote ones log in once per tool run, and every output is right.
TEST_F(RemoteConversionRun, EightClipsOnOneLocalAndTwoRemoteSlots) {
    AddClips(8, clipSmall());
    F.host->Processes = 1;
    F.host->Hosts = "# loopback\n" + Sshd.hostLine(2) + "\n";
    const int from = Services::logs().MainLog.size();
    QSignalSpy completed(F.run.get(), &TConversionRun::completed);
    ASSERT_TRUE(F.run->Start());
    ASSERT_TRUE(waitFor([&] { return completed.count() == 1; }, 600000))
        << LogText(from).toStdString();
    EXPECT_TRUE(completed.first().first().toBool()) << LogText(from).toStdString();
    EXPECT_EQ(F.run->SlotsUsed(), 3);
    EXPECT_EQ(F.run->FailedCount(), 0);
    const QString log = LogText(from);
    EXPECT_TRUE(log.contains(": 2 slots; ffmpeg: ffmpeg version")) << log.toStdString();
    EXPECT_TRUE(log.contains("Starting process 2 with")) << log.toStdString();
    for (int i = 0; i < 8; ++i) {
        const Probe p = probe(F.host->OutputOf(i));
        EXPECT_EQ(p.videoStreams, 1) << i;
        EXPECT_EQ(p.audioStreams, 1) << i;
    }
    EXPECT_GE(Sshd.log().count("Accepted publickey"), 2);
}

// The host goes down mid-run: its jobs go to this computer's slot once, the host is
// left out, the run completes with every output and nothing is left running.
TEST_F(RemoteConversionRun, LostHostJobsAreRequeuedAndTheRunCompletes) {
    AddClips(4, clipVideoAudio());
    F.host->InputOptions = {"-re"};
    F.host->Processes = 1;
    F.host->Hosts = Sshd.hostLine(2);
    const int from = Services::logs().MainLog.size();
    QSignalSpy completed(F.run.get(), &TConversionRun::completed);
    ASSERT_TRUE(F.run->Start());
    ASSERT_TRUE(
        waitFor([&] { return processesMentioning(F.host->OutDir, "ffmpeg").size() >= 3; }, 120000))
        << LogText(from).toStdString();
    Sshd.kill();
    ASSERT_TRUE(waitFor([&] { return completed.count() == 1; }, 600000))
        << LogText(from).toStdString();
    const QString log = LogText(from);
    EXPECT_TRUE(completed.first().first().toBool()) << log.toStdString();
    EXPECT_EQ(F.run->FailedCount(), 0) << log.toStdString();
    EXPECT_EQ(log.count("left out for the rest of the run."), 1) << log.toStdString();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(probe(F.host->OutputOf(i)).videoStreams, 1) << i;
    EXPECT_TRUE(
        waitFor([&] { return processesMentioning(F.host->OutDir, "ffmpeg").isEmpty(); }, 30000));
}

} // namespace
