/*
 * Splits a command line into the arguments meant for Qt and those of the program, and turns the
 * latter into option fields. FromArgv decodes the raw arguments; Parse then walks them once,
 * trying Qt's options first, then its own, and keeping the rest as positional arguments. The list
 * file and runasap are read from those positional arguments after the walk. A bad option does not
 * stop the walk: it sets Error, where a later message replaces an earlier one.
 */
#include "startoptions.h"

#include <QFileInfo>

namespace {

// The options of Qt's application object and its platform plugins (xcb, wayland),
// with whether each takes the next argument as its value.
struct QtOption {
    // Spelled without leading dashes, as qtOption strips them before comparing.
    const char *name;
    bool takesValue;
};
constexpr QtOption kQtOptions[] = {
    {"platform", true},
    {"platformpluginpath", true},
    {"platformtheme", true},
    {"plugin", true},
    {"qwindowgeometry", true},
    {"geometry", true},
    {"qwindowtitle", true},
    {"title", true},
    {"qwindowicon", true},
    {"icon", true},
    {"session", true},
    {"style", true},
    {"stylesheet", true},
    {"display", true},
    {"name", true},
    {"visual", true},
    {"reverse", false},
    {"widgetcount", false},
    {"nograb", false},
    {"dograb", false},
    {"sync", false},
    {"cmap", false},
    {"testability", false},
};

// This program's own options (without "--"); their spelling is never Qt's.
bool isOwnOption(const QString &name) {
    static const QStringList own = {
        "help",  "quit-when-done", "playlists", "download", "screenshots", "dvd",
        "title", "audio",          "subtitle",  "chapters", "output",      "hosts"};
    return own.contains(name);
}

// The Qt option that arg names ("-style", or "--style" when not one of ours); null
// when it is none.
const QtOption *qtOption(const QString &arg) {
    // A lone "-" is too short to be an option and ends up among the positional arguments.
    if (arg.size() < 2 || !arg.startsWith(QLatin1Char('-')))
        return nullptr;
    const bool doubleDash = arg.startsWith(QLatin1String("--"));
    const QString name = arg.mid(doubleDash ? 2 : 1);
    // "title" is in both lists, so the dashes decide: "-title X" goes to Qt, while "--title 3"
    // chooses the DVD title.
    if (doubleDash && isOwnOption(name))
        return nullptr;
    // The value is joined to this option by "=", so it is matched by prefix and the next argument
    // is left alone. The entry is static because its address is returned.
    if (name.startsWith(QLatin1String("qmljsdebugger="))) {
        static constexpr QtOption debugger{"qmljsdebugger", false};
        return &debugger;
    }
    for (const QtOption &option : kQtOptions)
        if (name == QLatin1String(option.name))
            return &option;
    return nullptr;
}

} // namespace

QStringList TStartOptions::FromArgv(int argc, const char *const *argv) {
    QStringList arguments;
    // Stops at a null entry even when argc is larger; a null argv gives an empty list.
    for (int i = 0; i < argc && argv && argv[i]; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

// For example, "vantri -style fusion a.txt runasap" gives QtArguments "vantri -style fusion" and
// ProgramArguments "vantri a.txt runasap". RunAsap is then true, and ListFile is set if a.txt is
// an existing file.
TStartOptions TStartOptions::Parse(const QStringList &arguments) {
    TStartOptions o;
    // Both lists start with the program name, so positional arguments count from index 1 even when
    // the input is empty.
    o.ProgramArguments << (arguments.isEmpty() ? QStringLiteral("vantri") : arguments.first());
    o.QtArguments << o.ProgramArguments.first();
    bool optionsEnded = false;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &arg = arguments.at(i);
        if (const QtOption *qt = optionsEnded ? nullptr : qtOption(arg)) {
            // Qt reads "-name" and "--name" alike.
            o.QtArguments << arg;
            // Advancing i here keeps the value from being read again as a file name. As the last
            // argument, the option goes to Qt without a value.
            if (qt->takesValue && i + 1 < arguments.size())
                o.QtArguments << arguments.at(++i);
            continue;
        }
        // Must come before the positional test below, which accepts anything that does not start
        // with two dashes.
        if (!optionsEnded && arg == QLatin1String("-h")) {
            o.Help = true;
            continue;
        }
        // An unknown argument with a single dash, such as "-x", is kept as positional and is not
        // reported as an error.
        if (optionsEnded || !arg.startsWith(QLatin1String("--"))) {
            o.ProgramArguments << arg;
            continue;
        }
        // Only the first "--" gets here; a second one is positional, because optionsEnded is
        // already set.
        if (arg == QLatin1String("--")) {
            optionsEnded = true;
        } else if (arg == QLatin1String("--help")) {
            o.Help = true;
        } else if (arg == QLatin1String("--quit-when-done")) {
            o.QuitWhenDone = true;
        } else if (arg == QLatin1String("--playlists")) {
            o.Playlists = true;
        } else if (arg == QLatin1String("--download") ||
                   arg.startsWith(QLatin1String("--download="))) {
            // The value runs from the first "=" to the end, so "--download=a=b.txt" names the file
            // "a=b.txt". Without "=", the next argument is consumed.
            if (arg.contains(QLatin1Char('=')))
                o.DownloadList = arg.section(QLatin1Char('='), 1);
            else if (i + 1 < arguments.size())
                o.DownloadList = arguments.at(++i);
            if (o.DownloadList.isEmpty())
                o.Error = QStringLiteral("--download needs a file of links");
        } else if (arg == QLatin1String("--hosts") || arg.startsWith(QLatin1String("--hosts="))) {
            if (arg.contains(QLatin1Char('=')))
                o.HostsFile = arg.section(QLatin1Char('='), 1);
            else if (i + 1 < arguments.size())
                o.HostsFile = arguments.at(++i);
            if (o.HostsFile.isEmpty())
                o.Error = QStringLiteral("--hosts needs a hosts file");
        } else if (arg == QLatin1String("--screenshots") ||
                   arg.startsWith(QLatin1String("--screenshots="))) {
            if (arg.contains(QLatin1Char('='))) {
                o.ScreenshotsDir = arg.section(QLatin1Char('='), 1);
            } else if (i + 1 < arguments.size()) {
                o.ScreenshotsDir = arguments.at(++i);
            }
            if (o.ScreenshotsDir.isEmpty())
                o.Error = QStringLiteral("--screenshots needs a folder");
        } else if (const QStringList dvdOptions = {"--dvd", "--title", "--audio", "--subtitle",
                                                   "--chapters", "--output"};
                   dvdOptions.contains(arg.section(QLatin1Char('='), 0, 0))) {
            // Cutting at the first "=" lets both spellings share this branch: "--title=3" and
            // "--title 3" both give the name "--title" and the value "3".
            const QString name = arg.section(QLatin1Char('='), 0, 0);
            QString value;
            if (arg.contains(QLatin1Char('=')))
                value = arg.section(QLatin1Char('='), 1);
            else if (i + 1 < arguments.size())
                value = arguments.at(++i);
            // An empty value, as in "--audio=", sets the error and leaves the field as it was.
            if (value.isEmpty())
                o.Error = name + QStringLiteral(" needs a value");
            else if (name == QLatin1String("--dvd"))
                o.DvdFolder = value;
            else if (name == QLatin1String("--audio"))
                o.DvdAudio = value;
            else if (name == QLatin1String("--subtitle"))
                o.DvdSubtitle = value;
            else if (name == QLatin1String("--chapters"))
                o.DvdChapters = value;
            else if (name == QLatin1String("--output"))
                o.DvdOutput = value;
            else {
                // Only --title is left at this point. toInt() yields 0 for text such as "2x", and
                // 0 is also what the check after the loop treats as no title given.
                bool ok = false;
                o.DvdTitle = value.toInt(&ok);
                if (!ok || o.DvdTitle < 1)
                    o.Error = QStringLiteral("--title needs a title number from 1");
            }
        } else {
            o.Error = QStringLiteral("Unknown option: ") + arg;
        }
    }
    // Read only now, when the positional list is complete. Options in between do not shift the
    // positions: in "a.txt --playlists runasap", runasap is still at index 2.
    o.ListFile = ListFileArgument(o.ProgramArguments);
    o.RunAsap = RunAsapArgument(o.ProgramArguments);
    // Runs only when no error is set, so that a more specific message from the loop is not
    // replaced.
    if (o.Error.isEmpty() && o.DvdFolder.isEmpty() &&
        (o.DvdTitle || !o.DvdAudio.isEmpty() || !o.DvdSubtitle.isEmpty() ||
         !o.DvdChapters.isEmpty() || !o.DvdOutput.isEmpty()))
        o.Error = QStringLiteral("--title, --audio, --subtitle, --chapters and --output go with "
                                 "--dvd");
    return o;
}

bool TStartOptions::Headless() const {
    // Screenshots need the windows, so that option wins: "--dvd DIR" alone is headless, but
    // together with "--screenshots OUT" it is not.
    return ScreenshotsDir.isEmpty() &&
           (QuitWhenDone || !DvdFolder.isEmpty() || !DownloadList.isEmpty());
}

QString TStartOptions::ListFileArgument(const QStringList &programArguments) {
    if (programArguments.size() < 2)
        return {};
    const QFileInfo list(programArguments.at(1));
    // The suffix is the text after the last dot, in either case: LIST.TXT is accepted,
    // list.txt.bak is not. A missing file or a folder gives an empty result.
    if (!list.isFile() || list.suffix().toLower() != QLatin1String("txt"))
        return {};
    return list.absoluteFilePath();
}

bool TStartOptions::RunAsapArgument(const QStringList &programArguments) {
    // Looks only at the second positional argument, in either case, and does not check that the
    // first one is a list file.
    return programArguments.size() > 2 &&
           programArguments.at(2).toLower() == QLatin1String("runasap");
}

QString TStartOptions::HelpText(const QString &program) {
    // An empty program or a path ending in "/" has no file name and falls back to "vantri";
    // "/usr/bin/vantri" is shortened to its last part.
    const QString name = QFileInfo(program).fileName().isEmpty() ? QStringLiteral("vantri")
                                                                 : QFileInfo(program).fileName();
    // The single arg() call below fills both places marked %1. Another percent sign followed by a
    // digit in this text would be read as a marker as well.
    return QStringLiteral(
               "Usage: %1 [options] [LISTFILE.txt [runasap]]\n"
               "   or: %1 [FILE...]\n"
               "\n"
               "  LISTFILE.txt          add every file named in the list (one path a line)\n"
               "  runasap               start the conversion at once (second argument)\n"
               "  FILE...               add these media files to the list\n"
               "\n"
               "One window is open per user: a later start hands its files (or list file\n"
               "and runasap) to the window already open and ends.\n"
               "\n"
               "Options:\n"
               "  --help                show this text and exit\n"
               "  --screenshots DIR     render every window to a PNG file in DIR and exit;\n"
               "                        with --dvd FOLDER the disc is read into the DVD tab\n"
               "                        and with --download LINKS.txt the links are added,\n"
               "                        nothing ripped or downloaded\n"
               "  --quit-when-done      with runasap: print the progress and every file that\n"
               "                        was not added or not converted on the terminal, and\n"
               "                        exit when the run ends with\n"
               "                          0  every file was added and converted\n"
               "                          1  a file was not added, or failed to convert (its\n"
               "                             tool failed or could not start, or its output is\n"
               "                             missing or empty)\n"
               "                          2  nothing was started\n"
               "                          3  the run was stopped (Ctrl+C stops the run)\n"
               "  --hosts FILE          convert on the remote hosts listed in FILE too (one a\n"
               "                        line: [N/]host or [N/]ssh -p PORT user@host)\n"
               "  --dvd FOLDER          rip a DVD-Video folder without windows, with the\n"
               "                        current conversion settings; without --title list\n"
               "                        its titles. Exit status: 0 the output was made (or\n"
               "                        the titles were listed), 1 the rip failed, 2 the\n"
               "                        folder or the choices were refused, 3 stopped\n"
               "    --title N           the title to rip (1 = first)\n"
               "    --audio LANG|none   audio stream by language (default: the first)\n"
               "    --subtitle LANG|none  subtitle to burn in (default: the first)\n"
               "    --chapters A-B      chapter range (default: the whole title)\n"
               "    --output NAME       output file name without extension\n"
               "  --download LINKS.txt  download every link of the file (one a line) without\n"
               "                        the window, printing the progress; exit status:\n"
               "                        0 every file arrived, 1 a download or conversion\n"
               "                        failed, 2 nothing was started, 3 stopped (Ctrl+C)\n"
               "  --playlists           with --download: every line is a playlist or user page\n"
               "  --                    end of options\n")
        .arg(name);
}
