// The slave player with the real MPlayer, without a picture (no display here):
// playback position, pause, seek, delays, stopping, and what happens without MPlayer.
#include "player/player.h"
#include "player/playerparse.h"
#include "playerclip.h"
#include "testutil.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <gtest/gtest.h>

namespace {
bool processAlive(qint64 pid) {
    return pid > 0 && ::kill(pid_t(pid), 0) == 0;
}

class RealPlayer : public ::testing::Test {
protected:
    void SetUp() override {
        clip = playerclip::redClip();
        env.MPlayerPath = testutil::installedMPlayer();
        env.LinkFolder = dir.filePath("links");
        player = std::make_unique<TPlayer>(env);
        player->Options.FileName = clip;
        player->Options.StartTime = 0;
        player->Options.EndTime = 8;
        player->KeepMplayerOutput = true;
    }
    void TearDown() override {
        const qint64 pid = player->ProcessId();
        player.reset();
        if (pid > 0)
            EXPECT_TRUE(testutil::waitFor([pid] { return !processAlive(pid); }, 5000));
    }
    QTemporaryDir dir;
    QString clip;
    TPlayerEnvironment env;
    std::unique_ptr<TPlayer> player;
};

TEST_F(RealPlayer, PositionAdvancesPauseHoldsItAndStopEnds) {
    ASSERT_TRUE(player->StartPlaying());
    EXPECT_EQ(player->MplayerStatus(), psPlaying);
    EXPECT_FALSE(player->StartPlaying()); // nothing while it runs
    ASSERT_TRUE(testutil::waitFor([&] { return player->MplayerProgress() >= 2; }, 60000))
        << player->MplayerConsoleOutput().join('\n').toStdString();

    player->Pause();
    EXPECT_EQ(player->MplayerStatus(), psPaused);
    QTest::qWait(700); // a status line may still be on its way
    const int held = player->MplayerProgress();
    QTest::qWait(2000);
    EXPECT_EQ(player->MplayerProgress(), held);

    // A command while paused keeps MPlayer paused (a plain one would resume it).
    QSignalSpy sent(player.get(), &TPlayer::commandSent);
    ASSERT_TRUE(player->SetVolume(30));
    ASSERT_EQ(sent.count(), 1);
    EXPECT_EQ(sent.at(0).at(0).toString(), "pausing_keep volume 30 2");
    QTest::qWait(2000);
    EXPECT_EQ(player->MplayerProgress(), held);
    EXPECT_EQ(player->MplayerStatus(), psPaused);

    player->Pause(); // resumes
    EXPECT_EQ(player->MplayerStatus(), psPlaying);
    EXPECT_EQ(sent.last().at(0).toString(), " pause ");
    EXPECT_TRUE(testutil::waitFor([&] { return player->MplayerProgress() > held; }, 60000));

    QSignalSpy stopped(player.get(), &TPlayer::stopped);
    const qint64 pid = player->ProcessId();
    player->Stop();
    EXPECT_EQ(player->MplayerStatus(), psStopped);
    EXPECT_FALSE(player->SetVolume(10)); // nothing is sent to an ending player
    ASSERT_TRUE(stopped.wait(10000));
    EXPECT_FALSE(processAlive(pid));
    // The argument text closes the kept output, which holds the latest of each run
    // of status lines, not every one of them.
    const QStringList kept = player->MplayerConsoleOutput();
    EXPECT_EQ(kept.last(), player->GetCommandLine());
    int s = 0;
    for (qsizetype i = 1; i < kept.size(); ++i)
        EXPECT_FALSE(ParsePlayerLine(kept[i - 1], &s) == TPlayerLineKind::Position &&
                     ParsePlayerLine(kept[i], &s) == TPlayerLineKind::Position)
            << kept[i].toStdString();
    EXPECT_LT(kept.size(), 200);
}

TEST_F(RealPlayer, SeekLandsNearTarget) {
    ASSERT_TRUE(player->StartPlaying());
    ASSERT_TRUE(testutil::waitFor([&] { return player->MplayerProgress() >= 1; }, 60000));
    ASSERT_TRUE(player->Seek(5));
    // Keyframes every second: the position lands at 5 (or just past it).
    ASSERT_TRUE(testutil::waitFor([&] { return player->MplayerProgress() >= 4; }, 30000));
    EXPECT_LE(player->MplayerProgress(), 7);
    EXPECT_TRUE(player->SeekBack(10));
    EXPECT_TRUE(testutil::waitFor([&] { return player->MplayerProgress() <= 1; }, 30000));
}

// Commands without answers go out one line each and never wait; MPlayer keeps
// playing afterwards.
TEST_F(RealPlayer, SlaveCommandsAreWrittenWithoutWaiting) {
    QSignalSpy sent(player.get(), &TPlayer::commandSent);
    EXPECT_FALSE(player->AudioDelayUp()); // not running: nothing sent
    EXPECT_EQ(sent.count(), 0);
    ASSERT_TRUE(player->StartPlaying());
    ASSERT_TRUE(testutil::waitFor([&] { return player->MplayerProgress() >= 1; }, 60000));
    QElapsedTimer t;
    t.start();
    EXPECT_TRUE(player->AudioDelayUp());
    EXPECT_TRUE(player->AudioDelayDown());
    EXPECT_TRUE(player->SubtitleDelayUp());
    EXPECT_TRUE(player->SubtitleDelaYDown());
    EXPECT_TRUE(player->SetVolume(35));
    EXPECT_TRUE(player->VolumeUp());
    EXPECT_TRUE(player->VolumeDown());
    EXPECT_TRUE(player->SeekForward(1));
    EXPECT_LT(t.elapsed(), 5000);
    QStringList lines;
    for (const QList<QVariant> &args : sent)
        lines << args.at(0).toString();
    EXPECT_EQ(lines, (QStringList{" audio_delay +0.1 0", " audio_delay -0.1 0", " sub_delay +0.1 0",
                                  " sub_delay -0.1 0", " volume 35 2", "volume +1 0", "volume -1 0",
                                  " seek +1 0"}));
    const int before = player->MplayerProgress();
    EXPECT_TRUE(testutil::waitFor([&] { return player->MplayerProgress() > before; }, 30000));
    EXPECT_TRUE(player->IsRunning());
}

TEST_F(RealPlayer, RangeEndsPlaybackByItself) {
    player->Options.StartTime = 5;
    player->Options.EndTime = 7;
    QSignalSpy stopped(player.get(), &TPlayer::stopped);
    ASSERT_TRUE(player->StartPlaying());
    EXPECT_TRUE(player->GetCommandLine().contains(" -ss 5 -endpos 2 "));
    ASSERT_TRUE(stopped.wait(60000));
    EXPECT_EQ(player->MplayerStatus(), psStopped);
    EXPECT_GE(player->MplayerProgress(), 5);
    EXPECT_LE(player->MplayerProgress(), 7);
}

TEST_F(RealPlayer, PauseOnStoppedPlayerSendsNothing) {
    QSignalSpy sent(player.get(), &TPlayer::commandSent);
    player->Pause();
    EXPECT_EQ(player->MplayerStatus(), psStopped);
    EXPECT_EQ(sent.count(), 0);
}

TEST_F(RealPlayer, DestroyingThePlayerEndsMPlayer) {
    ASSERT_TRUE(player->StartPlaying());
    ASSERT_TRUE(testutil::waitFor([&] { return player->MplayerProgress() >= 1; }, 60000));
    const qint64 pid = player->ProcessId();
    ASSERT_TRUE(processAlive(pid));
    player.reset();
    EXPECT_TRUE(testutil::waitFor([pid] { return !processAlive(pid); }, 3000));
    player = std::make_unique<TPlayer>(env);
}

// Playing again right after Stop: the ending MPlayer is replaced, not kept.
TEST_F(RealPlayer, RestartRightAfterStop) {
    ASSERT_TRUE(player->StartPlaying());
    ASSERT_TRUE(testutil::waitFor([&] { return player->MplayerProgress() >= 1; }, 60000));
    const qint64 first = player->ProcessId();
    player->Stop();
    ASSERT_TRUE(player->StartPlaying());
    EXPECT_EQ(player->MplayerStatus(), psPlaying);
    ASSERT_TRUE(testutil::waitFor(
        [&] { return player->ProcessId() != first && player->ProcessId() > 0; }, 30000));
    EXPECT_TRUE(testutil::waitFor([first] { return !processAlive(first); }, 5000));
    ASSERT_TRUE(testutil::waitFor([&] { return player->MplayerProgress() >= 1; }, 60000));
}

TEST_F(RealPlayer, MissingMPlayerStartsNothing) {
    env.MPlayerPath = dir.filePath("mplayer");
    TPlayer missing(env);
    missing.Options = player->Options;
    EXPECT_FALSE(missing.StartPlaying());
    EXPECT_EQ(missing.MplayerStatus(), psStopped);
    EXPECT_FALSE(missing.Seek(1));
}

// MPlayer building its font cache: the player says so until playback is resumed or
// MPlayer ends. The real MPlayer here has its cache already, so a stand-in script
// prints what it prints meanwhile.
TEST_F(RealPlayer, FontCacheLinesSetTheStatus) {
    const QString script = dir.filePath("mplayer-fontcache");
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\n"
            "echo 'Scanning dir /usr/share/fonts'\n"
            "echo 'Scanning file /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf'\n"
            "read line\n"
            "printf 'A:   3.1 V:   3.1 A-V:  0.000 ct:  0.000\\r'\n"
            "read line\n");
    f.close();
    f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    env.MPlayerPath = script;
    TPlayer fake(env);
    fake.Options = player->Options;
    QSignalSpy status(&fake, &TPlayer::statusChanged);
    ASSERT_TRUE(fake.StartPlaying());
    ASSERT_TRUE(testutil::waitFor([&] { return fake.MplayerStatus() == psFontCache; }, 30000));
    fake.Pause(); // from the font cache state: playing
    EXPECT_EQ(fake.MplayerStatus(), psPlaying);
    ASSERT_TRUE(testutil::waitFor([&] { return fake.MplayerProgress() == 3; }, 30000));
    fake.Stop();
    EXPECT_TRUE(testutil::waitFor([&] { return fake.ProcessId() == 0; }, 10000));
    EXPECT_EQ(fake.MplayerStatus(), psStopped);
}

// A file whose name reads like an option is played as a file.
TEST_F(RealPlayer, DashNamedFilePlays) {
    const QString odd = dir.filePath("-vo null -ss 99.mp4");
    ASSERT_TRUE(QFile::copy(clip, odd));
    QDir::setCurrent(dir.path());
    player->Options.FileName = QFileInfo(odd).fileName(); // relative, as a list file may give it
    ASSERT_TRUE(player->StartPlaying());
    ASSERT_TRUE(testutil::waitFor([&] { return player->MplayerProgress() >= 1; }, 60000))
        << player->MplayerConsoleOutput().join('\n').toStdString();
    EXPECT_TRUE(player->MplayerConsoleOutput().join('\n').contains("ID_VIDEO_WIDTH=320"));
}
} // namespace
