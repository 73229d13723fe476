// The Preview window's size on a desktop with a window manager (openbox) as a person
// uses it: a 1080p picture on a smaller screen opens a window that fits the screen
// with its frame; Play does not grow it, the end of playback keeps a maximised
// window maximised, and the size and state the user gives it come back at the next
// opening (info.dat, section "Preview").
#include "playerfixture.h"

#include "player/player.h"
#include "player/previewform.h"
#include "player/videopanel.h"
#include "settings/inifile.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QToolButton>
#include <QWindow>

namespace {
class PreviewOnDesktop : public PlayerWindowTest {
protected:
    void SetUp() override {
        PlayerWindowTest::SetUp();
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X display (run through xvfb-run-test.sh)";
        ASSERT_TRUE(QFileInfo::exists("/usr/bin/openbox")) << "scripts/setup.sh installs openbox";
        ASSERT_TRUE(QFileInfo::exists("/usr/bin/xdotool")) << "scripts/setup.sh installs xdotool";
        wm.setProgram(QStringLiteral("/usr/bin/openbox"));
        wm.setArguments({QStringLiteral("--sm-disable")});
        wm.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        wm.start();
        ASSERT_TRUE(wm.waitForStarted(10000));
        // The window manager is there once it frames a window.
        QWidget probe;
        probe.resize(200, 100);
        ASSERT_TRUE(testutil::waitFor(
            [&] {
                if (!probe.isVisible())
                    probe.show();
                return framed(&probe);
            },
            30000))
            << "openbox did not frame a window";
    }
    void TearDown() override {
        if (wm.state() != QProcess::NotRunning) {
            wm.terminate();
            if (!wm.waitForFinished(5000))
                wm.kill();
        }
        PlayerWindowTest::TearDown();
    }

    // The window's rectangle with the window manager's frame, as the X server has it.
    static QRect frameOf(QWidget *w) {
        return w->windowHandle() ? w->windowHandle()->frameGeometry() : w->frameGeometry();
    }
    static bool framed(QWidget *w) {
        return w->windowHandle() && w->windowHandle()->frameMargins().top() > 0;
    }

    // Waits until the window is framed and its geometry stops changing.
    static void settle(QWidget *w) {
        EXPECT_TRUE(testutil::waitFor([&] { return framed(w); }, 30000));
        QRect last;
        testutil::waitFor(
            [&] {
                const QRect now = frameOf(w);
                const bool same = now == last;
                last = now;
                QTest::qWait(300);
                return same && now == frameOf(w);
            },
            10000);
    }

    static void xdotool(const QStringList &args) {
        EXPECT_EQ(QProcess::execute(QStringLiteral("/usr/bin/xdotool"), args), 0)
            << args.join(' ').toStdString();
    }

    void expectOnScreen(TPreviewForm &form) {
        const QRect available = form.screen()->availableGeometry();
        EXPECT_TRUE(available.contains(form.frameGeometry()))
            << "window frame " << form.frameGeometry().width() << "x"
            << form.frameGeometry().height() << "+" << form.frameGeometry().x() << "+"
            << form.frameGeometry().y() << " on " << available.width() << "x" << available.height();
        // The controls are on the screen too.
        const QRect stop(form.StopBtn->mapToGlobal(QPoint(0, 0)), form.StopBtn->size());
        EXPECT_TRUE(available.contains(stop));
        EXPECT_TRUE(form.StopBtn->isVisible());
    }

    bool waitForPicture(TPreviewForm &form) {
        return testutil::waitFor([&] { return form.DisplayPanel->PictureShown(); }, 60000);
    }

    QProcess wm;
};

TEST_F(PreviewOnDesktop, A1080pPictureFitsTheScreenAndMaximisedStaysSo) {
    options.SizeIndex = 1; // a size from the profile
    options.Width = QStringLiteral("1920");
    options.Height = QStringLiteral("1080");
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_LT(available.width(), 1920) << "the test needs a screen smaller than the picture";

    TPreviewForm form(context);
    ASSERT_TRUE(form.Preview1Click(0));
    settle(&form);
    expectOnScreen(form);
    // The picture's shape decides the window's: wide, not the default.
    EXPECT_GT(form.width(), 1000);
    ASSERT_TRUE(waitForPicture(form))
        << form.Player->MplayerConsoleOutput().join('\n').toStdString();

    // Play again: the window keeps its size.
    const QSize opened = form.size();
    QTest::mouseClick(form.StopBtn, Qt::LeftButton);
    QTest::mouseClick(form.PlayBtn, Qt::LeftButton);
    ASSERT_TRUE(waitForPicture(form));
    QTest::qWait(1000);
    EXPECT_EQ(form.size(), opened);

    // Maximised by a double click on the title bar, it stays so when playback ends.
    const QRect frame = frameOf(&form);
    const int titleY = frame.top() + (form.geometry().top() - frame.top()) / 2;
    xdotool({"mousemove", QString::number(frame.center().x()), QString::number(titleY), "click",
             "--repeat", "2", "--delay", "100", "1"});
    ASSERT_TRUE(testutil::waitFor([&] { return form.isMaximized(); }, 10000));
    settle(&form);
    const QSize maximized = form.size();
    list->item(0).StartPosition = 0;
    list->item(0).EndPosition = 2;
    QTest::mouseClick(form.StopBtn, Qt::LeftButton);
    QTest::mouseClick(form.PlayBtn, Qt::LeftButton);
    ASSERT_TRUE(
        testutil::waitFor([&] { return form.Player->MplayerStatus() == psPlaying; }, 10000));
    ASSERT_TRUE(testutil::waitFor([&] { return !form.PositionTimer.isActive(); }, 60000));
    QTest::qWait(500);
    EXPECT_TRUE(form.isMaximized());
    EXPECT_EQ(form.size(), maximized);
    form.close();

    // The state comes back at the next start; the volume key is as before.
    const TIniFile ini(context.InfoDatPath);
    EXPECT_TRUE(ini.ReadBool("Preview", "Maximized", false));
    EXPECT_TRUE(ini.ValueExists("Options", "Player"));
    TPreviewForm next(context);
    ASSERT_TRUE(next.Preview1Click(0));
    EXPECT_TRUE(testutil::waitFor([&] { return next.isMaximized(); }, 10000));
    settle(&next);
    expectOnScreen(next);
    next.close();
}

TEST_F(PreviewOnDesktop, TheUsersSizeIsKept) {
    TPreviewForm form(context);
    ASSERT_TRUE(form.Preview1Click(0));
    settle(&form);
    expectOnScreen(form);
    // Resized from outside, as the user does with the frame.
    xdotool({"windowsize", QString::number(form.winId()), "900", "560"});
    ASSERT_TRUE(testutil::waitFor([&] { return form.size() == QSize(900, 560); }, 10000))
        << form.width() << "x" << form.height();
    QTest::mouseClick(form.StopBtn, Qt::LeftButton);
    QTest::mouseClick(form.PlayBtn, Qt::LeftButton);
    ASSERT_TRUE(waitForPicture(form));
    QTest::qWait(1000);
    EXPECT_EQ(form.size(), QSize(900, 560));
    form.close();
    const TIniFile ini(context.InfoDatPath);
    EXPECT_EQ(ini.ReadInteger("Preview", "Width", 0), 900);
    EXPECT_EQ(ini.ReadInteger("Preview", "Height", 0), 560);
    EXPECT_FALSE(ini.ReadBool("Preview", "Maximized", true));

    // Another opening, even of a picture of another size, gets the user's size.
    options.SizeIndex = 1;
    options.Width = QStringLiteral("1920");
    options.Height = QStringLiteral("1080");
    TPreviewForm next(context);
    ASSERT_TRUE(next.Preview1Click(0));
    settle(&next);
    EXPECT_EQ(next.size(), QSize(900, 560));
    expectOnScreen(next);
    next.close();
}
} // namespace
