#pragma once

#include "app/userinterface.h"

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
// Windows of other subsystems connect to the menu actions below; an action that
// nothing handles yet stays disabled.
class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    TMainForm(TAppFrame &frame, TConverter &converter, const TBranding &branding,
              QWidget *parent = nullptr);
    ~TMainForm() override;

    TAppFrame &Frame() { return FFrame; }
    TConverter &Converter() { return FConverter; }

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
    enum { ConverterPage = 0, DownloaderPage = 1, DVDPage = 2 };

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
    QAction *ScriptFolderAction = nullptr;
    QAction *HelpContentsAction = nullptr;
    QAction *HomepageAction = nullptr;
    QAction *MoreToolsAction = nullptr;
    QAction *ReportBugAction = nullptr;
    QAction *SupportAction = nullptr;
    QAction *LogsAction = nullptr;
    QAction *GenerateLogsAction = nullptr;
    QAction *AboutAction = nullptr;
    // Enables or disables every top-level item of the main menu.
    void SetMainMenuEnabled(bool enabled);

    // -------------------------------------------------------------------- tray
    // The tray icon is null on a desktop without a system tray.
    QSystemTrayIcon *TrayIcon = nullptr;
    QAction *TrayOpenAction = nullptr;
    QAction *TrayExitAction = nullptr;
    static bool TrayAvailable();
    // Tests and headless runs can pretend there is no tray (before construction).
    static void setTrayDisabled(bool disabled);
    // Hides the window to the tray; without a tray the window is minimized.
    void SendToTray();
    void RestoreFromTray();
    // A balloon from the tray icon; false when there is no tray to show it.
    bool ShowTrayNotice(const QString &title, const QString &text, TMsgKind kind);
    void TrayExitClick();

    // File, Exit: stops the event loop without the closing sequence.
    void ExitClick();
    // Window message 1025: opens goup from the installation folder when present.
    void GoUpMessage();

signals:
    void mainTabChanged(int index);
    void firstShown();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void CreateViews();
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
