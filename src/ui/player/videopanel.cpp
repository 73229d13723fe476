#include "videopanel.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace {
// A native window Qt never paints into: MPlayer owns its contents.
class TForeignDrawnWindow : public QWidget {
public:
    explicit TForeignDrawnWindow(QWidget *parent) : QWidget(parent) {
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
} // namespace

bool TVideoPanel::CanShowVideo() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

TVideoPanel::TVideoPanel(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("DisplayPanel"));
    setMinimumSize(160, 90);
    setMouseTracking(true);
    setAutoFillBackground(false);
    if (CanShowVideo()) {
        QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
        FVideoWindow = new TForeignDrawnWindow(this);
        FVideoWindow->setObjectName(QStringLiteral("VideoWindow"));
        FVideoWindow->installEventFilter(this);
    } else {
        FMessage = new QLabel(tr("Video cannot be shown here: there is no X display."), this);
        FMessage->setObjectName(QStringLiteral("NoVideoLabel"));
        FMessage->setAlignment(Qt::AlignCenter);
        FMessage->setWordWrap(true);
        FMessage->setStyleSheet(QStringLiteral("color: #c0c0c0; background: transparent;"));
    }
}

quint64 TVideoPanel::DisplayHandle() {
    return FVideoWindow ? quint64(FVideoWindow->winId()) : 0;
}

void TVideoPanel::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
}

void TVideoPanel::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    if (FVideoWindow)
        FVideoWindow->setGeometry(rect());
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
