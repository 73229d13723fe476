/*
 * Deletes leftovers in two ways: sweeps over a single folder level, chosen by pattern or
 * extension, and a walk through the recorded list of paths. The sweeps skip files they cannot
 * delete without a word, while the walk logs what it deleted or could not find. The list is not
 * shortened here, so walking the same entries again reports the deleted ones as missing.
 */
#include "tempfiles.h"

#include "logs/logs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
// Removes every file directly in folder whose name matches one of the patterns
// (letter case ignored). Errors on single files are skipped.
void removeMatching(const QString &folder, const QStringList &patterns) {
    QDir dir(folder);
    if (!dir.exists())
        return;
    dir.setNameFilters(patterns);
    // Without Hidden, names starting with a dot would be left out. Subfolders are not listed, even
    // one named "x.jpg".
    dir.setFilter(QDir::Files | QDir::Hidden | QDir::System);
    const QStringList names = dir.entryList();
    for (const QString &name : names)
        QFile::remove(dir.filePath(name));
}
} // namespace

void TTempFiles::ClearTempFolder() {
    const QString folder = FFolders.AppData;
    const QFileInfo info(folder);
    QString error;
    // Checked first because listing a missing or unreadable folder just gives an empty list, which
    // would look like nothing to delete.
    if (!info.isDir())
        error = QStringLiteral("No such folder: ") + folder;
    else if (!info.isReadable())
        error = QStringLiteral("Permission denied: ") + folder;
    if (!error.isEmpty()) {
        // Written as it is, without the time stamp of AddToLog.
        TLogs::Instance().MainLog.append(QStringLiteral("Error while clearing temp folder: ") +
                                         error);
        emit TLogs::Instance().logChanged(0);
        return;
    }
    QDir dir(folder);
    dir.setFilter(QDir::Files | QDir::Hidden | QDir::System);
    const QFileInfoList files = dir.entryInfoList();
    for (const QFileInfo &file : files) {
        // Only the part after the last dot counts: "a.mkv.mbtree" gives "mbtree" and goes,
        // "a.log.txt" gives "txt" and stays.
        const QString ext = file.suffix().toLower();
        if (ext == QLatin1String("log") || ext == QLatin1String("mbtree") ||
            ext == QLatin1String("temp") || ext == QLatin1String("tmp"))
            QFile::remove(file.filePath());
    }
}

void TTempFiles::DeleteThumbnailImages() {
    removeMatching(FFolders.Temp, {QStringLiteral("*.jpg")});
}

void TTempFiles::DeleteStrayLogs() {
    removeMatching(FFolders.AppData, {QStringLiteral("*.log")});
}

void TTempFiles::DeleteTempFiles() {
    DeleteThumbnailImages();
    // Order matters: files inside a listed folder must come before it, or the folder is not yet
    // empty when its turn comes.
    for (const QString &entry : std::as_const(FEntries)) {
        const QFileInfo info(entry);
        if (info.suffix().isEmpty()) {
            // A folder: removed only when empty.
            if (!info.isDir())
                AddToLog(TLogs::MainLogId,
                         QStringLiteral("Unable to find temp directory ") + entry);
            else if (QDir().rmdir(entry))
                AddToLog(TLogs::MainLogId, QStringLiteral("Deleted temp directory ") + entry);
        } else {
            if (!info.isFile())
                AddToLog(TLogs::MainLogId, QStringLiteral("Unable to find temp file ") + entry);
            else if (QFile::remove(entry))
                AddToLog(TLogs::MainLogId, QStringLiteral("Deleted temp file ") + entry);
        }
    }
}
