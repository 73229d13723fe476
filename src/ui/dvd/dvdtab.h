#pragma once

#include "dvd/dvdrun.h"
#include "dvd/dvdtitle.h"
#include "encode/conversionoptions.h"

#include <QList>
#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class TDVDReader;
class TUiShell;

// The "DVD Ripper" tab: the folder reader and the title, stream and chapter
// choosers (page "DVD"), the job list (page "DVD Jobs"), the two progress bars, the
// console line and the run buttons. A thin view over TDVDReader and TDVDRun.
class TDVDTab : public QWidget {
    Q_OBJECT
public:
    // Options is the application's conversion choices record (read when a job is
    // added; a two-pass VP8 answer may untick two passes).
    TDVDTab(TDVDRun &Run, TDVDReader &Reader, ConversionOptions &Options,
            QWidget *parent = nullptr);
    ~TDVDTab() override;

    // Replaces the main window's DVD placeholder by the tab over the workbench's
    // reader and run (fed from the application's tool paths, folders and settings).
    static TDVDTab *Install(TUiShell &shell, TDVDRun &Run, TDVDReader &Reader);

    // The choices on the "DVD" page as one record.
    TDVDChoices Choices() const;
    const QList<TTitle> &Titles() const { return FTitles; }
    TDVDRun &Run() { return FRun; }
    TDVDReader &Reader() { return FReader; }

    // Handlers.
    void ReadDVDBtnClick();
    void OpenDVDBtnClick();
    void DVDFolderEditAfterDialog();
    void TitlesListChange();
    void StartChaperListChange();
    void EndChapterListChange();
    void DVDPreTitleBtnClick();
    void DVDNextTitleBtnClick();
    void DisableAudioBtnClick();
    void DisableSubBtnClick();
    void DVDAddtoBatchBtnClick();
    void DVDBatchRemoveBtnClick();
    void DVDBatchClearBtnClick();
    bool DVDBatchStartBtnClick();
    void DVDStopBtnClick();
    // Pauses the whole rip, or continues it.
    void DVDPauseBtnClick();
    void ClearDVDTitles();
    void BuildDVDOutputName();

    // Controls (names as the windows call them).
    QLineEdit *DVDFolderEdit = nullptr;
    QToolButton *DVDFolderBrowseBtn = nullptr;
    QPushButton *ReadDVDBtn = nullptr;
    QToolButton *OpenDVDBtn = nullptr;
    QTabWidget *DVDPages = nullptr;
    QLineEdit *OutputFileNameEdit = nullptr;
    QComboBox *TitlesList = nullptr;
    QPushButton *DVDPreTitleBtn = nullptr;
    QPushButton *DVDNextTitleBtn = nullptr;
    QComboBox *DVDAudioTracksList = nullptr;
    QCheckBox *DisableAudioBtn = nullptr;
    QComboBox *DVDSubtitleTracksList = nullptr;
    QCheckBox *DisableSubBtn = nullptr;
    QComboBox *StartChaperList = nullptr;
    QComboBox *EndChapterList = nullptr;
    QPushButton *DVDFilterBtn = nullptr;
    QPushButton *DVDAddtoBatchBtn = nullptr;
    QPushButton *DVDStopBtn = nullptr;
    QTreeWidget *DVDJobList = nullptr;
    QPushButton *DVDBatchRemoveBtn = nullptr;
    QPushButton *DVDBatchClearBtn = nullptr;
    QLabel *DVDInfoLabel = nullptr;
    QProgressBar *DVDProgressBar = nullptr;
    QProgressBar *DVDTotalProgressBar = nullptr;
    QLineEdit *DVDConsoleEdit = nullptr;
    QComboBox *PostEncodeList3 = nullptr;
    QPushButton *DVDBatchStartBtn = nullptr;
    QPushButton *DVDBatchStopBtn = nullptr;
    QPushButton *DVDPauseBtn = nullptr; // "Pause" / "Resume", beside Stop
    QFrame *DVDLoadPnl = nullptr;
    QLabel *DVDLoadLabel = nullptr;
    QProgressBar *ProgressBar1 = nullptr;

    // Called when a run starts or ends, to disable or enable the rest of the main
    // window (the converter and downloader tabs, the shared panel, the menu).
    std::function<void(bool enabled)> OnOtherControlsEnabled;
    // Called when the filters window is asked for, and after a job changed the
    // conversion choices.
    std::function<void()> OnFiltersRequested;
    std::function<void()> OnOptionsChanged;
    // Called with the total percentage while a run goes on, and -1 when it ends.
    std::function<void(int percent)> OnOverallProgress;

signals:
    void readingFinished(bool ok);

private:
    void CreateControls();
    void ReaderFinished(bool ok);
    void RefreshJobList();
    void RefreshRow(int row);
    void RefreshProgress();
    void SetReading(bool reading);
    void DisableDVDControls();
    void EnableDVDControls();
    // The button follows the user's pause; the total bar says any pause.
    void ShowPaused(bool paused);

    TDVDRun &FRun;
    TDVDReader &FReader;
    ConversionOptions &FOptions;
    QList<TTitle> FTitles;
    int FCurrentTitle = -1;
};
