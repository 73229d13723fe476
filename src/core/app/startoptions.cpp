#include "startoptions.h"

#include <QFileInfo>

TStartOptions TStartOptions::Parse(const QStringList &arguments) {
    TStartOptions o;
    o.ProgramArguments << (arguments.isEmpty() ? QStringLiteral("vantri") : arguments.first());
    bool optionsEnded = false;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &arg = arguments.at(i);
        if (optionsEnded || !arg.startsWith(QLatin1String("--"))) {
            o.ProgramArguments << arg;
            continue;
        }
        if (arg == QLatin1String("--")) {
            optionsEnded = true;
        } else if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            o.Help = true;
        } else if (arg == QLatin1String("--quit-when-done")) {
            o.QuitWhenDone = true;
        } else if (arg == QLatin1String("--screenshots") ||
                   arg.startsWith(QLatin1String("--screenshots="))) {
            if (arg.contains(QLatin1Char('='))) {
                o.ScreenshotsDir = arg.section(QLatin1Char('='), 1);
            } else if (i + 1 < arguments.size()) {
                o.ScreenshotsDir = arguments.at(++i);
            }
            if (o.ScreenshotsDir.isEmpty())
                o.Error = QStringLiteral("--screenshots needs a folder");
        } else {
            o.Error = QStringLiteral("Unknown option: ") + arg;
        }
    }
    return o;
}

QString TStartOptions::HelpText(const QString &program) {
    const QString name = QFileInfo(program).fileName().isEmpty() ? QStringLiteral("vantri")
                                                                 : QFileInfo(program).fileName();
    return QStringLiteral(
               "Usage: %1 [options] [LISTFILE.txt [runasap]]\n"
               "\n"
               "  LISTFILE.txt          add every file named in the list (one path a line)\n"
               "  runasap               start the conversion at once (second argument)\n"
               "\n"
               "Options:\n"
               "  --help                show this text and exit\n"
               "  --screenshots DIR     render every window to a PNG file in DIR and exit\n"
               "  --quit-when-done      with runasap: print the progress and every file that\n"
               "                        was not added or not converted on the terminal, and\n"
               "                        exit when the run ends with\n"
               "                          0  every file was added and converted\n"
               "                          1  a file was not added, or failed to convert (its\n"
               "                             tool failed or could not start, or its output is\n"
               "                             missing or empty)\n"
               "                          2  nothing was started\n"
               "                          3  the run was stopped (Ctrl+C stops the run)\n"
               "  --                    end of options\n")
        .arg(name);
}
