#pragma once

#include "player/playeroptions.h"
#include "playercontext.h"

#include <QTimer>
#include <QWidget>

class QLabel;
class QPushButton;
class QToolButton;
class TClickBar;
class TPlayer;
class TVideoPanel;

// The main window's small player (right-hand panel): plays the selected item of the
// converter's list inside the main window, with play/pause, stop, position bar,
// volume with a mute switch, and the ways on to the Preview ("Go fullscreen"), the
// Trim window ("Clip this item") and the Filters window ("Add effects").
class TSmallPlayer : public QWidget {
    Q_OBJECT
public:
    TSmallPlayer(const TPlayerContext &context, QWidget *parent = nullptr);
    ~TSmallPlayer() override;

    TPlayer *MainPlayer = nullptr;
    TVideoPanel *sPanelPlayer = nullptr;
    TClickBar *PositionBar = nullptr;
    QToolButton *PlayBtn = nullptr;
    QToolButton *PlayStopBtn = nullptr;
    TClickBar *VolumeBar = nullptr;
    QToolButton *VolumeDownBtn = nullptr; // mute switch
    QToolButton *FullscreenBtn = nullptr;
    QPushButton *CutBtn = nullptr;
    QPushButton *AddEffectsBtn = nullptr;
    QLabel *NoticeLabel = nullptr; // "MPlayer is creating font chache please wait..."
    QTimer PositionTimerPlayer;
    int VolumeBeforeMute = 20;

    void PlayBtnClick();
    void PlayStopBtnClick();
    void VolumeBarClicked(int level);
    void VolumeDownBtnClick();
    void PositionBarClicked(int position);
    void PositionTimerPlayerTimer();
    void FullscreenBtnClick();
    void CutBtnClick();
    void AddEffectsBtnClick();
    // The volume into info.dat ([Options] Player), at exit.
    void SaveVolume();

signals:
    void previewRequested(int row);
    void trimRequested();
    void addEffectsRequested();

private:
    void ShowVolumeIcon(int level);
    void ShowPlayPicture(TPlayerStatus status);
    void KeepOutput();

    TPlayerContext FContext;
    // The item being played, null when none.
    const TFileInfoItem *FItem = nullptr;
};
