#pragma once

#include "tools/watermark.h"

#include <QDialog>
#include <QTimer>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

// The "Watermark" window: a picture laid over a video at one of nine positions or
// a typed one, re-encoded with the main window's choices. The work is done by
// TWatermarkTool; the window shows its percentage.
class TWatermarkForm : public QDialog {
    Q_OBJECT
public:
    TWatermarkForm(const TToolEnvironment &env, QWidget *parent = nullptr);
    ~TWatermarkForm() override;

    void StartBtnClick();
    void StopBtnClick();
    void PositionListChange(int index);
    TWatermarkTool &Tool() { return FTool; }

    QLineEdit *VideoPathEdit = nullptr;
    QPushButton *VideoPathBtn = nullptr;
    QLineEdit *ImagePathEdit = nullptr;
    QPushButton *ImagePathBtn = nullptr;
    QLineEdit *OutputEdit = nullptr;
    QComboBox *PositionList = nullptr;
    QLineEdit *XEdit = nullptr;
    QLineEdit *YEdit = nullptr;
    QProgressBar *ProgressBar = nullptr;
    QLabel *ProgressLabel = nullptr;
    QPushButton *StartBtn = nullptr;
    QPushButton *StopBtn = nullptr;
    QTimer PosTimer;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void SetLocked(bool locked);
    void PosTimerTimer();
    void RunFinished();

    TWatermarkTool FTool;
};
