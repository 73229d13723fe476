#pragma once

#include <QWidget>

class QLabel;

// The black area a player's picture is shown in. On an X display it holds a native
// child window that MPlayer draws into (DisplayHandle); elsewhere (offscreen, a
// desktop without X) there is no such window and the area says so.
class TVideoPanel : public QWidget {
    Q_OBJECT
public:
    explicit TVideoPanel(QWidget *parent = nullptr);

    // The native window for MPlayer's "-wid"; 0 when video cannot be shown here.
    quint64 DisplayHandle();
    static bool CanShowVideo();
    // The native window itself (for screenshots), null when there is none.
    QWidget *VideoWindow() const { return FVideoWindow; }
    QLabel *MessageLabel() const { return FMessage; }

signals:
    void doubleClicked();
    void mouseMoved();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *FVideoWindow = nullptr;
    QLabel *FMessage = nullptr;
};
