#pragma once

#include <QString>

#include <functional>

class QAction;
class QObject;
class QWidget;
class TAddForm;
class TAppFrame;
class TConverter;
class TConverterTab;
class TDownloadList;
class TDownloadRun;
class TEffectForm;

// What the tabs and windows of every feature need from the main window, so that
// none of them knows the main window's class: its caption and tray, its menus, its
// pages, the conversion choices at its bottom and the application behind it. The
// main window (TMainForm) implements it; features keep a reference for their
// lifetime, which the main window outlives.
class TUiShell {
public:
    // The main tabs, in their order.
    enum TPage { ConverterPage = 0, DownloaderPage = 1, DVDPage = 2 };
    // Menu items that the windows of other features serve.
    enum class TMenuItem { Settings, Trim, VideoToGif, Watermark, Dub, Logs, GenerateLogs, About };

    // ------------------------------------------------------- behind the window
    virtual TAppFrame &Frame() = 0;
    virtual TConverter &Converter() = 0;
    // The downloader's list and run (they live with the downloader tab).
    virtual TDownloadList *DownloadList() = 0;
    virtual TDownloadRun *DownloadRun() = 0;

    // ------------------------------------------------------- the window itself
    // Parent for dialogs, receiver for connections that end with the window.
    virtual QWidget *Window() = 0;
    // The window caption; runs show their progress in it.
    virtual void SetCaption(const QString &caption) = 0;
    // The tray icon's tool tip and visibility; nothing happens without a tray.
    virtual void SetTrayToolTip(const QString &text) = 0;
    virtual void SetTrayIconVisible(bool visible) = 0;
    virtual void SendToTray() = 0;
    virtual void RestoreFromTray() = 0;
    // File, Exit: ends the program without the closing sequence.
    virtual void ExitClick() = 0;
    // Calls handler once the window has been shown for the first time (the saved
    // choices are loaded by then); context ends the connection when destroyed.
    virtual void WhenFirstShown(QObject *context, std::function<void()> handler) = 0;

    // -------------------------------------------------------------------- menus
    // Enables or disables every top-level item of the main menu.
    virtual void SetMainMenuEnabled(bool enabled) = 0;
    // The item's choice calls handler; the item is enabled from now on.
    virtual void ServeMenuItem(TMenuItem item, QObject *context, std::function<void()> handler) = 0;
    virtual void SetMenuItemEnabled(TMenuItem item, bool enabled) = 0;
    // The item itself, for another menu that offers it too.
    virtual QAction *MenuAction(TMenuItem item) = 0;
    // Adds an item to the Tools menu, before "Open script folder".
    virtual void AddToolsMenuAction(QAction *action) = 0;
    // The buttons that ask for the Settings window: the conversion choices'
    // "Settings" (downloaderPage false) and the downloader's (true).
    virtual void ServeSettingsButtons(QObject *context,
                                      std::function<void(bool downloaderPage)> handler) = 0;

    // -------------------------------------------------------------------- pages
    // Puts page in the tab at that place, keeping the tab's caption and visibility.
    virtual void SetTabPage(TPage tab, QWidget *page) = 0;
    // Enables or disables every main tab except one.
    virtual void SetOtherTabsEnabled(TPage except, bool enabled) = 0;
    // A run's progress view: added once, shown instead of the main view while the
    // run lasts.
    virtual void AddRunView(QWidget *view) = 0;
    virtual void ShowRunView(QWidget *view) = 0;
    virtual void ShowMainView() = 0;
    // Places the small player in the area beside the tabs.
    virtual void PlacePlayer(QWidget *player) = 0;
    // The converter's tab (file list, its menu and selection) and its adding window.
    virtual TConverterTab *FileListTab() = 0;
    virtual TAddForm *AddingWindow() = 0;

    // ------------------------------------------------------- conversion choices
    virtual void SetConversionChoicesEnabled(bool enabled) = 0;
    // Sets the choices' controls from the options record again.
    virtual void RefreshConversionChoices() = 0;
    virtual void ShowDvdFilters() = 0;
    virtual void ShowFiltersForMediaList() = 0;
    // Opens the output folder, as the choices' "Open" button does.
    virtual void OpenOutputFolder() = 0;
    virtual TEffectForm *FiltersWindow() = 0;

protected:
    ~TUiShell() = default;
};
