#pragma once

#include <QString>
#include <QStringList>

// The entries of one folder, read with the system's own listing so that no entry is
// left out unseen: Qt's folder listing skips names that are not valid UTF-8 text,
// which no QString path can reach. Those are handed back apart, as shown names (the
// bad bytes replaced), so the caller can tell the user about them.
struct TFolderEntries {
    QStringList Files;   // full paths of files (links to files included), by name
    QStringList Folders; // full paths of sub-folders that are not links, by name
    // Full paths, for display only, of the files and the sub-folders Qt cannot reach.
    QStringList UndecodableFiles;
    QStringList UndecodableFolders;
    bool Readable = true; // false when the folder could not be opened
};

// Lists folder (without "." and ".."). Entries are sorted by name.
TFolderEntries ListFolder(const QString &folder);

// True when a file name, as the bytes the file system holds, is reachable through a
// QString path (it is valid UTF-8 text).
bool IsDecodableFileName(const QByteArray &name);
