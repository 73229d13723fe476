/*
 * Builds the main window and turns calls from other features into changes on its widgets. The
 * constructor creates views, then menus, then applies the branding, then makes the tray icon, and
 * each step uses widgets made by the earlier ones. Other features attach handlers to menu items,
 * swap tab pages and add run views through the shell methods, while conversion work goes to the
 * panel and application sequences go to the frame. One-shot flags make the first-show, close and
 * goup steps run once, however often their events arrive. Window geometry is read at the end of
 * construction and written on exit or close.
 */
#include "mainform.h"

#include "addform.h"
#include "app/appframe.h"
#include "app/branding.h"
#include "app/desktop.h"
#include "app/services.h"
#include "app/userinterface.h"
#include "conversionpanel.h"
#include "convertertab.h"
#include "download/downloadtab.h"
#include "run/converter.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QShowEvent>
#include <QSplitter>
#include <QStackedWidget>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Read through TrayAvailable, which CreateTray consults once during construction. A later change
// neither adds nor removes the icon of an existing window.
bool g_trayDisabled = false;

// An empty tab page with a short note, for tabs whose contents come later.
QWidget *placeholderPage(const QString &name, const QString &note, QWidget *parent) {
    auto *page = new QWidget(parent);
    page->setObjectName(name);
    auto *layout = new QVBoxLayout(page);
    auto *label = new QLabel(note, page);
    label->setAlignment(Qt::AlignCenter);
    label->setEnabled(false);
    layout->addWidget(label);
    return page;
}
} // namespace

TMainForm::TMainForm(TAppFrame &frame, TConverter &converter, const TBranding &branding,
                     QWidget *parent, TDownloadList *downloads, TDownloadRun *downloadRun)
    : QMainWindow(parent), FFrame(frame), FConverter(converter) {
    setObjectName(QStringLiteral("MainForm"));
    CreateViews(downloads, downloadRun);
    CreateMenus();
    // Needs the tab from CreateViews and the menus and separator from CreateMenus, so it can't
    // move above either call.
    ConverterTab->AddToMenus(FileMenu, FileSeparator, EditMenu, ToolsMenu);
    ConverterTab->SetTrimAction(TrimAction);
    // Writes tab captions and enables help items, so both the tabs and the actions must exist by
    // now.
    ApplyBranding(branding);
    CreateTray();
    // The default size; LoadPosition replaces it when a stored geometry is found, so the order of
    // these two calls matters.
    resize(960, 680);
    LoadPosition();

    // Window message 1025: delivered by the event loop, normally right after the
    // first showing.
    QTimer::singleShot(0, this, &TMainForm::GoUpMessage);
}

TMainForm::~TMainForm() = default;

// ---------------------------------------------------------------------- layout

void TMainForm::CreateViews(TDownloadList *downloads, TDownloadRun *downloadRun) {
    // Each widget gets a Qt parent here, so the window's destruction frees them and the member
    // pointers own nothing.
    ViewStack = new QStackedWidget(this);
    ViewStack->setObjectName(QStringLiteral("ViewStack"));
    setCentralWidget(ViewStack);

    MainView = new QWidget(ViewStack);
    MainView->setObjectName(QStringLiteral("MainView"));
    auto *mainLayout = new QVBoxLayout(MainView);
    mainLayout->setContentsMargins(6, 6, 6, 6);
    mainLayout->setSpacing(6);

    TopSplitter = new QSplitter(Qt::Horizontal, MainView);
    TopSplitter->setObjectName(QStringLiteral("TopSplitter"));
    TopSplitter->setChildrenCollapsible(false);

    MainTabs = new QTabWidget(TopSplitter);
    MainTabs->setObjectName(QStringLiteral("MainTabs"));
    ConverterTab = new TConverterTab(FFrame, FConverter, MainTabs);
    auto *downloader =
        new TDownloadTab(FFrame, FConverter, *this, MainTabs, downloads, downloadRun);
    DownloaderTab = downloader;
    // Stands in until SetTabPage puts a real page at this index.
    DVDTab = placeholderPage(QStringLiteral("DVDTab"), tr("The DVD ripper is not available yet."),
                             MainTabs);
    // The order fixes the indexes 0, 1 and 2. ApplyBranding uses them for TabCaption and
    // TabVisible, and SetTabPage and SetOtherTabsEnabled get them by casting TPage to int. The
    // captions given here last only until ApplyBranding runs.
    MainTabs->addTab(ConverterTab, QStringLiteral("Video/Audio Converter"));
    MainTabs->addTab(DownloaderTab, QStringLiteral("Video Downloader"));
    MainTabs->addTab(DVDTab, QStringLiteral("DVD Ripper"));
    // Connected after the tabs are added, so the selection of index 0 caused by the first addTab
    // is not passed on as a tab change.
    connect(MainTabs, &QTabWidget::currentChanged, this, &TMainForm::mainTabChanged);
    auto *corner = new QWidget(MainTabs);
    corner->setObjectName(QStringLiteral("MainTabsCorner"));
    auto *cornerLayout = new QHBoxLayout(corner);
    cornerLayout->setContentsMargins(0, 0, 2, 2);
    cornerLayout->setSpacing(4);
    HomepageBtn = new QPushButton(tr("Homepage"), corner);
    HomepageBtn->setObjectName(QStringLiteral("HomepageBtn"));
    // The lambda reads the link when clicked, so a later ApplyBranding takes effect without
    // reconnecting.
    connect(HomepageBtn, &QPushButton::clicked, this, [this] { OpenBrandingLink(FHomePageLink); });
    LogsBtn = new QPushButton(tr("Logs"), corner);
    LogsBtn->setObjectName(QStringLiteral("LogsBtn"));
    LogsBtn->setToolTip(tr("Show logs"));
    // The log window listens to the menu's Logs item.
    connect(LogsBtn, &QPushButton::clicked, this, [this] {
        // The button exists before CreateMenus sets LogsAction, hence the check. Triggering a
        // disabled action does nothing, so the button has no effect until the Logs item is served.
        if (LogsAction)
            LogsAction->trigger();
    });
    cornerLayout->addWidget(HomepageBtn);
    cornerLayout->addWidget(LogsBtn);
    MainTabs->setCornerWidget(corner, Qt::TopRightCorner);
    // A download run keeps the converter and the DVD ripper out of reach.
    connect(downloader, &TDownloadTab::lockChanged, this, [this](bool locked) {
        // The members are read when the signal fires: ConversionPanel is created only further
        // down, and DVDTab may by then be a page installed by SetTabPage.
        ConverterTab->setEnabled(!locked);
        DVDTab->setEnabled(!locked);
        ConversionPanel->setEnabled(!locked);
    });

    auto *player = new QFrame(TopSplitter);
    player->setObjectName(QStringLiteral("PlayerPanel"));
    player->setFrameShape(QFrame::StyledPanel);
    player->setMinimumWidth(220);
    // The layout belongs to the frame, so no pointer is kept; PlacePlayer finds it again through
    // layout().
    new QVBoxLayout(player);
    PlayerPanel = player;

    TopSplitter->addWidget(MainTabs);
    TopSplitter->addWidget(PlayerPanel);
    // Extra width is shared about 3 to 1: of 400 added pixels, the tabs get roughly 300 and the
    // player 100.
    TopSplitter->setStretchFactor(0, 3);
    TopSplitter->setStretchFactor(1, 1);

    ConversionPanel = new TConversionPanel(FFrame, FConverter, MainView);
    // With stretch 1 against 0, added height goes to the splitter and the conversion panel keeps
    // its preferred height.
    mainLayout->addWidget(TopSplitter, 1);
    mainLayout->addWidget(ConversionPanel, 0);
    connect(this, &TMainForm::mainTabChanged, ConversionPanel, &TConversionPanel::MainTabChanged);
    connect(ConverterTab, &TConverterTab::effectsRequested, ConversionPanel,
            &TConversionPanel::ShowFiltersForMediaList);

    // The first widget added to an empty stack gets index 0 and becomes current, so the window
    // opens on the main view.
    ViewStack->addWidget(MainView);
}

// Menu lambdas fetch ConversionPanel and the link strings at the moment of the click. Actions
// without a handler here get one later through ServeMenuItem.
void TMainForm::CreateMenus() {
    FileMenu = menuBar()->addMenu(tr("&File"));
    FileMenu->setObjectName(QStringLiteral("FileMenu"));
    // Items of other subsystems go before FileSeparator (QMenu::insertAction).
    FileSeparator = FileMenu->addSeparator();
    ExitAction = FileMenu->addAction(tr("E&xit"), this, &TMainForm::ExitClick);

    EditMenu = menuBar()->addMenu(tr("&Edit"));
    EditMenu->setObjectName(QStringLiteral("EditMenu"));
    SettingsAction = EditMenu->addAction(tr("Settings..."));
    EditMenu->addAction(tr("Custom Options"), this,
                        [this] { ConversionPanel->ShowCodecOptions(); });
    EditMenu->addAction(tr("Video-Audio Effects"), this,
                        [this] { ConversionPanel->ShowFiltersForMediaList(); });

    ToolsMenu = menuBar()->addMenu(tr("&Tools"));
    ToolsMenu->setObjectName(QStringLiteral("ToolsMenu"));
    TrimAction = ToolsMenu->addAction(tr("Trim"));
    VideoToGifAction = ToolsMenu->addAction(tr("Video to GIF"));
    WatermarkAction = ToolsMenu->addAction(tr("Watermark"));
    DubAction = ToolsMenu->addAction(tr("Dub Video"));
    ToolsMenu->addSeparator();
    ParallelExportAction = ToolsMenu->addAction(tr("Export for GNU parallel..."), this, [this] {
        ConversionPanel->ExportForParallelClick();
    });
    ParallelExportAction->setObjectName(QStringLiteral("ParallelExportAction"));
    // Also the anchor for AddToolsMenuAction, which inserts new items directly before it.
    ScriptFolderAction =
        ToolsMenu->addAction(tr("Open script folder"), this, [this] { FFrame.OpenScriptFolder(); });

    HelpMenu = menuBar()->addMenu(tr("&Help"));
    HelpMenu->setObjectName(QStringLiteral("HelpMenu"));
    HelpContentsAction = HelpMenu->addAction(tr("Help contents"), this,
                                             [this] { OpenBrandingLink(FHelpContentsLink); });
    HelpContentsAction->setShortcut(QKeySequence(Qt::Key_F1));
    HomepageAction =
        HelpMenu->addAction(tr("Homepage"), this, [this] { OpenBrandingLink(FHomePageLink); });
    MoreToolsAction = HelpMenu->addAction(tr("More free tools"), this,
                                          [this] { OpenBrandingLink(FMoreToolsLink); });
    ReportBugAction =
        HelpMenu->addAction(tr("Report a bug"), this, [this] { OpenBrandingLink(FSupportLink); });
    SupportAction = HelpMenu->addAction(tr("Contact technical support"), this,
                                        [this] { OpenBrandingLink(FSupportLink); });
    HelpMenu->addSeparator();
    LogsAction = HelpMenu->addAction(tr("Logs"));
    GenerateLogsAction = HelpMenu->addAction(tr("Generate logs"));
    HelpMenu->addSeparator();
    AboutAction = HelpMenu->addAction(tr("About"));

    // Items whose windows are not connected yet stay disabled; their owners
    // enable them when they connect.
    for (QAction *a : {SettingsAction, TrimAction, VideoToGifAction, WatermarkAction, DubAction,
                       LogsAction, GenerateLogsAction, AboutAction})
        a->setEnabled(false);
}

// Disables the top-level menu entries, not the items inside, so each item keeps its own enabled
// state. Settings, if disabled before the call, is still disabled once the menus come back.
void TMainForm::SetMainMenuEnabled(bool enabled) {
    for (QMenu *menu : {FileMenu, EditMenu, ToolsMenu, HelpMenu})
        menu->menuAction()->setEnabled(enabled);
}

// Can be called again: it overwrites captions, visibility and links, and recomputes the enabled
// state of the items that use the links. The window title comes from the frame, not from the
// branding argument.
void TMainForm::ApplyBranding(const TBranding &branding) {
    setWindowTitle(FFrame.Title());
    for (int i = 0; i < 3; ++i) {
        MainTabs->setTabText(i, branding.TabCaption[i]);
        MainTabs->setTabVisible(i, branding.TabVisible[i]);
    }
    FHelpContentsLink = branding.HelpContectLink;
    FHomePageLink = branding.HelpHomePageLink;
    FMoreToolsLink = branding.HelpMoreFreeToolsLink;
    FSupportLink = branding.HelpSupportLink;
    // An empty link disables its item, so the user is not offered a command that OpenBrandingLink
    // would silently drop.
    HelpContentsAction->setEnabled(!FHelpContentsLink.isEmpty());
    HomepageAction->setEnabled(!FHomePageLink.isEmpty());
    HomepageBtn->setEnabled(!FHomePageLink.isEmpty());
    MoreToolsAction->setEnabled(!FMoreToolsLink.isEmpty());
    // Both support items share one link, so they are enabled or disabled together.
    ReportBugAction->setEnabled(!FSupportLink.isEmpty());
    SupportAction->setEnabled(!FSupportLink.isEmpty());
}

// Does nothing for an empty link; a message appears only when OpenLink returns false.
void TMainForm::OpenBrandingLink(const QString &link) {
    if (link.isEmpty() || TAppFrame::OpenLink(link))
        return;
    // Without a desktop opener nothing would happen at all: say why.
    Services::ui().showMessage(QStringLiteral("Error"),
                               QStringLiteral("Cannot open ") + link +
                                   QStringLiteral("\nNo program to open links was found; "
                                                  "install xdg-utils (xdg-open)."),
                               TMsgKind::Error);
}

// -------------------------------------------------------------------- the shell

TDownloadList *TMainForm::DownloadList() {
    // DownloaderTab is a plain QWidget because SetTabPage may install any page there. When it is
    // not a TDownloadTab the cast fails and the caller gets null.
    auto *downloader = qobject_cast<TDownloadTab *>(DownloaderTab);
    return downloader ? &downloader->List() : nullptr;
}

TDownloadRun *TMainForm::DownloadRun() {
    auto *downloader = qobject_cast<TDownloadTab *>(DownloaderTab);
    return downloader ? &downloader->Run() : nullptr;
}

void TMainForm::SetCaption(const QString &caption) {
    setWindowTitle(caption);
}

void TMainForm::SetTrayToolTip(const QString &text) {
    if (TrayIcon)
        TrayIcon->setToolTip(text);
}

void TMainForm::SetTrayIconVisible(bool visible) {
    if (TrayIcon)
        TrayIcon->setVisible(visible);
}

// The handler hangs on the firstShown signal, which is emitted once, so a registration made after
// the first showing is never called. Qt drops the connection when context is destroyed.
void TMainForm::WhenFirstShown(QObject *context, std::function<void()> handler) {
    connect(this, &TMainForm::firstShown, context, std::move(handler));
}

// ServeMenuItem and SetMenuItemEnabled use the result without a null check, so a new TMenuItem
// value needs a case here as well as an action in CreateMenus.
QAction *TMainForm::MenuAction(TMenuItem item) {
    switch (item) {
    case TMenuItem::Settings:
        return SettingsAction;
    case TMenuItem::Trim:
        return TrimAction;
    case TMenuItem::VideoToGif:
        return VideoToGifAction;
    case TMenuItem::Watermark:
        return WatermarkAction;
    case TMenuItem::Dub:
        return DubAction;
    case TMenuItem::Logs:
        return LogsAction;
    case TMenuItem::GenerateLogs:
        return GenerateLogsAction;
    case TMenuItem::About:
        return AboutAction;
    }
    return nullptr;
}

// Enables the item as well as connecting it. A second call for the same item adds a handler
// instead of replacing the first, and both then run on a click.
void TMainForm::ServeMenuItem(TMenuItem item, QObject *context, std::function<void()> handler) {
    QAction *action = MenuAction(item);
    connect(action, &QAction::triggered, context, std::move(handler));
    action->setEnabled(true);
}

void TMainForm::SetMenuItemEnabled(TMenuItem item, bool enabled) {
    MenuAction(item)->setEnabled(enabled);
}

// Repeated calls keep their order: adding A and then B gives A, B, Open script folder. Inserting
// an action does not make the menu its owner.
void TMainForm::AddToolsMenuAction(QAction *action) {
    ToolsMenu->insertAction(ScriptFolderAction, action);
}

void TMainForm::ServeSettingsButtons(QObject *context,
                                     std::function<void(bool downloaderPage)> handler) {
    // The flag tells the handler which settings page was asked for: false from the conversion
    // panel, true from the downloader page. The second button is connected only while that page is
    // a TDownloadTab.
    connect(ConversionPanel->SettingsBtn, &QPushButton::clicked, context,
            [handler] { handler(false); });
    if (auto *downloader = qobject_cast<TDownloadTab *>(DownloaderTab))
        connect(downloader->DownloadSettingsBtn, &QPushButton::clicked, context,
                [handler] { handler(true); });
}

// Replaces the page at the tab's index and deletes the old one, so page must not be the widget
// already there. Pointers that other code holds to the old page or its children become invalid.
void TMainForm::SetTabPage(TPage tab, QWidget *page) {
    const int index = int(tab);
    QWidget *old = MainTabs->widget(index);
    if (!old) {
        page->setParent(MainTabs);
    } else {
        // removeTab discards the caption and visibility, so both are read first and put back. A
        // hidden DVD tab replaced at index 2 returns at index 2, still hidden.
        const QString caption = MainTabs->tabText(index);
        const bool visible = MainTabs->isTabVisible(index);
        MainTabs->removeTab(index);
        // removeTab leaves the page alive, so it must be deleted here. Deferring that to the event
        // loop lets the call come from one of the old page's own signals.
        old->deleteLater();
        MainTabs->insertTab(index, page, caption);
        MainTabs->setTabVisible(index, visible);
    }
    // The member must follow the swap, or it would point at the page about to be deleted.
    switch (tab) {
    case ConverterPage:
        ConverterTab = qobject_cast<TConverterTab *>(page);
        break;
    case DownloaderPage:
        DownloaderTab = page;
        break;
    case DVDPage:
        DVDTab = page;
        break;
    }
}

// The excepted tab is left in whatever state it has; it is not enabled by this call.
void TMainForm::SetOtherTabsEnabled(TPage except, bool enabled) {
    for (int i = 0; i < MainTabs->count(); ++i)
        if (i != int(except))
            MainTabs->setTabEnabled(i, enabled);
}

// The stack becomes the view's parent. Adding does not switch to it; ShowRunView does, and expects
// a view that was added here first.
void TMainForm::AddRunView(QWidget *view) {
    ViewStack->addWidget(view);
}

void TMainForm::ShowRunView(QWidget *view) {
    ViewStack->setCurrentWidget(view);
}

void TMainForm::ShowMainView() {
    ViewStack->setCurrentWidget(MainView);
}

void TMainForm::PlacePlayer(QWidget *player) {
    // A layout sizes the player along with the panel; without one the player is only reparented.
    if (PlayerPanel->layout())
        PlayerPanel->layout()->addWidget(player);
    else
        player->setParent(PlayerPanel);
}

// Null when the page at the converter's place is not a TConverterTab, so callers must check the
// result.
TAddForm *TMainForm::AddingWindow() {
    return ConverterTab ? ConverterTab->AddForm : nullptr;
}

void TMainForm::SetConversionChoicesEnabled(bool enabled) {
    ConversionPanel->setEnabled(enabled);
}

void TMainForm::RefreshConversionChoices() {
    ConversionPanel->RefreshControls();
}

void TMainForm::ShowDvdFilters() {
    ConversionPanel->ShowDvdFilters();
}

void TMainForm::ShowFiltersForMediaList() {
    ConversionPanel->ShowFiltersForMediaList();
}

void TMainForm::OpenOutputFolder() {
    ConversionPanel->OpenOutDirBtnClick();
}

TEffectForm *TMainForm::FiltersWindow() {
    return ConversionPanel->FiltersForm();
}

bool TMainForm::TrayAvailable() {
    return !g_trayDisabled && QSystemTrayIcon::isSystemTrayAvailable();
}

void TMainForm::SetTrayDisabled(bool disabled) {
    g_trayDisabled = disabled;
}

// The menu and its two actions are made even without a tray, so they are never null after
// construction; only TrayIcon can be, which is why its users test it.
void TMainForm::CreateTray() {
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("TrayMenu"));
    TrayOpenAction =
        menu->addAction(QStringLiteral("Open %s").replace(QStringLiteral("%s"), FFrame.Title()),
                        this, &TMainForm::RestoreFromTray);
    TrayExitAction = menu->addAction(tr("Exit"), this, &TMainForm::TrayExitClick);
    if (!TrayAvailable())
        return;
    // Created hidden. SendToTray, ShowTrayNotice or SetTrayIconVisible shows it when needed.
    TrayIcon = new QSystemTrayIcon(QApplication::windowIcon(), this);
    TrayIcon->setToolTip(FFrame.Title());
    TrayIcon->setContextMenu(menu);
    // Clicking the balloon also hides the icon, whereas restoring by a click on the icon leaves it
    // visible.
    connect(TrayIcon, &QSystemTrayIcon::messageClicked, this, [this] {
        RestoreFromTray();
        TrayIcon->hide();
    });
    connect(TrayIcon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                // Trigger is a single click. Other reasons, such as the context menu request, must
                // not restore the window.
                if (reason == QSystemTrayIcon::DoubleClick || reason == QSystemTrayIcon::Trigger)
                    RestoreFromTray();
            });
}

void TMainForm::SendToTray() {
    if (!TrayIcon) {
        showMinimized();
        return;
    }
    // The icon comes first, so the user has a way back before the window disappears.
    TrayIcon->show();
    hide();
}

void TMainForm::RestoreFromTray() {
    // show() would leave a minimized window minimized, so that state needs showNormal. A window
    // that is merely hidden keeps its state, for example maximized, through show().
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
}

// True means the notice was handed to the tray icon, not that the user saw it. Information and
// Question both use the information icon.
bool TMainForm::ShowTrayNotice(const QString &title, const QString &text, TMsgKind kind) {
    if (!TrayIcon)
        return false;
    QSystemTrayIcon::MessageIcon icon = QSystemTrayIcon::Information;
    if (kind == TMsgKind::Warning)
        icon = QSystemTrayIcon::Warning;
    else if (kind == TMsgKind::Error)
        icon = QSystemTrayIcon::Critical;
    // Qt shows no balloon for a hidden icon, so it is made visible first.
    TrayIcon->show();
    TrayIcon->showMessage(title, text, icon);
    return true;
}

void TMainForm::TrayExitClick() {
    // The answer arrives later through the callback. Yes goes through closeEvent and so runs the
    // closing sequence, unlike ExitClick.
    Services::ui().ask(this, QStringLiteral("Warning"),
                       QStringLiteral("Are you sure you want to exit ") + FFrame.Title(),
                       TButtons::YesNo, TMsgKind::Warning, [this](TAnswer answer) {
                           if (answer == TAnswer::Yes)
                               close();
                       });
}

// ------------------------------------------------------------- frame commands

void TMainForm::ExitClick() {
    // Ends at once: the closing sequence does not run.
    SavePosition();
    // Set before quitting, so that a close event arriving during shutdown skips the closing
    // sequence and a second save.
    FCloseDone = true;
    QCoreApplication::quit();
}

void TMainForm::GoUpMessage() {
    if (FGoupHandled)
        return;
    // Set before the file is looked for, so a missing goup also counts as handled and is not
    // searched for again.
    FGoupHandled = true;
    const QString goup = TToolPaths::InstallDir() + QStringLiteral("/goup");
    if (QFileInfo(goup).isFile())
        Services::desktop().startDetached(goup, {});
}

// ------------------------------------------------------------ show and close

void TMainForm::showEvent(QShowEvent *event) {
    QMainWindow::showEvent(event);
    if (FFirstShown)
        return;
    // Set before the sequence runs, because a show event arriving during it would otherwise start
    // it a second time.
    FFirstShown = true;
    // Runs before firstShown is emitted, so handlers registered with WhenFirstShown start after
    // this call has returned.
    FFrame.RunFirstShowSequence(FFrame.CommandLine());
    emit firstShown();
    // One relayout, then to the front.
    if (centralWidget() && centralWidget()->layout())
        centralWidget()->layout()->activate();
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
        raise();
        activateWindow();
    }
}

void TMainForm::closeEvent(QCloseEvent *event) {
    // The close query never refuses.
    if (!FCloseDone) {
        // Set first, so another close event raised while the sequence runs goes straight to
        // accept.
        FCloseDone = true;
        SavePosition();
        FFrame.RunCloseSequence();
        if (TrayIcon)
            TrayIcon->hide();
    }
    // Also reached by repeated close events. The quit below is queued with a zero timer, so it
    // happens after this event has been fully handled.
    event->accept();
    QMainWindow::closeEvent(event);
    // The main window is the application: closing it ends the program even while
    // other windows are open.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}

// ------------------------------------------------------------- window position

void TMainForm::LoadPosition() {
    // Without a data folder or a stored file the window keeps its default size.
    if (FFrame.Folders().AppData.isEmpty() || !QFileInfo::exists(FFrame.Folders().PosDat()))
        return;
    QSettings pos(FFrame.Folders().PosDat(), QSettings::IniFormat);
    // Reverses the Base64 step in SavePosition. A missing key gives an empty array and is skipped;
    // restoreGeometry rejects data it doesn't recognise and leaves the window as it is.
    const QByteArray geometry =
        QByteArray::fromBase64(pos.value(QStringLiteral("MainForm/Geometry")).toByteArray());
    if (!geometry.isEmpty())
        restoreGeometry(geometry);
}

void TMainForm::SavePosition() {
    // Saves only into a data folder that already exists; otherwise the position is silently not
    // kept.
    if (FFrame.Folders().AppData.isEmpty() || !QFileInfo(FFrame.Folders().AppData).isDir())
        return;
    QSettings pos(FFrame.Folders().PosDat(), QSettings::IniFormat);
    // Geometry is binary, so Base64 stores it as plain ASCII text in the INI file. Key and
    // encoding must match LoadPosition.
    pos.setValue(QStringLiteral("MainForm/Geometry"),
                 QString::fromLatin1(saveGeometry().toBase64()));
    pos.sync();
}
