#include "aboutform.h"
#include "app/appcore.h"
#include "app/branding.h"
#include "app/busycursor.h"
#include "app/services.h"
#include "app/signalwatcher.h"
#include "app/startoptions.h"
#include "app/userinterface.h"
#include "logform.h"
#include "mainform.h"
#include "progressview.h"
#include "qtuserinterface.h"
#include "run/conversionrun.h"
#include "run/headlessrun.h"
#include "screenshots.h"
#include "settingsform.h"
#include "skin.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QTimer>

#include <cstdio>
#include <cstring>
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
} // namespace

int main(int argc, char **argv) {
    // A run from a terminal without a display keeps its windows offscreen, and the
    // help needs no display either.
    for (int i = 1; i < argc; ++i)
        if ((std::strcmp(argv[i], "--quit-when-done") == 0 || std::strcmp(argv[i], "--help") == 0 ||
             std::strcmp(argv[i], "-h") == 0) &&
            qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") &&
            qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // A session that ends the program (SIGTERM, SIGINT, SIGHUP) gets the closing
    // sequence, as if the main window were closed.
    TSignalWatcher terminationWatcher;
    const TStartOptions options = TStartOptions::Parse(QCoreApplication::arguments());
    if (options.Help) {
        std::fputs(qPrintable(TStartOptions::HelpText(QCoreApplication::arguments().value(0))),
                   stdout);
        return 0;
    }
    if (!options.Error.isEmpty()) {
        std::fprintf(stderr, "%s\n%s", qPrintable(options.Error),
                     qPrintable(TStartOptions::HelpText(QCoreApplication::arguments().value(0))));
        return 2;
    }

    // Screenshot runs answer nothing: their messages go to standard error.
    const bool screenshots = !options.ScreenshotsDir.isEmpty();
    UiGuard guard;
    TQtUserInterface windowsUi;
    if (!screenshots && !options.QuitWhenDone)
        Services::setUi(&windowsUi);
    TBusyCursor::setHandler([](bool busy) {
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    });

    // 1. Branding and title.
    const QString installDir = TAppCore::InstallDir();
    TBranding &branding = TBranding::Instance();
    QString error;
    if (!branding.Load(installDir + QLatin1Char('/') + TBranding::FileName(), &error)) {
        Services::ui().showMessage(QStringLiteral("Error"), error, TMsgKind::Error);
        return 1;
    }
    QCoreApplication::setApplicationName(branding.Name);
    QCoreApplication::setApplicationVersion(branding.Version);
    Skin::ApplySkin(branding); // the run buttons' style

    // 2. Application icon.
    const QString iconPath = installDir + QStringLiteral("/icon.png");
    const QIcon icon(iconPath);
    if (icon.isNull() || icon.availableSizes().isEmpty()) {
        Services::ui().showMessage(QStringLiteral("Error"),
                                   QStringLiteral("Cannot load ") + iconPath, TMsgKind::Error);
        return 1;
    }
    QApplication::setWindowIcon(icon);

    // 3. The main window (its state first), then the other windows in this order:
    //    About, adding progress, Properties, Encoder Logs, Profile Editor, Settings,
    //    Filters, Trim, Preview, Codec Options, Dub, Video to GIF, Batch add,
    //    Watermark, video adding. Each is created here with one line.
    TAppCore core(branding.Name);
    core.FVersion = branding.Version;
    core.FCommandLine = options.ProgramArguments;
    core.Startup();
    TMainForm form(core, branding);
    windowsUi.setMainForm(&form);
    // The end is also forced on every event loop, a message box's among them, and the
    // main loop is not entered after it.
    bool terminated = false;
    QObject::connect(&terminationWatcher, &TSignalWatcher::terminationRequested, &form,
                     [&form, &terminated] {
                         terminated = true;
                         form.close();
                         QCoreApplication::exit(0);
                     });
    std::vector<std::unique_ptr<QWidget>> windows;
    windows.push_back(TAboutForm::CreateFor(branding, form)); // About
    windows.push_back(TLogForm::CreateFor(core, form)); // Encoder Logs
    windows.push_back(TSettingsForm::CreateFor(core, form)); // Settings

    TProgressView::Install(core, form); // the conversion progress view

    // --quit-when-done: the run's progress on the terminal, the end with the run.
    int headlessResult = -1;
    std::unique_ptr<THeadlessRun> headless;
    if (options.QuitWhenDone && core.FConversionRun) {
        headless = std::make_unique<THeadlessRun>(*core.FConversionRun, stdout);
        QObject::connect(headless.get(), &THeadlessRun::finished, &form, [&](int code) {
            headlessResult = code;
            QTimer::singleShot(0, &form, &QWidget::close);
        });
        QObject::connect(&form, &TMainForm::firstShown, headless.get(), [&] {
            QTimer::singleShot(0, headless.get(), &THeadlessRun::CheckStarted);
        });
    }

    // A fatal start-up failure has been shown; the program ends here.
    if (core.QuitRequested())
        return 1;

    // 4. Run.
    int result = 0;
    form.show();
    if (screenshots) {
        QTimer::singleShot(300, &form, [&] {
            const QStringList written = TScreenshots::grabAllWindows(options.ScreenshotsDir);
            for (const QString &path : written)
                std::printf("%s\n", qPrintable(QDir::toNativeSeparators(path)));
            std::fflush(stdout);
            result = written.isEmpty() ? 1 : 0;
            form.close();
        });
    }
    if (terminated)
        return 0;
    const int loop = app.exec();
    if (headlessResult >= 0 && loop == 0)
        return headlessResult;
    return loop != 0 ? loop : result;
}
