#pragma once

#include "app/folders.h"

#include <QStringList>

// The temporary files of the application: the list of paths removed after runs and
// at exit (an entry without extension is a folder), and the sweeps of the per-user
// folders. The application frame owns one; the runs add their intermediates to it.
class TTempFiles {
public:
    explicit TTempFiles(const TFolders &folders) : FFolders(folders) {}

    QStringList &Entries() { return FEntries; }
    const QStringList &Entries() const { return FEntries; }

    // Removes, directly in the application data folder, every .log, .mbtree, .temp
    // and .tmp file (letter case ignored).
    void ClearTempFolder();
    // DeleteThumbnailImages, then each entry in order, with a main log line each.
    void DeleteTempFiles();
    // Every "*.jpg" directly in the temporary folder.
    void DeleteThumbnailImages();
    // Every "*.log" directly in the application data folder.
    void DeleteStrayLogs();

private:
    TFolders FFolders;
    QStringList FEntries;
};
