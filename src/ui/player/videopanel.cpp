/*
 * Gives a player a native child window to draw into and keeps that window hidden, sized and
 * centred to suit the playback. DisplayHandle comes first and hands out the window id; the
 * player's size report then leads through ShowPicture to PlaceVideoWindow, and a stop leads to
 * Clear. FPictureSize is the shared state: while it is invalid the picture's place is the whole
 * area. Where the platform is not X, a label takes the window's part and the handle is 0.
 */
#include "videopanel.h"

#include "player/player.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace {
// A native window Qt never paints into: MPlayer owns its contents. It is shown only
// while MPlayer draws into it, because nobody repaints it otherwise.
class TForeignDrawnWindow : public QWidget {
public:
    explicit TForeignDrawnWindow(QWidget *parent) : QWidget(parent) {
        // The widget needs its own native window for its id to be handed out, while its ancestors
        // stay without one. Painting on screen together with a null paint engine keeps Qt's
        // drawing out, and the two background attributes stop Qt from erasing the picture.
        setAttribute(Qt::WA_NativeWindow);
        setAttribute(Qt::WA_DontCreateNativeAncestors);
        setAttribute(Qt::WA_PaintOnScreen);
        setAttribute(Qt::WA_NoSystemBackground);
        setAttribute(Qt::WA_OpaquePaintEvent);
        setMouseTracking(true);
    }
    QPaintEngine *paintEngine() const override { return nullptr; }

protected:
    void paintEvent(QPaintEvent *) override {}
};

const QColor IdleColor = Qt::black;
} // namespace

bool TVideoPanel::CanShowVideo() {
    // The player is given an X window id, so the platform must be exactly "xcb"; "wayland" or
    // "offscreen" gives false.
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

TVideoPanel::TVideoPanel(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("DisplayPanel"));
    setMinimumSize(160, 90);
    // Without tracking, move events would arrive only while a button is held, and mouseMoved would
    // miss plain movement.
    setMouseTracking(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, IdleColor);
    setPalette(colours);
    setAutoFillBackground(true);
    if (CanShowVideo()) {
        QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
        FVideoWindow = new TForeignDrawnWindow(this);
        FVideoWindow->setObjectName(QStringLiteral("VideoWindow"));
        FVideoWindow->installEventFilter(this);
        FVideoWindow->hide();
    } else {
        FMessage = new QLabel(tr("Video cannot be shown here: there is no X display."), this);
        FMessage->setObjectName(QStringLiteral("NoVideoLabel"));
        FMessage->setAlignment(Qt::AlignCenter);
        FMessage->setWordWrap(true);
        FMessage->setStyleSheet(QStringLiteral("color: #c0c0c0; background: transparent;"));
        FMessage->hide();
    }
}

// Each call adds connections and removes none, so it is meant to be called once for a panel.
void TVideoPanel::Follow(TPlayer *player) {
    FPlayer = player;
    FRedrawTimer.setSingleShot(true);
    FRedrawTimer.setInterval(300);
    connect(&FRedrawTimer, &QTimer::timeout, this, [this] {
        // The QPointer turns null if the player is deleted while the timer is running.
        if (FPlayer && PictureShown())
            FPlayer->RedrawSubtitles();
    });
    connect(player, &TPlayer::videoSizeChanged, this, [this, player](QSize size) {
        // A size reported after the stop is ignored, since it would bring the window back over the
        // cleared area.
        if (player->MplayerStatus() != psStopped)
            ShowPicture(size);
    });
    connect(player, &TPlayer::statusChanged, this, [this](TPlayerStatus status) {
        if (status == psStopped)
            Clear();
    });
    connect(player, &TPlayer::stopped, this, &TVideoPanel::Clear);
}

quint64 TVideoPanel::DisplayHandle() {
    // Clear must precede the message, because it hides the label too.
    Clear();
    if (FMessage)
        FMessage->show();
    if (!FVideoWindow)
        return 0;
    // MPlayer reads the window's size when it sets its picture up: give it the whole
    // area until the picture's shape is known.
    FVideoWindow->setGeometry(rect());
    return quint64(FVideoWindow->winId());
}

void TVideoPanel::ShowPicture(QSize displaySize) {
    if (!FVideoWindow || !displaySize.isValid())
        return;
    // The size is stored before placing, which computes from it, and the window is shown last so
    // that it appears in its final place.
    FPictureSize = displaySize;
    PlaceVideoWindow();
    FVideoWindow->show();
}

void TVideoPanel::Clear() {
    FPictureSize = QSize();
    FRedrawTimer.stop();
    if (FMessage)
        FMessage->hide();
    // isHidden is asked rather than isVisible, so the window is also hidden when the panel itself
    // is not on screen at the moment.
    if (FVideoWindow && !FVideoWindow->isHidden())
        FVideoWindow->hide();
    update();
}

bool TVideoPanel::PictureShown() const {
    return FVideoWindow && FVideoWindow->isVisible();
}

QRect TVideoPanel::PictureRect() const {
    if (!FPictureSize.isValid() || width() <= 0 || height() <= 0)
        return rect();
    // A 640x360 picture in a 400x300 area is fitted to 400x225 and placed at x 0, y 37. The lower
    // bound of 1x1 keeps an extremely flat picture from shrinking to height 0.
    const QSize fitted = FPictureSize.scaled(size(), Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    return QRect(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
}

void TVideoPanel::PlaceVideoWindow() {
    if (!FVideoWindow)
        return;
    const QRect place = PictureRect();
    if (place == FVideoWindow->geometry())
        return;
    FVideoWindow->setGeometry(place);
    // Each change restarts the single-shot timer, so dragging the window's edge leads to one
    // subtitle redraw, 300 ms after the last change.
    if (FPictureSize.isValid())
        FRedrawTimer.start();
}

void TVideoPanel::paintEvent(QPaintEvent *event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), IdleColor);
}

void TVideoPanel::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    PlaceVideoWindow();
    // The label is in no layout, so it is placed by hand with 8 pixels free on each side.
    if (FMessage)
        FMessage->setGeometry(rect().adjusted(8, 8, -8, -8));
}

void TVideoPanel::mouseDoubleClickEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton)
        emit doubleClicked();
}

void TVideoPanel::mouseMoveEvent(QMouseEvent *event) {
    QWidget::mouseMoveEvent(event);
    emit mouseMoved();
}

bool TVideoPanel::eventFilter(QObject *watched, QEvent *event) {
    if (watched == FVideoWindow) {
        if (event->type() == QEvent::MouseButtonDblClick)
            emit doubleClicked();
        else if (event->type() == QEvent::MouseMove)
            emit mouseMoved();
    }
    return QWidget::eventFilter(watched, event);
}
