#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The diagnostic ZIP for a support request: every log, the settings file and a
// picture of the main window, packed into "<title>_log.zip" on the desktop.
class TDiagnosticBundle {
public:
    QString Title;
    QString DesktopFolder; // empty: UserDesktopFolder()
    QStringList MainLog;
    QList<QStringList> EncoderSlotLogs; // slot 1 first; missing slots are written empty
    QStringList MPlayerLog;
    QStringList OtherLog;
    QStringList DownloaderText;
    QStringList DVDLog;
    QStringList DVDCMDLog;
    QString InfoDatPath;       // the settings file, packed as "info.dat"
    QByteArray ScreenshotJpeg; // packed as "ss.jpg"

    // "<desktop>/<title>_log.zip".
    QString ZipPath() const;

    // The entry names in archive order.
    static QStringList EntryNames();

    // Deletes an older archive, then writes the new one. Returns false and sets
    // *error when no archive was written.
    bool Write(QString *error = nullptr) const;

    // The user's desktop folder: $XDG_DESKTOP_DIR, else the desktop entry of the
    // user-dirs file, else ~/Desktop, each only when it exists; else the home folder.
    static QString UserDesktopFolder();
};
