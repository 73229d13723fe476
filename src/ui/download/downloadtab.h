#pragma once

#include "download/downloadrun.h"

#include <QList>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class TAppFrame;
class TConverter;
class TBatchAddForm;
class TDownloadList;
class TDownloadUIItem;
class TUiShell;
class TVideoAddingForm;

// The "Video Downloader" tab: adding links (one, a playlist, or many of either),
// the rows of the download list, the Password panel, and the download run with its
// progress. A thin view over TDownloadList and TDownloadRun.
class TDownloadTab : public QWidget {
    Q_OBJECT
public:
    // The list and the run are the workbench's when given; otherwise the tab makes
    // its own (tests of the tab alone).
    TDownloadTab(TAppFrame &frame, TConverter &converter, TUiShell &shell,
                 QWidget *parent = nullptr, TDownloadList *list = nullptr,
                 TDownloadRun *run = nullptr);
    ~TDownloadTab() override;

    TDownloadList &List() { return *FList; }
    TDownloadRun &Run() { return *FRun; }
    // The tools, folders and settings as the application holds them now.
    TDownloadTools Tools() const;
    TDownloadRunSettings RunSettings() const;
    QList<TDownloadUIItem *> Rows() const { return FRows; }
    // Hands the current tools and settings to the list before an adding operation.
    void PrepareList();
    // The run's overall progress in thousandths: finished jobs and the running
    // downloads' own percentages.
    int OverallPerMille() const;

    // Handlers (public for tests).
    void AddLinkMenuClick();     // "Add a link"
    void AddPlaylistMenuClick(); // "Add playlist/user"
    void AddSingleLinkBtnClick();
    void ClearLinksBtnClick();
    void StartDownloadBtnClick();
    void StopDownloadBtnClick();
    // Pauses the whole run, or continues it.
    void PauseDownloadBtnClick();

    QPushButton *AddLinkBtn = nullptr;
    QMenu *AddLinkMenu = nullptr;
    QLineEdit *LinkEdit = nullptr;
    QComboBox *LinkTypeList = nullptr;
    QPushButton *AddSingleLinkBtn = nullptr;
    QPushButton *ClearLinksBtn = nullptr;
    QPushButton *PassBtn = nullptr;
    QPushButton *DownloadSettingsBtn = nullptr;
    QWidget *PassPnl = nullptr;
    QLineEdit *UserEdit = nullptr;
    QLineEdit *PassEdit = nullptr;
    QScrollArea *VideoDownloaderList = nullptr;
    QProgressBar *TotalBar = nullptr;
    QLabel *VideoDownloaderProgressLabel = nullptr;
    QPushButton *StartDownloadBtn = nullptr;
    QPushButton *StopDownloadBtn = nullptr;
    QPushButton *PauseDownloadBtn = nullptr; // "Pause" / "Resume", beside Stop
    QCheckBox *ConvertDownloadedBtn = nullptr;
    QComboBox *PostEncodeList2 = nullptr;
    QLabel *PostEncodeLabel = nullptr; // "Post-encode action:"
    TVideoAddingForm *VideoAddingForm = nullptr;
    TBatchAddForm *BatchAddForm = nullptr;

signals:
    // A run locks (true) or unlocks the rest of the window.
    void lockChanged(bool locked);

private:
    void CreateControls();
    void UpdateOverall();
    void ResetTotal();
    void ShowRefusedLinks();
    void RowAdded(int index);
    void RowRemoved(int index);
    void RowsCleared();
    void AddingBusy(bool busy);
    void LockDownloadControls(bool locked);

    TAppFrame &FFrame;
    TConverter &FConverter;
    TUiShell &FShell;
    TDownloadList *FList = nullptr;
    TDownloadRun *FRun = nullptr;
    QWidget *FRowsHost = nullptr;
    QVBoxLayout *FRowsLayout = nullptr;
    QList<TDownloadUIItem *> FRows;
    QStringList FRefused; // links the adding in progress could not take, with why
};
