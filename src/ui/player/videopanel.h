#pragma once

#include <QPointer>
#include <QSize>
#include <QTimer>
#include <QWidget>

class QLabel;
class TPlayer;

// The area a player's picture is shown in. While no picture is shown it is one plain
// colour (black). On an X display a playback draws into a native child window
// (DisplayHandle) that the area shows only while MPlayer has a picture for it, sized
// to the picture's display aspect and centred (the rest stays black); when playback
// stops or ends the window is hidden again, so nothing of the last frame or of what
// covered the area before stays behind. Elsewhere (offscreen, a desktop without X)
// there is no such window, and a playback shows a line saying so.
class TVideoPanel : public QWidget {
    Q_OBJECT
public:
    explicit TVideoPanel(QWidget *parent = nullptr);

    // Follows the player: shows its picture once MPlayer reports the picture's size,
    // and goes back to the plain area when the player stops.
    void Follow(TPlayer *player);

    // Prepares the area for a playback and gives the native window for MPlayer's
    // "-wid"; 0 when video cannot be shown here.
    quint64 DisplayHandle();
    // Shows MPlayer's picture of this display size, letterboxed.
    void ShowPicture(QSize displaySize);
    // Back to the plain area.
    void Clear();

    static bool CanShowVideo();
    // Where the picture is shown, in the area's coordinates (the whole area while
    // its size is unknown).
    QRect PictureRect() const;
    bool PictureShown() const;
    // The native window itself, null when there is none.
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
    void PlaceVideoWindow();

    QWidget *FVideoWindow = nullptr;
    QLabel *FMessage = nullptr;
    QSize FPictureSize;
    QPointer<TPlayer> FPlayer;
    // Once the picture's window has settled in a new size, MPlayer lays out its
    // subtitle again.
    QTimer FRedrawTimer;
};
