#include "app/appcore.h"
#include "app/branding.h"
#include "app/busycursor.h"
#include "app/services.h"
#include "app/startoptions.h"
#include "app/userinterface.h"
#include "logform.h"
#include "mainform.h"
#include "qtuserinterface.h"
#include "screenshots.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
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
} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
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
    if (!screenshots)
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
    std::vector<std::unique_ptr<QWidget>> windows;
    windows.push_back(TLogForm::CreateFor(core, form)); // Encoder Logs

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
    const int loop = app.exec();
    return loop != 0 ? loop : result;
}
