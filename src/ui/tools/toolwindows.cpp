/*
 * Creates the tool windows, hooks them to their menu entries and arranges the version check. The
 * windows are built once here and the same objects are shown again at each use. Paths are
 * collected from the frame during installation, while the main options are fetched through a
 * callback when a tool asks for them. The returned object owns the windows, so it has to be kept
 * for as long as the menu entries are in use.
 */
#include "toolwindows.h"

#include "dubform.h"
#include "updatedownloaderform.h"
#include "videotogifform.h"
#include "watermarkform.h"

#include "app/appframe.h"
#include "app/branding.h"
#include "app/uishell.h"
#include "run/converter.h"
#include "settings/settings.h"
#include "update/startupupdatecheck.h"

#include <QAction>

// Defined here because unique_ptr needs the complete window classes to delete them, and the header
// only declares their names.
TToolWindows::~TToolWindows() = default;

std::unique_ptr<TToolWindows> TToolWindows::Install(TUiShell &shell, const TBranding &branding) {
    // The constructor is private, which rules out make_unique.
    std::unique_ptr<TToolWindows> tools(new TToolWindows);
    TAppFrame &frame = shell.Frame();
    TConverter &converter = shell.Converter();
    TToolEnvironment env;
    env.FFmpegPath = frame.Tools().FFmpeg;
    env.ConvertPath = frame.Tools().Convert;
    env.TempFolder = frame.Folders().Temp;
    env.InfoDatPath = frame.Folders().InfoDat();
    // Evaluated at each call, so a tool gets the options of that moment. The captured reference
    // requires the converter to outlive the windows.
    env.MainOptions = [&converter] { return converter.Options(); };

    tools->VideoToGif = std::make_unique<TVideoToGIFForm>(env);
    tools->Watermark = std::make_unique<TWatermarkForm>(env);
    tools->Dub = std::make_unique<TDubForm>(env);
    for (QDialog *window : std::initializer_list<QDialog *>{
             tools->VideoToGif.get(), tools->Watermark.get(), tools->Dub.get()})
        window->setWindowModality(Qt::ApplicationModal); // the main window waits
    auto open = [](QDialog *window) {
        window->show();
        window->raise();
        window->activateWindow();
    };
    shell.ServeMenuItem(TUiShell::TMenuItem::VideoToGif, tools->VideoToGif.get(),
                        [w = tools->VideoToGif.get(), open] { open(w); });
    shell.ServeMenuItem(TUiShell::TMenuItem::Watermark, tools->Watermark.get(),
                        [w = tools->Watermark.get(), open] { open(w); });
    shell.ServeMenuItem(TUiShell::TMenuItem::Dub, tools->Dub.get(),
                        [w = tools->Dub.get(), open] { open(w); });

    tools->UpdateDownloader = std::make_unique<TUpdateDownloaderForm>(frame.Tools().Youtubedl);
    QAction *update = new QAction(QStringLiteral("Update video downloader"), shell.Window());
    update->setObjectName(QStringLiteral("UpdateDownloaderAction"));
    shell.AddToolsMenuAction(update);
    QObject::connect(update, &QAction::triggered, tools->UpdateDownloader.get(),
                     [w = tools->UpdateDownloader.get()] { w->ShowAndRun(); });

    // The version check starts while the main window's saved choices are loaded at
    // its first showing, and never holds anything up.
    tools->UpdateCheck = new TStartupUpdateCheck(tools.get());
    TStartupUpdateCheck::TValues values;
    values.HomePageLink = branding.HelpHomePageLink;
    values.CheckForUpdatesLink = branding.HelpCheckForUpdatesLink;
    values.Title = frame.Title();
    // The signal may come more than once; started lives in the mutable lambda and lets only the
    // first one through. The Update setting is read at that moment instead of during installation,
    // so a value loaded in between counts.
    QObject::connect(&frame, &TAppFrame::loadMainChoicesRequested, tools->UpdateCheck,
                     [check = tools->UpdateCheck, values, started = false]() mutable {
                         if (started)
                             return;
                         started = true;
                         TStartupUpdateCheck::TValues now = values;
                         now.Enabled = TSettings::Instance().Update;
                         check->Start(now);
                     });
    return tools;
}
