#pragma once

#include <QString>
#include <QStringList>

// The program's command line. Options begin with "--"; everything else is a
// positional argument (argument 1: a ".txt" list of media files, argument 2:
// "runasap"; or media files to add). "--" ends the options.
//
// The command line is read before Qt's application object exists, from a copy of
// argv: Qt's windowing layer would take some of these options for its own (xcb reads
// "--title" as "-title") and remove them. Qt gets only the options that are Qt's
// ("-platform NAME", "-style NAME", "-display HOST:N", ... also written with "--"
// when the name is not one of this program's), collected in QtArguments.
//
// To add an option: a field below, a row in the table of Parse, a line in HelpText.
struct TStartOptions {
    bool Help = false;
    QString ScreenshotsDir; // --screenshots DIR: render every window to DIR and exit
    // --quit-when-done: print the run's progress and end when it is over, with
    // status 0 when every expected output was found.
    bool QuitWhenDone = false;
    // --dvd FOLDER [--title N] [--audio LANG|none] [--subtitle LANG|none]
    // [--chapters A-B] [--output NAME]: rip one DVD title without windows (no
    // --title: list the titles).
    QString DvdFolder;
    int DvdTitle = 0;
    QString DvdAudio;
    QString DvdSubtitle;
    QString DvdChapters;
    QString DvdOutput;
    // --download LINKS.txt: add the links of the file and download them without the
    // window; with --playlists every line is a playlist or user page.
    QString DownloadList;
    bool Playlists = false;
    // --hosts FILE: the remote hosts list for this session's conversion runs, instead
    // of the Settings window's.
    QString HostsFile;
    // The program name followed by the positional arguments.
    QStringList ProgramArguments;
    // From the positional arguments: the existing ".txt" list file argument 1 names
    // (absolute; empty if none) and whether argument 2 is "runasap".
    QString ListFile;
    bool RunAsap = false;
    // The program name followed by the options meant for Qt, each with its value.
    QStringList QtArguments;
    // Set when the command line cannot be used; the program prints it and ends.
    QString Error;

    // A run without windows, on the terminal: --quit-when-done, --dvd or --download
    // (not with --screenshots, which renders the windows).
    bool Headless() const;

    // arguments as in argv (index 0 = program).
    static TStartOptions Parse(const QStringList &arguments);
    // argv as text (the local 8-bit encoding, as Qt reads it).
    static QStringList FromArgv(int argc, const char *const *argv);
    static QString HelpText(const QString &program);
    // The positional arguments' meaning (program name first), also for the
    // arguments a later start hands to the open window.
    static QString ListFileArgument(const QStringList &programArguments);
    static bool RunAsapArgument(const QStringList &programArguments);
};
