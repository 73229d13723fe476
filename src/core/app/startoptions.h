#pragma once

#include <QString>
#include <QStringList>

// The program's command line. Options begin with "--"; everything else is a
// positional argument (argument 1: a ".txt" list of media files, argument 2:
// "runasap"; or media files to add). "--" ends the options.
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
    // The program name followed by the positional arguments.
    QStringList ProgramArguments;
    // Set when the command line cannot be used; the program prints it and ends.
    QString Error;

    // arguments as in QCoreApplication::arguments() (index 0 = program).
    static TStartOptions Parse(const QStringList &arguments);
    static QString HelpText(const QString &program);
};
