// The players on a real X display (run under Xvfb when there is none): MPlayer's
// picture appears inside the program's windows and nowhere else, the time text
// follows playback, pause holds it, a click on the position bar seeks, full screen
// works, and closing ends MPlayer. Each test saves PNGs of its windows in the build
// folder's "player-shots".
#include "playerfixture.h"

#include "player/clickbar.h"
#include "player/player.h"
#include "player/previewform.h"
#include "player/rangeeditorform.h"
#include "player/smallplayer.h"
#include "player/videopanel.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
QString shotsDir() {
    const QString dir = QStringLiteral(VANTRI_TEST_MEDIA_DIR "/../player-shots");
    QDir().mkpath(dir);
    return QDir(dir).absolutePath();
}

bool isRed(QRgb p) {
    return qRed(p) > 150 && qGreen(p) < 90 && qBlue(p) < 90;
}

// Share of the image's pixels that carry the clip's red.
double redShare(const QImage &image) {
    if (image.isNull() || image.width() == 0)
        return 0;
    qint64 red = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            red += isRed(image.pixel(x, y));
    return double(red) / (qint64(image.width()) * image.height());
}

qint64 redCount(const QImage &image) {
    return qint64(redShare(image) * image.width() * image.height() + 0.5);
}

// The X server's pixels of a native window (what MPlayer drew included).
QImage grabNative(QWidget *w) {
    return QGuiApplication::primaryScreen()->grabWindow(w->winId()).toImage();
}

// The whole screen as /usr/bin/import sees it.
QImage grabRoot(const QString &name) {
    const QString path = shotsDir() + QLatin1Char('/') + name;
    QProcess::execute(QStringLiteral("/usr/bin/import"),
                      {QStringLiteral("-window"), QStringLiteral("root"), path});
    return QImage(path);
}

void saveShot(QWidget *window, const QString &name) {
    grabNative(window).save(shotsDir() + QLatin1Char('/') + name);
}

class PlayerOnX : public PlayerWindowTest {
protected:
    void SetUp() override {
        PlayerWindowTest::SetUp();
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X display (run through xvfb-run-test.sh)";
    }
    // Waits until the native window shows mostly red.
    bool waitForRed(QWidget *video, double share = 0.6) {
        return testutil::waitFor([&] { return redShare(grabNative(video)) > share; }, 60000);
    }
};

TEST_F(PlayerOnX, PreviewShowsTheClipAndFollowsPlayback) {
    TPreviewForm form(context);
    ASSERT_TRUE(form.Preview1Click(0));
    QWidget *video = form.DisplayPanel->VideoWindow();
    ASSERT_NE(video, nullptr);
    EXPECT_TRUE(form.Player->GetCommandLine().contains(" -wid " + QString::number(video->winId())));
    ASSERT_TRUE(waitForRed(video)) << form.Player->MplayerConsoleOutput().join('\n').toStdString();
    saveShot(&form, "preview.png");

    // The picture is inside the window and nowhere else on the screen.
    const QImage root = grabRoot("preview-root.png");
    ASSERT_FALSE(root.isNull());
    const qint64 area = qint64(video->width()) * video->height();
    EXPECT_GT(redCount(root), area / 2);
    EXPECT_LE(redCount(root), area + area / 20);

    // Time text advances; pause holds it.
    ASSERT_TRUE(testutil::waitFor([&] { return form.Player->MplayerProgress() >= 1; }, 60000));
    const QString before = form.PositionEdit->text();
    ASSERT_TRUE(testutil::waitFor([&] { return form.PositionEdit->text() != before; }, 30000));
    QTest::mouseClick(form.PauseBtn, Qt::LeftButton);
    QTest::qWait(1200);
    const QString held = form.PositionEdit->text();
    QTest::qWait(2000);
    EXPECT_EQ(form.PositionEdit->text(), held);
    EXPECT_TRUE(redShare(grabNative(video)) > 0.6); // the paused picture stays

    // A click at three quarters of the position bar seeks to 6 s (keyframes); the
    // player stays paused.
    QTest::mouseClick(form.PositionBar, Qt::LeftButton, {},
                      QPoint(form.PositionBar->width() * 3 / 4, 5));
    EXPECT_EQ(form.PositionBar->value(), 6);
    ASSERT_TRUE(testutil::waitFor([&] { return form.Player->MplayerProgress() >= 5; }, 30000));
    EXPECT_LE(form.Player->MplayerProgress(), 8);
    EXPECT_EQ(form.Player->MplayerStatus(), psPaused);

    // Full screen and back, playing (a paused picture is redrawn by the next frame).
    QTest::mouseClick(form.PauseBtn, Qt::LeftButton);
    EXPECT_EQ(form.Player->MplayerStatus(), psPlaying);
    QTest::mouseClick(form.PositionBar, Qt::LeftButton, {}, QPoint(0, 5)); // from the start
    EXPECT_EQ(form.PositionBar->value(), 0);
    QTest::keyClick(&form, Qt::Key_F);
    EXPECT_TRUE(form.IsFullScreen());
    ASSERT_TRUE(testutil::waitFor([&] { return video->width() > 700; }, 10000));
    EXPECT_TRUE(waitForRed(video));
    saveShot(&form, "preview-fullscreen.png");
    QTest::keyClick(&form, Qt::Key_F);
    EXPECT_FALSE(form.IsFullScreen());

    const qint64 pid = form.Player->ProcessId();
    form.close();
    EXPECT_TRUE(testutil::waitFor([&] { return !alive(pid); }, 5000));
}

TEST_F(PlayerOnX, SmallPlayerAndTrimShowTheClip) {
    main.resize(420, 420);
    auto *layout = new QVBoxLayout(&main);
    auto *panel = new TSmallPlayer(context, &main);
    layout->addWidget(panel);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    QTest::mouseClick(panel->PlayBtn, Qt::LeftButton);
    ASSERT_TRUE(waitForRed(panel->sPanelPlayer->VideoWindow()))
        << panel->MainPlayer->MplayerConsoleOutput().join('\n').toStdString();
    saveShot(&main, "smallplayer.png");
    const qint64 smallPid = panel->MainPlayer->ProcessId();
    QTest::mouseClick(panel->CutBtn, Qt::LeftButton);
    EXPECT_TRUE(testutil::waitFor([&] { return !alive(smallPid); }, 5000));

    TRangeEditorForm trim(context);
    ASSERT_TRUE(trim.EditRangeBtnClick());
    const bool trimRed = waitForRed(trim.DisplayPanel->VideoWindow());
    saveShot(&trim, "trim.png");
    grabRoot("trim-root.png");
    ASSERT_TRUE(trimRed) << trim.Player->GetCommandLine().toStdString() << "\n"
                         << trim.Player->MplayerConsoleOutput().join('\n').toStdString();
    ASSERT_TRUE(testutil::waitFor([&] { return trim.Player->MplayerProgress() >= 1; }, 60000));
    QTest::mouseClick(trim.StartForwardBtn, Qt::LeftButton);
    QTest::mouseClick(trim.EndBackBtn, Qt::LeftButton);
    EXPECT_EQ(trim.StartValue, 1);
    EXPECT_EQ(trim.EndValue, 7);
    QTest::qWait(600); // the position timer's next tick
    saveShot(&trim, "trim.png");
    const qint64 pid = trim.Player->ProcessId();
    services.ui.answers = {TAnswer::No};
    trim.close();
    EXPECT_EQ(services.ui.questions.size(), 1);
    EXPECT_TRUE(testutil::waitFor([&] { return !alive(pid); }, 5000));
}
// The item's choices reach the picture: a rotation turns the clip's left half (red)
// to the top, and a subtitle file is burnt in as white text.
TEST_F(PlayerOnX, PreviewAppliesRotationAndSubtitles) {
    const QString halves = testutil::makeMedia(
        QStringLiteral("player_halves.mp4"),
        {"-f", "lavfi", "-i",
         "color=c=red:s=320x240:r=25:d=8,drawbox=x=160:y=0:w=160:h=240:color=blue:t=fill", "-c:v",
         "libx264", "-preset", "ultrafast", "-g", "25", "-pix_fmt", "yuv420p"});
    TFileInfoItem &item = list->item(0);
    item.FilePath = halves;
    item.AudioIndex = -1;
    const QString srt = dir.filePath("halves.srt");
    {
        QFile f(srt);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("1\n00:00:00,000 --> 00:00:08,000\nHELLO WORLD\n");
    }
    item.SelectedSubtitleType = TSubtitleType::subfile;
    item.SubtitleFiles = {srt};
    item.SubtitleIndex = 0;
    options.Encoder = 0; // MEncoder burns subtitles in
    options.BurnSubtitles = true;
    options.SubFontPath = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    options.SubCodePageIndex = 24;
    options.RotateIndex = 2; // 90 degrees clockwise

    TPreviewForm form(context);
    ASSERT_TRUE(form.Preview1Click(0));
    QWidget *video = form.DisplayPanel->VideoWindow();
    const auto rotated = [&] {
        const QImage image = grabNative(video);
        const int h = image.height();
        return redShare(image.copy(0, 0, image.width(), h / 3)) > 0.6 &&
               redShare(image.copy(0, h * 2 / 3, image.width(), h / 3)) < 0.2;
    };
    ASSERT_TRUE(testutil::waitFor(rotated, 60000))
        << form.Player->MplayerConsoleOutput().join('\n').toStdString();
    // The subtitle: white letters in the lower part of the picture.
    const auto white = [&] {
        const QImage image = grabNative(video);
        qint64 count = 0;
        for (int y = image.height() / 2; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                count += qRed(p) > 200 && qGreen(p) > 200 && qBlue(p) > 200;
            }
        return count > 100;
    };
    EXPECT_TRUE(testutil::waitFor(white, 30000));
    saveShot(&form, "preview-rotated-subtitles.png");
    form.close();
}
} // namespace
