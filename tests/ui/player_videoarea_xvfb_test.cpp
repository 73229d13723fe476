// The areas that show video, on a real X display as a person sees them: an idle area
// is one plain colour (before playing, after Stop, after the end of the range, after
// its file is removed, after another window covered it), the picture keeps its shape
// in a tall and in a short area (a round circle stays round), and the small player's
// play button shows pause while playing. Shots go to the build folder's
// "player-shots".
#include "playerfixture.h"

#include "app/screenshots.h"
#include "player/clickbar.h"
#include "player/player.h"
#include "player/previewform.h"
#include "player/rangeeditorform.h"
#include "player/smallplayer.h"
#include "player/videopanel.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QStyle>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace {
QString shotsDir() {
    const QString dir = QStringLiteral(VANTRI_TEST_MEDIA_DIR "/../player-shots");
    QDir().mkpath(dir);
    return QDir(dir).absolutePath();
}

// The X server's pixels of a widget's area, taken from its top-level window (what
// MPlayer drew into a child window included). The widget itself is not made native.
QImage grabArea(QWidget *w) {
    QWidget *top = w->window();
    const QPoint at = w->mapTo(top, QPoint(0, 0));
    return QGuiApplication::primaryScreen()
        ->grabWindow(top->winId(), at.x(), at.y(), w->width(), w->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// How many pixels differ from the first one by more than a little.
qint64 offPixels(const QImage &image) {
    if (image.isNull())
        return -1;
    const QRgb first = image.pixel(0, 0);
    qint64 off = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            off += qAbs(qRed(p) - qRed(first)) > 8 || qAbs(qGreen(p) - qGreen(first)) > 8 ||
                   qAbs(qBlue(p) - qBlue(first)) > 8;
        }
    return off;
}

double redShare(const QImage &image) {
    if (image.isNull() || image.width() == 0)
        return 0;
    qint64 red = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            red += qRed(p) > 150 && qGreen(p) < 90 && qBlue(p) < 90;
        }
    return double(red) / (qint64(image.width()) * image.height());
}

// The bounding box of the light pixels (the clip's white circle).
QRect lightBox(const QImage &image) {
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) > 128) {
                left = qMin(left, x);
                right = qMax(right, x);
                top = qMin(top, y);
                bottom = qMax(bottom, y);
            }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// A clip of a white circle on black that is round at its display aspect.
struct CircleClip {
    const char *name;
    const char *file;
    QStringList args;
};

const CircleClip CircleClips[] = {
    {"square_4_3",
     "player_circle43.mp4",
     {"-f", "lavfi", "-i", "color=c=black:s=320x240:r=25:d=8", "-vf",
      "geq=lum='if(lt(hypot(X-160,Y-120),90),235,16)':cb=128:cr=128", "-c:v", "libx264", "-preset",
      "ultrafast", "-g", "25", "-pix_fmt", "yuv420p"}},
    // Stored 720x576, shown 16:9: the circle is stored as an upright ellipse.
    {"anamorphic_16_9",
     "player_circle_anamorphic.mp4",
     {"-f", "lavfi", "-i", "color=c=black:s=720x576:r=25:d=8", "-vf",
      "geq=lum='if(lt(hypot((X-360)*64/45,Y-288),200),235,16)':cb=128:cr=128,setsar=64/45", "-c:v",
      "libx264", "-preset", "ultrafast", "-g", "25", "-pix_fmt", "yuv420p"}},
    // An odd frame size in an MPEG-2 program stream, square pixels.
    {"odd_720x405_mpeg2",
     "player_circle_odd.mpg",
     {"-f", "lavfi", "-i", "color=c=black:s=720x405:r=25:d=8", "-vf",
      "geq=lum='if(lt(hypot(X-360,Y-202),150),235,16)':cb=128:cr=128,setsar=1", "-c:v",
      "mpeg2video", "-q:v", "2", "-g", "25", "-aspect", "720:405"}},
};

class VideoArea : public PlayerWindowTest {
protected:
    void SetUp() override {
        PlayerWindowTest::SetUp();
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X display (run through xvfb-run-test.sh)";
    }

    // The small player in a stand-in main window of the given size, shown at (0, 0).
    TSmallPlayer *showSmallPlayer(QSize size) {
        auto *layout = new QVBoxLayout(&main);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *panel = new TSmallPlayer(context, &main);
        layout->addWidget(panel);
        main.setGeometry(QRect(QPoint(0, 0), size));
        main.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&main));
        return panel;
    }

    bool waitForRed(TVideoPanel *area) {
        return testutil::waitFor([&] { return redShare(grabArea(area)) > 0.5; }, 60000);
    }

    // Waits until the area is one colour; false (with the count of other pixels in
    // `off`) when it does not become so.
    bool waitForPlain(TVideoPanel *area, const QString &shot, qint64 *off) {
        const bool plain = testutil::waitFor(
            [&] {
                *off = offPixels(grabArea(area));
                return *off == 0;
            },
            5000);
        grabArea(area->window()).save(shotsDir() + QLatin1Char('/') + shot);
        return plain;
    }
};

TEST_F(VideoArea, SmallPlayerGoesBackToPlainAfterStopEndRemovalAndCovering) {
    TSmallPlayer *panel = showSmallPlayer(QSize(300, 420));
    TVideoPanel *area = panel->sPanelPlayer;
    qint64 off = 0;
    EXPECT_TRUE(waitForPlain(area, "small-idle.png", &off)) << off << " pixels differ";

    // Stop.
    QTest::mouseClick(panel->PlayBtn, Qt::LeftButton);
    ASSERT_TRUE(waitForRed(area))
        << panel->MainPlayer->MplayerConsoleOutput().join('\n').toStdString();
    QTest::mouseClick(panel->PlayStopBtn, Qt::LeftButton);
    EXPECT_TRUE(waitForPlain(area, "small-after-stop.png", &off)) << off << " pixels differ";

    // The end of the range.
    list->item(0).StartPosition = 0;
    list->item(0).EndPosition = 2;
    QTest::mouseClick(panel->PlayBtn, Qt::LeftButton);
    ASSERT_TRUE(waitForRed(area));
    ASSERT_TRUE(
        testutil::waitFor([&] { return panel->MainPlayer->MplayerStatus() == psStopped; }, 60000));
    EXPECT_TRUE(waitForPlain(area, "small-after-end.png", &off)) << off << " pixels differ";

    // Removing the file being played stops it.
    list->item(0).EndPosition = 8;
    QTest::mouseClick(panel->PlayBtn, Qt::LeftButton);
    ASSERT_TRUE(waitForRed(area));
    const qint64 pid = panel->MainPlayer->ProcessId();
    list->removeRows({0});
    EXPECT_EQ(panel->MainPlayer->MplayerStatus(), psStopped);
    EXPECT_TRUE(waitForPlain(area, "small-after-removal.png", &off)) << off << " pixels differ";
    EXPECT_TRUE(testutil::waitFor([&] { return !alive(pid); }, 5000));

    // Another view in its place (a run's progress view) and back again.
    panel->hide();
    auto *cover = new QLabel(QString(40, QLatin1Char('W')).repeated(30), &main);
    cover->setWordWrap(true);
    cover->setGeometry(main.rect());
    cover->setStyleSheet(QStringLiteral("background: white; color: black; font-size: 20px;"));
    cover->show();
    QTest::qWait(300);
    cover->hide();
    panel->show();
    EXPECT_TRUE(waitForPlain(area, "small-after-cover.png", &off)) << off << " pixels differ";
}

TEST_F(VideoArea, SmallPlayerIsPlainAfterAPreviewOverItCloses) {
    TSmallPlayer *panel = showSmallPlayer(QSize(300, 420));
    TVideoPanel *area = panel->sPanelPlayer;
    TPreviewForm preview(context);
    ASSERT_TRUE(preview.Preview1Click(0));
    preview.move(0, 0); // over the small player
    ASSERT_TRUE(
        testutil::waitFor([&] { return redShare(grabArea(preview.DisplayPanel)) > 0.3; }, 60000));
    ASSERT_GT(redShare(grabArea(area)), 0.2); // the preview's picture lies over it
    preview.close();
    qint64 off = 0;
    EXPECT_TRUE(waitForPlain(area, "small-after-preview.png", &off)) << off << " pixels differ";
}

TEST_F(VideoArea, PreviewIsPlainBeforePlayingAndAfterStopAndEnd) {
    // Screenshots of the three windows before anything played (as --screenshots
    // takes them).
    {
        TPreviewForm preview(context);
        TRangeEditorForm trim(context);
        TSmallPlayer small(context);
        small.resize(260, 400);
        const std::pair<QWidget *, TVideoPanel *> windows[] = {{&preview, preview.DisplayPanel},
                                                               {&trim, trim.DisplayPanel},
                                                               {&small, small.sPanelPlayer}};
        for (const auto &[window, area] : windows) {
            const QString path = shotsDir() + QLatin1Char('/') + window->objectName() +
                                 QStringLiteral("-unplayed.png");
            ASSERT_TRUE(TScreenshots::grabWidget(window, path));
            const QImage shot(path);
            const QRect areaRect(area->mapTo(window, QPoint(0, 0)), area->size());
            EXPECT_EQ(offPixels(shot.copy(areaRect).convertToFormat(QImage::Format_RGB32)), 0)
                << path.toStdString();
        }
        preview.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
        qint64 off = 0;
        EXPECT_TRUE(waitForPlain(preview.DisplayPanel, "preview-shown-unplayed.png", &off))
            << off << " pixels differ";
    }
    list->item(0).StartPosition = 1;
    list->item(0).EndPosition = 3;
    TPreviewForm form(context);
    ASSERT_TRUE(form.Preview1Click(0));
    ASSERT_TRUE(waitForRed(form.DisplayPanel));
    ASSERT_TRUE(testutil::waitFor([&] { return !form.PositionTimer.isActive(); }, 60000));
    qint64 off = 0;
    EXPECT_TRUE(waitForPlain(form.DisplayPanel, "preview-after-end.png", &off))
        << off << " pixels differ";

    QTest::mouseClick(form.PlayBtn, Qt::LeftButton);
    ASSERT_TRUE(waitForRed(form.DisplayPanel));
    QTest::mouseClick(form.StopBtn, Qt::LeftButton);
    EXPECT_TRUE(waitForPlain(form.DisplayPanel, "preview-after-stop.png", &off))
        << off << " pixels differ";
    form.close();
}

TEST_F(VideoArea, SmallPlayButtonShowsPauseWhilePlaying) {
    TSmallPlayer *panel = showSmallPlayer(QSize(300, 420));
    const auto shows = [&](QStyle::StandardPixmap icon) {
        return panel->PlayBtn->icon().pixmap(16, 16).toImage() ==
               panel->style()->standardIcon(icon).pixmap(16, 16).toImage();
    };
    EXPECT_TRUE(shows(QStyle::SP_MediaPlay));
    QTest::mouseClick(panel->PlayBtn, Qt::LeftButton);
    EXPECT_TRUE(shows(QStyle::SP_MediaPause));
    EXPECT_EQ(panel->PlayBtn->toolTip(), "Pause");
    QTest::mouseClick(panel->PlayBtn, Qt::LeftButton); // pauses
    EXPECT_TRUE(shows(QStyle::SP_MediaPlay));
    QTest::mouseClick(panel->PlayBtn, Qt::LeftButton); // resumes
    EXPECT_TRUE(shows(QStyle::SP_MediaPause));
    QTest::mouseClick(panel->PlayStopBtn, Qt::LeftButton);
    EXPECT_TRUE(shows(QStyle::SP_MediaPlay));
    EXPECT_EQ(panel->PlayBtn->toolTip(), "Play");
}

// A round circle stays round in a tall small player and in a short, wide Preview.
class CircleShape : public VideoArea, public ::testing::WithParamInterface<CircleClip> {
protected:
    void useClip() {
        const CircleClip &c = GetParam();
        TFileInfoItem &item = list->item(0);
        item.FilePath = testutil::makeMedia(QString::fromLatin1(c.file), c.args);
        item.AudioIndex = -1;
    }

    // Waits for the circle and checks its shape; `name` names the shot.
    void expectRound(TVideoPanel *area, const QString &name) {
        QRect box;
        const bool round = testutil::waitFor(
            [&] {
                box = lightBox(grabArea(area));
                return box.width() > 40 && box.height() > 40 &&
                       qAbs(double(box.width()) / box.height() - 1.0) <= 0.03;
            },
            60000);
        grabArea(area->window()).save(shotsDir() + QLatin1Char('/') + name);
        EXPECT_TRUE(round) << name.toStdString() << ": circle " << box.width() << "x"
                           << box.height() << " in an area of " << area->width() << "x"
                           << area->height();
        // The bars beside the picture stay plain.
        const QRect picture = area->PictureRect();
        const QImage image = grabArea(area);
        if (picture.left() > 2) {
            EXPECT_EQ(offPixels(image.copy(0, 0, picture.left() - 1, image.height())), 0);
        }
        if (picture.top() > 2) {
            EXPECT_EQ(offPixels(image.copy(0, 0, image.width(), picture.top() - 1)), 0);
        }
    }
};

TEST_P(CircleShape, StaysRoundInATallSmallPlayer) {
    useClip();
    TSmallPlayer *panel = showSmallPlayer(QSize(240, 640));
    ASSERT_GT(panel->sPanelPlayer->height(), panel->sPanelPlayer->width());
    QTest::mouseClick(panel->PlayBtn, Qt::LeftButton);
    expectRound(panel->sPanelPlayer, QStringLiteral("circle-small-%1.png").arg(GetParam().name));
    panel->PlayStopBtnClick();
}

TEST_P(CircleShape, StaysRoundInAShortPreview) {
    useClip();
    TPreviewForm form(context);
    ASSERT_TRUE(form.Preview1Click(0));
    form.resize(1100, 330);
    ASSERT_TRUE(testutil::waitFor(
        [&] { return form.DisplayPanel->width() > 3 * form.DisplayPanel->height(); }, 10000));
    expectRound(form.DisplayPanel, QStringLiteral("circle-preview-%1.png").arg(GetParam().name));
    form.close();
}

INSTANTIATE_TEST_SUITE_P(Clips, CircleShape, ::testing::ValuesIn(CircleClips),
                         [](const ::testing::TestParamInfo<CircleClip> &info) {
                             return std::string(info.param.name);
                         });
} // namespace
