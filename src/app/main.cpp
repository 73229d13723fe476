#include "aboutform.h"
#include "app/appframe.h"
#include "app/branding.h"
#include "app/busycursor.h"
#include "app/services.h"
#include "app/signalwatcher.h"
#include "app/startoptions.h"
#include "app/userinterface.h"
#include "download/downloadlist.h"
#include "download/downloadtab.h"
#include "download/headlessdownload.h"
#include "dvd/dvdheadless.h"
#include "dvd/dvdreader.h"
#include "dvd/dvdtab.h"
#include "logform.h"
#include "mainform.h"
#include "media/mediaadder.h"
#include "player/playerwindows.h"
#include "progressview.h"
#include "qtuserinterface.h"
#include "run/apprunhost.h"
#include "run/conversionrun.h"
#include "run/converter.h"
#include "run/headlessrun.h"
#include "screenshots.h"
#include "settingsform.h"
#include "singlewindow.h"
#include "skin.h"
#include "tools/toolwindows.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QIcon>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <vector>

namespace {
// Puts the console user back when main ends, so nothing points at a window.
struct UiGuard {
    ~UiGuard() {
        Services::setUi(nullptr);
        TBusyCursor::setHandler({});
    }
};

// The program's one event loop.
int RunMainLoop(QApplication &app) {
    return app.exec();
}

// A start that cannot go on: the messages shown so far (they do not wait) stay
// until the user has closed them, the main loop running meanwhile; then the program
// ends with code. A termination signal ends it at once.
int EndAfterMessages(QApplication &app, int code) {
    bool open = false;
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->isVisible() && qobject_cast<QMessageBox *>(window))
            open = true;
    if (open) {
        QApplication::setQuitOnLastWindowClosed(true);
        RunMainLoop(app);
    }
    return code;
}

// Without a display the windows live offscreen, whose platform plugin remarks on
// every raise() and size hint: those remarks mean nothing on a terminal.
void QuietOffscreenHandler(QtMsgType type, const QMessageLogContext &context,
                           const QString &message) {
    if (type == QtWarningMsg && message.startsWith(QLatin1String("This plugin does not support")))
        return;
    qt_message_output(type, context, message);
}
} // namespace

int main(int argc, char **argv) {
    // The command line is read from a copy of argv before Qt sees it: Qt's windowing
    // layer takes some options for its own (xcb reads "--title" as "-title").
    const QStringList arguments = TStartOptions::FromArgv(argc, argv);
    const TStartOptions options = TStartOptions::Parse(arguments);
    if (options.Help) {
        std::fputs(qPrintable(TStartOptions::HelpText(arguments.value(0))), stdout);
        return 0;
    }
    if (!options.Error.isEmpty()) {
        std::fprintf(stderr, "%s\n%s", qPrintable(options.Error),
                     qPrintable(TStartOptions::HelpText(arguments.value(0))));
        return 2;
    }
    // A run from a terminal without a display keeps its windows offscreen.
    if ((options.QuitWhenDone || !options.DvdFolder.isEmpty() || !options.DownloadList.isEmpty()) &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen")
        qInstallMessageHandler(QuietOffscreenHandler);
    // Players embed MPlayer's picture into native child windows of their own.
    QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
    // Qt gets the program name and its own options only.
    std::vector<QByteArray> qtArguments;
    for (const QString &argument : options.QtArguments)
        qtArguments.push_back(argument.toLocal8Bit());
    std::vector<char *> qtArgv;
    for (QByteArray &argument : qtArguments)
        qtArgv.push_back(argument.data());
    qtArgv.push_back(nullptr);
    int qtArgc = static_cast<int>(qtArguments.size());
    QApplication app(qtArgc, qtArgv.data());
    // A session that ends the program (SIGTERM, SIGINT, SIGHUP) gets the closing
    // sequence, as if the main window were closed.
    TSignalWatcher terminationWatcher;

    // Screenshot runs answer nothing: their messages go to standard error.
    const bool screenshots = !options.ScreenshotsDir.isEmpty();
    UiGuard guard;
    TQtUserInterface windowsUi;
    const bool dvdRip = !options.DvdFolder.isEmpty();
    const bool headlessDownload = !options.DownloadList.isEmpty();
    if (!screenshots && !options.QuitWhenDone && !dvdRip && !headlessDownload)
        Services::setUi(&windowsUi);
    TBusyCursor::setHandler([](bool busy) {
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    });

    // 1. Branding and title.
    const QString installDir = TToolPaths::InstallDir();
    TBranding &branding = TBranding::Instance();
    QString error;
    if (!branding.Load(installDir + QLatin1Char('/') + TBranding::FileName(), &error)) {
        Services::ui().showMessage(QStringLiteral("Error"), error, TMsgKind::Error);
        return EndAfterMessages(app, 1);
    }
    QCoreApplication::setApplicationName(branding.Name);
    QCoreApplication::setApplicationVersion(branding.Version);
    Skin::ApplySkin(branding); // the run buttons' style
    QGuiApplication::setDesktopFileName(QStringLiteral("org.example.vantri"));
    // One main window per user: a start that would open a second one hands its
    // command line (files opened from the file manager) to the open window and ends.
    if (int code = 0; TSingleWindow::HandOverToOpenWindow(branding.Name, options, &code))
        return code;

    // 2. Application icon.
    const QString iconPath = installDir + QStringLiteral("/icon.png");
    const QIcon icon(iconPath);
    if (icon.isNull() || icon.availableSizes().isEmpty()) {
        Services::ui().showMessage(QStringLiteral("Error"),
                                   QStringLiteral("Cannot load ") + iconPath, TMsgKind::Error);
        return EndAfterMessages(app, 1);
    }
    QApplication::setWindowIcon(icon);

    // 3. The main window (its state first), then the other windows in this order:
    //    About, adding progress, Properties, Encoder Logs, Profile Editor, Settings,
    //    Filters, Trim, Preview, Codec Options, Dub, Video to GIF, Batch add,
    //    Watermark, video adding. Each is created here with one line.
    // A termination signal closes the main window (its closing sequence) once it
    // exists and ends the main loop; the main loop is not entered after it.
    bool terminated = false;
    QPointer<TMainForm> mainForm;
    QObject::connect(&terminationWatcher, &TSignalWatcher::terminationRequested,
                     &terminationWatcher, [&mainForm, &terminated] {
                         terminated = true;
                         if (mainForm)
                             mainForm->close();
                         QCoreApplication::exit(0);
                     });
    TAppFrame frame(branding.Name);
    frame.SetVersion(branding.Version);
    frame.SetCommandLine(options.ProgramArguments);
    frame.Startup();
    if (terminated)
        return 0;
    TConverter converter(frame.Title(), frame.Folders(), frame.Tools(), frame.TempFiles());
    QObject::connect(&frame, &TAppFrame::stopEncodersRequested, &converter, &TConverter::StopAll);
    QObject::connect(&converter.RunHost(), &TAppRunHost::saveChoicesRequested, &frame,
                     &TAppFrame::saveMainChoicesRequested);
    // --hosts FILE: this session's remote hosts.
    if (!options.HostsFile.isEmpty()) {
        QFile hostsFile(options.HostsFile);
        if (!hostsFile.open(QIODevice::ReadOnly | QIODevice::Text)) {
            std::fprintf(stderr, "Cannot read the hosts file %s: %s\n",
                         qPrintable(options.HostsFile), qPrintable(hostsFile.errorString()));
            return 2;
        }
        TAppRunHost::SetRemoteHostsOverride(QString::fromUtf8(hostsFile.readAll()));
    }
    // --quit-when-done: the run's progress on the terminal, the end with the run. It
    // follows the log from here on, before the list file's adding reports anything.
    int headlessResult = -1;
    std::unique_ptr<THeadlessRun> headless;
    if (options.QuitWhenDone)
        headless = std::make_unique<THeadlessRun>(converter.Run(), stdout);
    // A list file on the command line is probed while the windows are built.
    if (const QString list = TAppFrame::ListFileArgument(options.ProgramArguments);
        !list.isEmpty() && converter.Adder().AddFileListFile(list)) {
        frame.SetListFileAddingStarted();
        converter.Adder().startProbesNow();
    }
    TMainForm form(frame, converter, branding);
    windowsUi.setMainForm(&form);
    mainForm = &form;
    std::vector<std::unique_ptr<QWidget>> windows;
    windows.push_back(TAboutForm::CreateFor(branding, form)); // About
    windows.push_back(TLogForm::CreateFor(form));             // Encoder Logs
    windows.push_back(TSettingsForm::CreateFor(form));        // Settings
    const auto tools = TToolWindows::Install(form, branding); // Dub, Video to GIF, Watermark

    TProgressView::Install(form);             // the conversion progress view
    TDVDTab *dvdTab = TDVDTab::Install(form); // the DVD ripper tab
    TPlayerWindows::Install(form);            // small player, Preview, Trim
    if (TSingleWindow::OpensWindow(options))
        new TSingleWindow(branding.Name, form, frame); // later starts' files; owned by form

    if (headless) {
        QObject::connect(headless.get(), &THeadlessRun::finished, &form, [&](int code) {
            headlessResult = code;
            QTimer::singleShot(0, &form, &QWidget::close);
        });
        QObject::connect(headless.get(), &THeadlessRun::stopRequested, &converter.Adder(),
                         &TMediaAdder::abort);
        // The start request of the first showing may wait for the adding of a list
        // file; the check comes after it.
        QObject::connect(&form, &TMainForm::firstShown, headless.get(), [&] {
            auto check = [&] {
                QTimer::singleShot(0, headless.get(), &THeadlessRun::CheckStarted);
            };
            if (!converter.Adder().isAdding()) {
                check();
                return;
            }
            QObject::connect(&converter.Adder(), &TMediaAdder::finished, headless.get(), check,
                             Qt::SingleShotConnection);
        });
    }

    // --dvd: a DVD rip without windows, with the tab's reader, job list and settings.
    std::unique_ptr<THeadlessDVD> dvdHeadless;
    if (dvdRip && !screenshots) {
        TDVDRipRequest request;
        request.Folder = options.DvdFolder;
        request.Title = options.DvdTitle;
        request.Audio = options.DvdAudio;
        request.Subtitle = options.DvdSubtitle;
        request.Chapters = options.DvdChapters;
        request.Output = options.DvdOutput;
        dvdHeadless = std::make_unique<THeadlessDVD>(dvdTab->Reader(), dvdTab->Run(),
                                                     converter.Options(), request, stdout);
        QObject::connect(dvdHeadless.get(), &THeadlessDVD::finished, &form, [&](int code) {
            headlessResult = code;
            QTimer::singleShot(0, &form, &QWidget::close);
        });
        QObject::connect(&form, &TMainForm::firstShown, dvdHeadless.get(),
                         [&] { QTimer::singleShot(0, dvdHeadless.get(), &THeadlessDVD::Start); });
    }

    // --download LINKS.txt: the downloader's adding and run, progress on the terminal.
    std::unique_ptr<THeadlessDownload> download;
    if (headlessDownload && !screenshots) {
        auto *tab = qobject_cast<TDownloadTab *>(form.DownloaderTab);
        if (!tab)
            return 2;
        download = std::make_unique<THeadlessDownload>(tab->List(), tab->Run(), stdout);
        download->SetSettingsSource([tab] { return tab->RunSettings(); });
        QObject::connect(download.get(), &THeadlessDownload::finished, &form, [&](int code) {
            headlessResult = code;
            QTimer::singleShot(0, &form, &QWidget::close);
        });
        // tab is local to this block: the handlers keep a copy of the pointer.
        QObject::connect(&form, &TMainForm::firstShown, download.get(), [&, tab] {
            QTimer::singleShot(0, download.get(), [&, tab] {
                tab->PrepareList();
                download->Start(options.DownloadList, options.Playlists);
            });
        });
        // Ctrl+C: the closing sequence stops the run; the status says so.
        QObject::connect(&terminationWatcher, &TSignalWatcher::terminationRequested, &form,
                         [&] { headlessResult = THeadlessDownload::Interrupted; });
    }

    // A fatal start-up failure has been shown; the program ends here.
    if (frame.QuitRequested())
        return EndAfterMessages(app, 1);

    // 4. Run.
    int result = 0;
    // The settings are read by now: an adding begun before gets their languages
    // before it appends its first item.
    converter.Adder();
    // A run that ends with its work and shows nothing (offscreen) does not paint its
    // windows: nobody sees them, and the painting would take time from the tools.
    if ((options.QuitWhenDone || dvdRip || headlessDownload) && !screenshots &&
        QGuiApplication::platformName() == QLatin1String("offscreen"))
        form.setUpdatesEnabled(false);
    form.show();
    if (screenshots) {
        // With --dvd FOLDER the disc is read into the DVD tab and with --download
        // LINKS.txt the links are added to the downloader (nothing is ripped or
        // downloaded), so that the tabs show a disc and rows; a list file fills the
        // converter. The pictures are taken once all of that is done.
        auto *downloads = qobject_cast<TDownloadTab *>(form.DownloaderTab);
        QTimer::singleShot(0, &form, [&, downloads] {
            if (dvdRip && dvdTab) {
                dvdTab->DVDFolderEdit->setText(options.DvdFolder);
                dvdTab->ReadDVDBtnClick();
            }
            if (headlessDownload && downloads) {
                downloads->PrepareList();
                downloads->List().AddLinks(TScreenshots::ReadLines(options.DownloadList));
            }
        });
        auto *waitTimer = new QTimer(&form);
        auto *waited = new QElapsedTimer;
        waited->start();
        QObject::connect(waitTimer, &QTimer::timeout, &form, [&, downloads, waitTimer, waited] {
            const bool busy = converter.Adder().isAdding() ||
                              (downloads && downloads->List().IsBusy()) ||
                              (dvdTab && dvdTab->Reader().IsReading());
            if (busy && waited->elapsed() < 180000)
                return;
            waitTimer->stop();
            delete waited;
            QStringList written =
                TScreenshots::grabMainTabs(form.MainTabs, &form, options.ScreenshotsDir);
            written += TScreenshots::grabAllWindows(options.ScreenshotsDir);
            for (const QString &path : written)
                std::printf("%s\n", qPrintable(QDir::toNativeSeparators(path)));
            std::fflush(stdout);
            result = written.isEmpty() ? 1 : 0;
            form.close();
        });
        waitTimer->start(300);
    }
    if (terminated)
        return headlessDownload ? int(THeadlessDownload::Interrupted) : 0;
    const int loop = RunMainLoop(app);
    if (headlessResult >= 0 && loop == 0)
        return headlessResult;
    return loop != 0 ? loop : result;
}
