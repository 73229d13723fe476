/*
 * Reads a folder through the system calls and sorts its entries into files and real sub-folders,
 * each split by whether a QString path can reach it. Names stay raw bytes until they have been
 * examined, since decoding can lose information.
 */
#include "folderlisting.h"

#include <QDir>
#include <QFile>

#include <algorithm>

#include <dirent.h>
#include <sys/stat.h>

// Decoding replaces invalid bytes, so encoding the result gives other bytes than the name had.
bool IsDecodableFileName(const QByteArray &name) {
    return QFile::encodeName(QFile::decodeName(name)) == name;
}

TFolderEntries ListFolder(const QString &folder) {
    TFolderEntries entries;
    QString base = folder;
    // "/music//" becomes "/music", while "/" itself is kept.
    while (base.size() > 1 && base.endsWith(QLatin1Char('/')))
        base.chop(1);
    const QByteArray encoded = QFile::encodeName(base);
    DIR *dir = ::opendir(encoded.constData());
    if (!dir) {
        entries.Readable = false;
        return entries;
    }
    const QString prefix = base.endsWith(QLatin1Char('/')) ? base : base + QLatin1Char('/');
    const QByteArray bytePrefix = QFile::encodeName(prefix);
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        // Built from the raw bytes, so that stat() also finds entries whose names cannot be
        // decoded.
        const QByteArray full = bytePrefix + name;
        struct stat st {};
        if (::stat(full.constData(), &st) != 0)
            continue; // a dangling link or an entry gone meanwhile
        const bool isFile = S_ISREG(st.st_mode);
        bool isFolder = S_ISDIR(st.st_mode);
        if (isFolder) {
            struct stat lst {};
            if (::lstat(full.constData(), &lst) != 0 || S_ISLNK(lst.st_mode))
                isFolder = false; // a link back up would never end
        }
        // Pipes, sockets and devices are left out.
        if (!isFile && !isFolder)
            continue;
        if (!IsDecodableFileName(name)) {
            (isFile ? entries.UndecodableFiles : entries.UndecodableFolders)
                .append(prefix + QFile::decodeName(name));
            continue;
        }
        (isFile ? entries.Files : entries.Folders).append(prefix + QFile::decodeName(name));
    }
    ::closedir(dir);
    // readdir() promises no order. The comparison is by character code, so "B" comes before "a".
    std::sort(entries.Files.begin(), entries.Files.end());
    std::sort(entries.Folders.begin(), entries.Folders.end());
    std::sort(entries.UndecodableFiles.begin(), entries.UndecodableFiles.end());
    std::sort(entries.UndecodableFolders.begin(), entries.UndecodableFolders.end());
    return entries;
}
