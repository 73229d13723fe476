#pragma once

#include <QString>

class TOutputReservation;

// Where the command builders and the job assembly find folders and tools, and the
// two counts the thread option depends on. Filled by the conversion run from the
// main window's folders and tool paths.
struct TEncodeEnvironment {
    QString AppDataFolder; // per-user data folder, ends with "/" (pass logs)
    QString TempFolder;    // temporary folder, ends with "/" (renaming lists)
    QString FFmpegPath;
    QString MencoderPath;
    QString Mp4BoxPath;
    QString DVDRenamePath;  // the renaming tool of the converter and the DVD ripper
    int ProcessorCount = 1; // processors the system reports
    int ItemCount = 1;      // items in the media list
    // The run's name reservation: when set, every output, intermediate and pass-log
    // name a build chooses is reserved there, so no two jobs of the run share a file.
    TOutputReservation *Reservation = nullptr;

    // A folder followed by the name of a file in it, whether or not the folder
    // text ends with "/".
    static QString InFolder(const QString &Folder, const QString &Name) {
        return Folder.isEmpty() || Folder.endsWith(QLatin1Char('/'))
                   ? Folder + Name
                   : Folder + QLatin1Char('/') + Name;
    }
};
