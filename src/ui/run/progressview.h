#pragma once

#include <QWidget>

class QAction;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTreeView;
class QTreeWidget;
class TAppFrame;
class TConverter;
class TConversionRun;
class TUiShell;

// The conversion progress view (ConvertingPanel): shown instead of the main view
// while a conversion run is active. It shows the jobs of every slot (ProgressList),
// the finished jobs over the total (TotalProgress, ProgressLabel), the elapsed time
// (TimeLabel), the run's option summary (SummaryView) and the post-encode action
// (PostEncodeList), with Stop, Send to tray and the output folder button.
class TProgressView : public QWidget {
    Q_OBJECT
public:
    TProgressView(TUiShell &shell, QWidget *parent = nullptr);

    // Makes the view a page of the main window's view stack and wires the run.
    static TProgressView *Install(TUiShell &shell);

    // Start button (and "runasap"): starts the conversion run.
    bool StartBtnClick();
    void StopBtnClick();

    void ShowConvertingView();
    void ShowNormalView();

    QTreeView *ProgressList = nullptr;
    QProgressBar *TotalProgress = nullptr;
    QLabel *ProgressLabel = nullptr;
    QLabel *TimeLabel = nullptr;
    QTreeWidget *SummaryView = nullptr;
    QComboBox *PostEncodeList = nullptr;
    QPushButton *StopBtn = nullptr;
    // Pause and resume of the whole run; also in the job list's context menu.
    QPushButton *PauseBtn = nullptr;
    QAction *PauseAction = nullptr;
    QAction *StopAction = nullptr;
    QPushButton *TrayBtn = nullptr;
    QPushButton *OpenOutDirBtn2 = nullptr;

private:
    void UpdateSummaryView();
    void PauseBtnClick();
    void ShowPaused(bool paused);
    void OpenOutputFolder();

    TAppFrame &FFrame;
    TConverter &FConverter;
    TUiShell &FShell;
    TConversionRun &FRun;
    QString FEstimate; // "12/40 jobs, 0:14:30 left"
};
