// The Tools menu and the start-up version check as the program wires them.
#include "app/branding.h"
#include "app/toolpaths.h"
#include "mainform.h"
#include "settings/settings.h"
#include "testapp.h"
#include "testutil.h"
#include "tools/toolwindows.h"
#include "tools/updatedownloaderform.h"
#include "tools/videotogifform.h"
#include "update/startupupdatecheck.h"

#include <QAction>
#include <QApplication>
#include <QHostAddress>
#include <QMenu>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

using namespace testutil;

namespace {

// Serves the version file "2" to every request and counts the requests.
class VersionTwoServer : public QObject {
public:
    int requests = 0;
    VersionTwoServer() {
        // Port 0 lets the system pick a free port, so parallel runs do not collide; Home() reads
        // the number back afterwards.
        server.listen(QHostAddress::LocalHost, 0);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal can stand for several waiting sockets, hence the loop until
            // none is left.
            while (QTcpSocket *s = server.nextPendingConnection())
                connect(s, &QTcpSocket::readyRead, this, [this, s] {
                    s->readAll();
                    // Counted per readyRead, which suits a short request that arrives in one
                    // piece.
                    ++requests;
                    s->write("HTTP/1.1 200 OK\r\nContent-Length: 1\r\nConnection: close\r\n\r\n2");
                    // Unlike abort(), this sends the bytes still queued before closing, so the
                    // reply arrives whole.
                    s->disconnectFromHost();
                });
        });
    }
    QString Home() const { return QStringLiteral("http://127.0.0.1:%1/").arg(server.serverPort()); }

private:
    QTcpServer server;
};

class ToolsWiringTest : public ::testing::Test {
protected:
    // The tray switch, the install folder and the update setting are process-wide. They are set or
    // saved here before the core and any window exist, and TearDown puts them back so that later
    // tests are not affected.
    void SetUp() override {
        TMainForm::SetTrayDisabled(true);
        savedUpdate = TSettings::Instance().Update;
        TToolPaths::SetInstallDirOverride(installDir()); // the built tools
        core = std::make_unique<TTestApp>(QStringLiteral("Vantri"));
        branding.Name = QStringLiteral("Vantri");
        branding.HelpHomePageLink = server.Home();
        branding.HelpCheckForUpdatesLink = QStringLiteral("https://vantri.example.org/download/");
    }
    // Runs while the fixture's members are still alive; the core is destroyed after this.
    void TearDown() override {
        TSettings::Instance().Update = savedUpdate;
        TToolPaths::SetInstallDirOverride(QString());
        TMainForm::SetTrayDisabled(false);
    }

    // Members are built from top to bottom and destroyed in reverse, so the redirected user
    // folders and the services are in place before the core and outlast it.
    ScopedUserFolders folders;
    ScopedServices services;
    VersionTwoServer server;
    TBranding branding;
    std::unique_ptr<TTestApp> core;
    bool savedUpdate = true;
};

} // namespace

TEST_F(ToolsWiringTest, TheToolsMenuOpensTheWindows) {
    TMainForm form(core->frame, core->converter, branding);
    // Declared after the form, so the tool windows are released before the form they were
    // installed into.
    const auto tools = TToolWindows::Install(form, branding);
    EXPECT_TRUE(form.VideoToGifAction->isEnabled());
    EXPECT_TRUE(form.WatermarkAction->isEnabled());
    EXPECT_TRUE(form.DubAction->isEnabled());
    // Looked up by object name among the form's children, so both the name and the parent are part
    // of what Install has to get right.
    QAction *update = form.findChild<QAction *>("UpdateDownloaderAction");
    ASSERT_NE(update, nullptr);
    EXPECT_TRUE(form.ToolsMenu->actions().contains(update));
    EXPECT_EQ(update->text(), "Update video downloader");

    form.VideoToGifAction->trigger();
    EXPECT_TRUE(tools->VideoToGif->isVisible());
    EXPECT_EQ(tools->VideoToGif->windowModality(), Qt::ApplicationModal);
    // Closed before going on, since an application-modal window would block input to the others.
    tools->VideoToGif->close();

    // The downloader update works whatever the update setting says.
    TSettings::Instance().Update = false;
    QSignalSpy finished(&tools->UpdateDownloader->Update(), &TDownloaderUpdate::finished);
    update->trigger();
    EXPECT_TRUE(tools->UpdateDownloader->isVisible());
    // Whether the update succeeded is left open here; the point is that it ran although the
    // setting is off.
    ASSERT_TRUE(finished.wait(120000));
    EXPECT_EQ(server.requests, 0); // it does not touch the version file
}

TEST_F(ToolsWiringTest, TheVersionCheckRunsOnceAtFirstShowingWhenOn) {
    TSettings::Instance().Update = true;
    TMainForm form(core->frame, core->converter, branding);
    const auto tools = TToolWindows::Install(form, branding);
    QSignalSpy done(tools->UpdateCheck, &TStartupUpdateCheck::done);
    // The signal is sent twice to stand for the choices being loaded again later. The second must
    // not start another check, which the count of one request below confirms.
    emit core->frame.loadMainChoicesRequested();
    emit core->frame.loadMainChoicesRequested();
    ASSERT_TRUE(done.wait(20000));
    EXPECT_TRUE(done.value(0).value(0).toBool());
    // Gives a stray second request the chance to reach the server before the requests are counted.
    QApplication::processEvents();
    EXPECT_EQ(server.requests, 1);
    ASSERT_EQ(services.ui.questions.size(), 1);
    EXPECT_EQ(services.ui.questions[0].caption, "New Version");
    // No answer was queued, so this relies on the test UI answering yes by default. The page
    // opened is the branding's download link, not the home page that served the version file.
    EXPECT_EQ(services.desktop.opened, QStringList{"https://vantri.example.org/download/"});
}

TEST_F(ToolsWiringTest, NoRequestWhenTheCheckIsOff) {
    TSettings::Instance().Update = false;
    TMainForm form(core->frame, core->converter, branding);
    const auto tools = TToolWindows::Install(form, branding);
    QSignalSpy done(tools->UpdateCheck, &TStartupUpdateCheck::done);
    emit core->frame.loadMainChoicesRequested();
    // A false result is the pass here: the wait runs its full second to leave time for a check
    // that should not start.
    EXPECT_FALSE(done.wait(1000));
    EXPECT_EQ(server.requests, 0);
    EXPECT_TRUE(services.ui.questions.isEmpty());
}
