#pragma once

#include "app/userinterface.h"
#include "uishell.h"

#include <QMainWindow>

class QAction;
class QMenu;
class QPushButton;
class QSplitter;
class QStackedWidget;
class QSystemTrayIcon;
class QTabWidget;
class TAppFrame;
class TConverter;
class TBranding;
class TConversionPanel;
class TConverterTab;

// The main window: the three tabs, the shared conversion panel at the bottom, the
// player area on the right, the main menu and the tray icon. The state and the
// routines behind it live in the application frame (TAppFrame) and the
// converter (TConverter); the window wires them to its controls.
//
// Windows of other features reach it only through TUiShell; a menu item that
// nothing serves yet stays disabled. The widgets below are public for tests.
class TMainForm : public QMainWindow, public TUiShell {
    Q_OBJECT
public:
    // The downloader's list and run are the workbench's when given.
    TMainForm(TAppFrame &frame, TConverter &converter, const TBranding &branding,
              QWidget *parent = nullptr, TDownloadList *downloads = nullptr,
              TDownloadRun *downloadRun = nullptr);
    ~TMainForm() override;

    TAppFrame &Frame() override { return FFrame; }
    TConverter &Converter() override { return FConverter; }

    // Tab captions and visibility, window caption, help links.
    void ApplyBranding(const TBranding &branding);

    // ------------------------------------------------------------------ views
    // Page 0 is the main view (tabs, conversion panel, player); a run adds its
    // progress view as another page and switches between them.
    QStackedWidget *ViewStack = nullptr;
    QWidget *MainView = nullptr;
    QSplitter *TopSplitter = nullptr;
    QTabWidget *MainTabs = nullptr;
    TConverterTab *ConverterTab = nullptr;
    QWidget *DownloaderTab = nullptr;
    QWidget *DVDTab = nullptr;
    QWidget *PlayerPanel = nullptr;
    TConversionPanel *ConversionPanel = nullptr;
    // Beside the tabs: "Homepage" opens the branding's home page, "Logs" the log
    // window (as Help, Logs does).
    QPushButton *HomepageBtn = nullptr;
    QPushButton *LogsBtn = nullptr;

    // ------------------------------------------------------------------- menus
    QMenu *FileMenu = nullptr;
    QMenu *EditMenu = nullptr;
    QMenu *ToolsMenu = nullptr;
    QMenu *HelpMenu = nullptr;
    QAction *FileSeparator = nullptr; // other File items are inserted before it
    QAction *ExitAction = nullptr;
    QAction *SettingsAction = nullptr;
    QAction *TrimAction = nullptr;       // T2
    QAction *VideoToGifAction = nullptr; // V2
    QAction *WatermarkAction = nullptr;  // W1
    QAction *DubAction = nullptr;        // D2
    QAction *ParallelExportAction = nullptr;
    QAction *ScriptFolderAction = nullptr;
    QAction *HelpContentsAction = nullptr;
    QAction *HomepageAction = nullptr;
    QAction *MoreToolsAction = nullptr;
    QAction *ReportBugAction = nullptr;
    QAction *SupportAction = nullptr;
    QAction *LogsAction = nullptr;
    QAction *GenerateLogsAction = nullptr;
    QAction *AboutAction = nullptr;
    void SetMainMenuEnabled(bool enabled) override;

    // -------------------------------------------------------------------- tray
    // The tray icon is null on a desktop without a system tray.
    QSystemTrayIcon *TrayIcon = nullptr;
    QAction *TrayOpenAction = nullptr;
    QAction *TrayExitAction = nullptr;
    static bool TrayAvailable();
    // Tests and headless runs can pretend there is no tray (before construction).
    static void SetTrayDisabled(bool disabled);
    // Hides the window to the tray; without a tray the window is minimized.
    void SendToTray() override;
    void RestoreFromTray() override;
    // A balloon from the tray icon; false when there is no tray to show it.
    bool ShowTrayNotice(const QString &title, const QString &text, TMsgKind kind);
    void TrayExitClick();

    // File, Exit: stops the event loop without the closing sequence.
    void ExitClick() override;
    // Window message 1025: opens goup from the installation folder when present.
    void GoUpMessage();

    // ------------------------------------------------------------------- TUiShell
    TDownloadList *DownloadList() override;
    TDownloadRun *DownloadRun() override;
    QWidget *Window() override { return this; }
    void SetCaption(const QString &caption) override;
    void SetTrayToolTip(const QString &text) override;
    void SetTrayIconVisible(bool visible) override;
    void WhenFirstShown(QObject *context, std::function<void()> handler) override;
    void ServeMenuItem(TMenuItem item, QObject *context, std::function<void()> handler) override;
    void SetMenuItemEnabled(TMenuItem item, bool enabled) override;
    QAction *MenuAction(TMenuItem item) override;
    void AddToolsMenuAction(QAction *action) override;
    void ServeSettingsButtons(QObject *context,
                              std::function<void(bool downloaderPage)> handler) override;
    void SetTabPage(TPage tab, QWidget *page) override;
    void SetOtherTabsEnabled(TPage except, bool enabled) override;
    void AddRunView(QWidget *view) override;
    void ShowRunView(QWidget *view) override;
    void ShowMainView() override;
    void PlacePlayer(QWidget *player) override;
    TConverterTab *FileListTab() override { return ConverterTab; }
    TAddForm *AddingWindow() override;
    void SetConversionChoicesEnabled(bool enabled) override;
    void RefreshConversionChoices() override;
    void ShowDvdFilters() override;
    void ShowFiltersForMediaList() override;
    void OpenOutputFolder() override;
    TEffectForm *FiltersWindow() override;

signals:
    void mainTabChanged(int index);
    void firstShown();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void CreateViews(TDownloadList *downloads, TDownloadRun *downloadRun);
    void CreateMenus();
    void CreateTray();
    void LoadPosition();
    void SavePosition();
    void OpenBrandingLink(const QString &link);

    TAppFrame &FFrame;
    TConverter &FConverter;
    QString FHelpContentsLink;
    QString FHomePageLink;
    QString FMoreToolsLink;
    QString FSupportLink;
    bool FFirstShown = false;
    bool FCloseDone = false;
    bool FGoupHandled = false;
};
