// One window per user: the local-socket hand-over between starts, and the built
// program handing the files it was started with to a window already open.
#include "app/branding.h"
#include "app/singleinstance.h"
#include "mainform.h"
#include "media/medialist.h"
#include "singlewindow.h"
#include "testapp.h"
#include "testutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using testutil::ScopedServices;
using testutil::ScopedUserFolders;
using Outcome = TSingleInstance::Outcome;

namespace {

// Hands arguments to name and waits for the outcome.
Outcome handOver(const QString &name, const QStringList &arguments, int timeoutMs = 15000) {
    TSingleInstance sender(name);
    sender.setAnswerTimeoutMs(timeoutMs);
    QSignalSpy ended(&sender, &TSingleInstance::handOverEnded);
    sender.HandOver(arguments);
    EXPECT_TRUE(ended.wait(timeoutMs + 15000));
    EXPECT_EQ(ended.count(), 1);
    return ended.isEmpty() ? Outcome::NoAnswer : ended.first().first().value<Outcome>();
}

} // namespace

TEST(SingleInstanceTest, ArgumentsReachTheListeningWindowWhole) {
    ScopedUserFolders folders;
    const QString name = TSingleInstance::ServerName(folders.root() + "/data/Vantri/");
    EXPECT_TRUE(name.endsWith(".socket"));
    // Another data folder (another user, another home) is another window.
    EXPECT_NE(name, TSingleInstance::ServerName(folders.root() + "/other/Vantri/"));

    TSingleInstance window(name);
    ASSERT_TRUE(window.Listen());
    QSignalSpy received(&window, &TSingleInstance::argumentsReceived);
    const QStringList args = {
        "vantri",  "/media/Clip with  spaces.mp4",  "/media/Ünïcödé – 音.mkv", "",
        "runasap", QString(70000, QLatin1Char('x'))};
    EXPECT_EQ(handOver(name, args), Outcome::HandedOver);
    ASSERT_TRUE(received.count() == 1 || received.wait(10000));
    EXPECT_EQ(received.first().first().toStringList(), args);

    // A second window of the same user cannot listen while the first one does.
    TSingleInstance second(name);
    EXPECT_FALSE(second.Listen());
    // Closing stops the taking: a later start finds no window.
    window.StopListening();
    EXPECT_FALSE(QFileInfo::exists(name));
    EXPECT_EQ(handOver(name, {"vantri", "a.mp4"}), Outcome::NoWindow);
}

TEST(SingleInstanceTest, StaleSocketMutedWindowAndGarbage) {
    ScopedUserFolders folders;
    const QString name = TSingleInstance::ServerName(folders.root() + "/data/Vantri/");
    // Nothing there.
    EXPECT_EQ(handOver(name, {"vantri"}), Outcome::NoWindow);

    // A socket file left by a window that was killed: nobody answers on it, the
    // next window takes it over.
    {
        QLocalServer dead;
        ASSERT_TRUE(dead.listen(name));
        // Closing the listening descriptor without removing the file.
        const QString copy = name + ".keep";
        ASSERT_TRUE(QFile::rename(name, copy));
        dead.close();
        ASSERT_TRUE(QFile::rename(copy, name));
    }
    ASSERT_TRUE(QFileInfo::exists(name));
    EXPECT_EQ(handOver(name, {"vantri"}), Outcome::NoWindow);
    TSingleInstance window(name);
    ASSERT_TRUE(window.Listen());
    QSignalSpy received(&window, &TSingleInstance::argumentsReceived);

    // A client that sends a length beyond any command line is dropped; the window
    // goes on taking the next start's arguments.
    QLocalSocket garbage;
    garbage.connectToServer(name);
    ASSERT_TRUE(garbage.waitForConnected(5000));
    garbage.write(QByteArray("\xff\xff\xff\xff junk", 9));
    EXPECT_TRUE(testutil::waitFor([&] { return garbage.state() == QLocalSocket::UnconnectedState; },
                                  10000));
    EXPECT_EQ(handOver(name, {"vantri", "/x.mp4"}), Outcome::HandedOver);
    ASSERT_TRUE(received.count() == 1 || received.wait(10000));
    EXPECT_EQ(received.count(), 1);
    window.StopListening();

    // A window that takes the connection but never answers: the start gives up.
    QLocalServer muted;
    ASSERT_TRUE(muted.listen(name));
    EXPECT_EQ(handOver(name, {"vantri", "/x.mp4"}, 500), Outcome::NoAnswer);
}

TEST(SingleInstanceTest, ArgumentsNamingFilesBecomeAbsolute) {
    QTemporaryDir dir;
    QFile file(dir.path() + "/clip.mp4");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString old = QDir::currentPath();
    QDir::setCurrent(dir.path());
    const QStringList absolute =
        TSingleInstance::AbsoluteArguments({"vantri", "clip.mp4", "runasap", "missing.mp4"});
    QDir::setCurrent(old);
    EXPECT_EQ(absolute, QStringList({"vantri", QFileInfo(file).absoluteFilePath(), "runasap",
                                     "missing.mp4"}));
}

// The built program started with a file while a window is open: it hands the file
// to that window and ends; the window's list gets the file. A headless start (here
// a screenshot run) does not hand over.
TEST(SingleWindowTest, SecondStartHandsItsFileToTheOpenWindow) {
    ScopedUserFolders folders;
    ScopedServices services;
    TMainForm::SetTrayDisabled(true);
    // The probe tools of the built installation.
    TToolPaths::SetInstallDirOverride(testutil::installDir());
    TBranding branding;
    branding.Name = QStringLiteral("Vantri"); // the built program's title
    branding.TabCaption = {"Video/Audio Converter", "Video Downloader", "DVD Ripper"};
    TTestApp core(branding.Name);
    QDir().mkpath(core.frame.Folders().AppData);
    TMainForm form(core.frame, core.converter, branding);
    auto *single = new TSingleWindow(branding.Name, form, core.frame);
    form.show();
    ASSERT_TRUE(testutil::waitFor([&] { return single->Instance().isListening(); }, 10000));

    const QString media = folders.root() + "/media";
    QDir().mkpath(media);
    const QString clip = media + "/opened clip.mp4";
    ASSERT_TRUE(QFile::copy(testutil::clipSmall(), clip));

    auto start = [&](const QStringList &args) {
        QProcess second;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        second.setProcessEnvironment(env);
        second.setWorkingDirectory(media); // a relative name, as a shell gives it
        second.setStandardInputFile(QProcess::nullDevice());
        second.start(testutil::installDir() + "/vantri", args);
        EXPECT_TRUE(second.waitForStarted());
        // The window's event loop runs meanwhile: it must answer.
        EXPECT_TRUE(
            testutil::waitFor([&] { return second.state() == QProcess::NotRunning; }, 120000));
        if (second.state() != QProcess::NotRunning) {
            second.kill();
            second.waitForFinished(5000);
        }
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
        return std::pair{second.exitCode(), QString::fromUtf8(second.readAllStandardError())};
    };

    const auto [code, err] = start({"opened clip.mp4"});
    EXPECT_EQ(code, 0) << err.toStdString();
    TMediaList &list = core.converter.MediaList();
    ASSERT_TRUE(testutil::waitFor([&] { return list.count() == 1; }, 60000));
    EXPECT_EQ(list.item(0).FilePath, clip);

    const QString shots = folders.root() + "/shots";
    const auto [shotCode, shotErr] = start({"--screenshots", shots, clip});
    EXPECT_EQ(shotCode, 0) << shotErr.toStdString();
    EXPECT_TRUE(QFileInfo::exists(shots + "/mainform.png"));
    QTest::qWait(500);
    EXPECT_EQ(list.count(), 1);
    form.close();
    TMainForm::SetTrayDisabled(false);
    TToolPaths::SetInstallDirOverride(QString());
}
