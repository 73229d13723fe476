#pragma once

#include "tools/videotogif.h"

#include <QDialog>
#include <QTimer>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSlider;

// The "Video to GIF" window: source, destination, size, the stretch (two sliders),
// ImageMagick's memory limit and the frame delay; Start and Stop. The work is done
// by TVideoToGif; the window shows its progress and keeps the "gif" keys.
class TVideoToGIFForm : public QDialog {
    Q_OBJECT
public:
    TVideoToGIFForm(const TToolEnvironment &env, QWidget *parent = nullptr);
    ~TVideoToGIFForm() override;

    // A source was chosen: reads its length and proposes the destination.
    void SetSource(const QString &path);
    void StartBtnClick();
    void StopBtnClick();
    void StartBarChange(int position);
    void EndBarChange(int position);
    void KeepAspectBtnClick();
    // Copies the controls into the remembered values and writes them.
    void SaveValues();

    TVideoToGif &Tool() { return FTool; }
    qint64 FDuration = 0; // milliseconds of the selected stretch
    qint64 FStart = 0;
    qint64 FEnd = 0;

    QLineEdit *SourceEdit = nullptr;
    QPushButton *SourceBtn = nullptr;
    QLineEdit *DestEdit = nullptr;
    QPushButton *DestBtn = nullptr;
    QLineEdit *WidthEdit = nullptr;
    QLineEdit *HeightEdit = nullptr;
    QCheckBox *KeepAspectBtn = nullptr;
    QLineEdit *MemoryEdit = nullptr;
    QLineEdit *DelayEdit = nullptr;
    QLineEdit *FPSEdit = nullptr;
    QSlider *StartBar = nullptr;
    QSlider *EndBar = nullptr;
    QLineEdit *StartEdit = nullptr;
    QLineEdit *EndEdit = nullptr;
    QLineEdit *DurationEdit = nullptr;
    QLineEdit *ConsoleEdit = nullptr;
    QLabel *InfoEdit = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QPushButton *StartBtn = nullptr;
    QPushButton *StopBtn = nullptr;
    QTimer PosTimer;

protected:
    void closeEvent(QCloseEvent *event) override;
    void done(int result) override;

private:
    void BuildControls();
    void LoadValues();
    void SetLocked(bool locked);
    void PosTimerTimer();
    void RunFinished();
    void UpdateStretch();

    TToolEnvironment FEnv;
    TVideoToGif FTool;
};
