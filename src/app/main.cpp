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
#include "dvd/dvdreader.h"
#include "dvd/dvdtab.h"
#include "logform.h"
#include "mainform.h"
#include "media/mediaadder.h"
#include "player/playerwindows.h"
#include "progressview.h"
#include "qtuserinterface.h"
#include "run/apprunhost.h"
#include "run/converter.h"
#include "screenshots.h"
#include "settingsform.h"
#include "singlewindow.h"
#include "skin.h"
#include "tools/toolwindows.h"
#include "workbench/headlesssession.h"
#include "workbench/workbench.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QIcon>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <algorithm>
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

// Branding: name, version and links; its failure is shown and ends the start.
bool LoadBranding(TBranding &branding) {
    QString error;
    if (branding.Load(TToolPaths::InstallDir() + QLatin1Char('/') + TBranding::FileName(), &error))
        return true;
    Services::ui().showMessage(QStringLiteral("Error"), error, TMsgKind::Error);
    return false;
}

// A run on the terminal (--quit-when-done, --dvd, --download): the workbench's
// converter, ripper and downloader without any window. Only Qt Core is started, so no
// display or platform plugin is needed; questions and messages go to the terminal.
int RunHeadless(int argc, char **argv, const TStartOptions &options) {
    // Qt's own options mean nothing here: Qt gets the program name only.
    int coreArgc = argc > 0 ? 1 : 0;
    QCoreApplication app(coreArgc, argv);
    TSignalWatcher terminationWatcher;
    TBranding &branding = TBranding::Instance();
    if (!LoadBranding(branding))
        return 1;
    QCoreApplication::setApplicationName(branding.Name);
    QCoreApplication::setApplicationVersion(branding.Version);

    TWorkbench bench(branding.Name, branding.Version, options.ProgramArguments);
    if (!bench.Start())
        return 1;
    THeadlessSession session(bench, options, stdout);
    session.Prepare();
    QObject::connect(&session, &THeadlessSession::finished, &app, [&session] {
        QTimer::singleShot(0, &session, [&session] {
            session.Close();
            QCoreApplication::exit(0);
        });
    });
    QObject::connect(&terminationWatcher, &TSignalWatcher::terminationRequested, &session,
                     &THeadlessSession::Terminate);
    QTimer::singleShot(0, &session, &THeadlessSession::Start);
    const int loop = app.exec();
    session.Close();
    return loop != 0 ? loop : std::max(session.Result(), 0);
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
    // --hosts FILE: this session's remote hosts, in the windows and headless alike.
    if (!options.HostsFile.isEmpty()) {
        QFile hostsFile(options.HostsFile);
        if (!hostsFile.open(QIODevice::ReadOnly | QIODevice::Text)) {
            std::fprintf(stderr, "Cannot read the hosts file %s: %s\n",
                         qPrintable(options.HostsFile), qPrintable(hostsFile.errorString()));
            return 2;
        }
        TAppRunHost::SetRemoteHostsOverride(QString::fromUtf8(hostsFile.readAll()));
    }
    if (options.Headless())
        return RunHeadless(argc, argv, options);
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
    // With --screenshots, --dvd FOLDER and --download LINKS.txt fill the tabs.
    const bool dvdRip = !options.DvdFolder.isEmpty();
    const bool headlessDownload = !options.DownloadList.isEmpty();
    if (!screenshots)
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
    if (!LoadBranding(branding))
        return EndAfterMessages(app, 1);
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
    // The workbench builds the converter, the DVD ripper and the downloader; the
    // windows are views on them.
    TWorkbench bench(branding.Name, branding.Version, options.ProgramArguments);
    bench.Start();
    if (terminated)
        return 0;
    TAppFrame &frame = bench.Frame();
    TConverter &converter = bench.Converter();
    // A list file on the command line is probed while the windows are built.
    if (!options.ListFile.isEmpty() && converter.Adder().AddFileListFile(options.ListFile)) {
        frame.SetListFileAddingStarted();
        converter.Adder().StartProbesNow();
    }
    TMainForm form(frame, converter, branding, nullptr, &bench.DownloadList(),
                   &bench.DownloadRun());
    windowsUi.setMainForm(&form);
    mainForm = &form;
    std::vector<std::unique_ptr<QWidget>> windows;
    windows.push_back(TAboutForm::CreateFor(branding, form)); // About
    windows.push_back(TLogForm::CreateFor(form));             // Encoder Logs
    windows.push_back(TSettingsForm::CreateFor(form));        // Settings
    const auto tools = TToolWindows::Install(form, branding); // Dub, Video to GIF, Watermark

    TProgressView::Install(form); // the conversion progress view
    TDVDTab *dvdTab = TDVDTab::Install(form, bench.DVDRun(), bench.DVDReader()); // DVD ripper
    TPlayerWindows::Install(form); // small player, Preview, Trim
    if (TSingleWindow::OpensWindow(options))
        new TSingleWindow(branding.Name, form, frame); // later starts' files; owned by form

    // A fatal start-up failure has been shown; the program ends here.
    if (frame.QuitRequested())
        return EndAfterMessages(app, 1);

    // 4. Run.
    int result = 0;
    // The settings are read by now: an adding begun before gets their languages
    // before it appends its first item.
    converter.Adder();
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
            const bool busy = converter.Adder().IsAdding() ||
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
        return 0;
    const int loop = RunMainLoop(app);
    return loop != 0 ? loop : result;
}
