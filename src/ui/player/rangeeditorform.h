#pragma once

#include "playercontext.h"

#include <QTimer>
#include <QWidget>

#include <memory>

class QLineEdit;
class QLabel;
class QToolButton;
class QPushButton;
class TClickBar;
class TPlayer;
class TRangeEdit;
class TVideoPanel;

// The "Trim" window: chooses the range (whole seconds) of one media item that the
// conversion keeps. It plays the item's saved range with its own player, shows the
// playback position and the start and end bars, and stores the edited range in
// the item only when saved (button, or Yes to the question at closing).
class TRangeEditorForm : public QWidget {
    Q_OBJECT
public:
    TRangeEditorForm(const TPlayerContext &context, QWidget *parent = nullptr);
    ~TRangeEditorForm() override;

    // Opens the window for the selected item; "Invalid range values!" when its
    // saved start is not below its end. False when nothing was opened.
    bool EditRangeBtnClick();
    bool OpenFor(int row);

    int VideoIndex = -1;
    int SubtitleIndex = -1;
    QString VideoName;
    int StartValue = 0, EndValue = 0;
    int ConstStartValue = 0, ConstEndValue = 0;
    TPlayer *Player = nullptr;

    TVideoPanel *DisplayPanel = nullptr;
    TClickBar *PositionBar = nullptr;
    QLineEdit *PositionEdit = nullptr;
    TClickBar *StartBar = nullptr;
    QLineEdit *StartEdit = nullptr;
    TClickBar *EndBar = nullptr;
    QLineEdit *EndEdit = nullptr;
    QToolButton *PlayBtn = nullptr;
    QToolButton *StartBtn = nullptr, *EndBtn = nullptr;
    QToolButton *StepSecondBackBtn = nullptr, *StepSecondForwardBtn = nullptr;
    QToolButton *StartBackBtn = nullptr, *StartForwardBtn = nullptr;
    QToolButton *EndBackBtn = nullptr, *EndForwardBtn = nullptr;
    QPushButton *ClearBtn = nullptr, *SaveBtn = nullptr, *CloseBtn = nullptr;
    // What became of the last typed time or save: a refusal with its reason, or the
    // saved range.
    QLabel *StatusLabel = nullptr;
    TClickBar *VolumeBar = nullptr;
    QToolButton *VolumeDownBtn = nullptr, *VolumeUpBtn = nullptr;
    QTimer PositionTimer;

    void PlayBtnClick();
    void PositionTimerTimer();
    void PositionBarClicked(int value);
    void StartBarClicked(int value);
    void EndBarClicked(int value);
    void StartBtnClick();
    void EndBtnClick();
    void StartBackBtnClick();
    void StartForwardBtnClick();
    void EndBackBtnClick();
    void EndForwardBtnClick();
    void StepSecondBackBtnClick();
    void StepSecondForwardBtnClick();
    void ClearBtnClick();
    void SaveBtnClick();
    // A time typed into the start or end box (Enter or leaving the box).
    void StartEditDone();
    void EndEditDone();
    void VolumeBarClicked(int level);
    void VolumeDownBtnClick();
    void VolumeUpBtnClick();

signals:
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // The question about unsaved values has been answered: the close goes on.
    bool FCloseAnswered = false;
    void CreateControls();
    void FormShow();
    void ShowRange();
    void ShowPlayPicture(bool playing);
    bool ItemValid() const;

    TPlayerContext FContext;
    std::unique_ptr<TRangeEdit> FRange;
};
