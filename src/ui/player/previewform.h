#pragma once

#include "playercontext.h"

#include <QRect>
#include <QTimer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;
class TClickBar;
class TPlayer;
class TVideoPanel;

// The "Preview" window: plays one media item of the converter's list with the
// item's picture choices, with transport controls, full screen, and buttons that
// move the item's audio and subtitle delays by 0.1 s while it plays. The delays
// go back to the item when saved (button, or the question at closing).
class TPreviewForm : public QWidget {
    Q_OBJECT
public:
    TPreviewForm(const TPlayerContext &context, QWidget *parent = nullptr);
    ~TPreviewForm() override;

    // Opens the window for media item `row`. `opener` is the window that is
    // disabled while the preview shows (the main window, or the Filters window).
    // Shows "Cannot find Mplayer.exe!" when MPlayer is missing. False when nothing
    // was opened.
    bool Preview1Click(int row, QWidget *opener = nullptr);

    int VideoIndex = -1;
    int SubIndex = -1;
    QString VideoName;
    bool FromMainForm = true;
    QString NewWidth, NewHeight;
    double SubDelayValue = 0;
    double AudioDelayValue = 0;
    bool AudioOnly = false;
    QString AudioStream;
    TPlayer *Player = nullptr;

    TVideoPanel *DisplayPanel = nullptr;
    QLabel *MusicImage = nullptr;
    TClickBar *PositionBar = nullptr;
    QLineEdit *PositionEdit = nullptr;
    QToolButton *PlayBtn = nullptr, *PauseBtn = nullptr, *StopBtn = nullptr;
    QToolButton *BackBtn = nullptr, *ForwardBtn = nullptr, *FullscreenBtn = nullptr;
    TClickBar *VolumeBar = nullptr;
    QToolButton *VolumeDownBtn = nullptr, *VolumeUpBtn = nullptr;
    QLabel *Image1 = nullptr;
    QToolButton *SubDelayUpBtn = nullptr, *SubDelayDownBtn = nullptr;
    QToolButton *AudioDelayDownBtn = nullptr; // "+0.1 audio delay"
    QToolButton *AudioDelayUpBtn = nullptr;   // "-0.1 audio delay"
    QToolButton *SaveDelaysBtn = nullptr, *ResetBtn = nullptr;
    QLineEdit *DelaysEdit = nullptr;
    QMenu *DisplayMenu = nullptr;
    QTimer PositionTimer;
    QTimer HideCursorTimer;

    bool IsFullScreen() const { return FFullScreen; }

    // Handlers.
    void PlayBtnClick();
    void PauseBtnClick();
    void StopBtnClick();
    void BackBtnClick();
    void ForwardBtnClick();
    void FullscreenBtnClick();
    void VolumeDownBtnClick();
    void VolumeUpBtnClick();
    void VolumeBarClicked(int level);
    void PositionBarClicked(int position);
    void SubDelayUpBtnClick();
    void SubDelayDownBtnClick();
    void AudioDelayUpBtnClick();
    void AudioDelayDownBtnClick();
    void SaveDelaysBtnClick();
    void ResetBtnClick();
    void PositionTimerTimer();

signals:
    void closed();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    // The question about unsaved values has been answered: the close goes on.
    bool FCloseAnswered = false;
    void CreateControls();
    void FormShow();
    void ShowDelays();
    void ToggleFullScreen();
    void LeaveFullScreen();
    void HideCursorTimerTimer();
    void ShowMusicImage(bool audioOnly);
    bool ItemValid() const;
    // The picture size of the item being opened (NewWidth x NewHeight); invalid when
    // it is not known.
    QSize OutputPictureSize();
    // Sizes and places the window for an opening: the user's remembered size, or the
    // picture's with the controls below, never beyond the screen's available area.
    void PlaceWindow();
    void SaveWindowSize();

    TPlayerContext FContext;
    QWidget *FControls = nullptr;
    QWidget *FOpener = nullptr;
    bool FFullScreen = false;
    bool FMaximizedBeforeFullScreen = false;
    QRect FNormalGeometry;
    QSize FAutoSize;       // the size the window was given at its opening
    QSize FRememberedSize; // the size the user gave it, kept in info.dat
    bool FRememberMaximized = false;
    int FCursorTicks = 0;
};
