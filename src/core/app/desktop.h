#pragma once

#include <QString>
#include <QStringList>

// Requests to the desktop session: opening links, documents and folders, starting
// programs without waiting, sounds, and ending the session. Tests replace it so
// that nothing leaves the test.
enum class TSystemExit { Shutdown, Restart, LogOff };

class TDesktop {
public:
    virtual ~TDesktop() = default;

    // Opens a web link, document or folder with the desktop's handler.
    virtual bool openUrl(const QString &target);
    // Opens the file manager on the folder holding path, with the file selected where
    // the file manager supports it.
    virtual bool showInFileManager(const QString &path);
    virtual bool startDetached(const QString &program, const QStringList &args = {});
    virtual void playSound(const QString &wavPath);
    virtual bool requestSystemExit(TSystemExit action);
    // A desktop notification (org.freedesktop.Notifications on the session bus, or
    // notify-send); false when neither is there.
    virtual bool notify(const QString &title, const QString &text, bool urgent);
};
