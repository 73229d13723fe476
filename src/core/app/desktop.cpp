/*
 * Carries out desktop requests by starting small command-line programs and not waiting for them.
 * Most methods go through runDetached, which looks the program up first, so a missing one gives
 * false and the caller can try another way. Notifications go over the session bus when that
 * support is built in, with a program as the second choice.
 */
#include "desktop.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#ifdef VANTRI_HAVE_QTDBUS
#include <QDBusConnection>
#include <QDBusMessage>
#endif

namespace {
// True means that the program was started, not that it did its work; its exit code is never seen.
bool runDetached(const QString &program, const QStringList &args) {
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        return false;
    return QProcess::startDetached(path, args);
}
} // namespace

bool TDesktop::openUrl(const QString &target) {
    return runDetached(QStringLiteral("xdg-open"), {target});
}

bool TDesktop::showInFileManager(const QString &path) {
    // The freedesktop file manager interface selects the file; fall back to opening
    // the folder.
    const QFileInfo info(path);
    // A folder or a path that does not exist skips the selection and is opened as it is.
    if (info.isFile()) {
        const QString uri = QStringLiteral("file://") + info.absoluteFilePath();
        // ShowItems takes a list of URIs and a startup ID; the last argument passes that ID as an
        // empty string.
        if (runDetached(QStringLiteral("dbus-send"),
                        {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                         QStringLiteral("--dest=org.freedesktop.FileManager1"),
                         QStringLiteral("/org/freedesktop/FileManager1"),
                         QStringLiteral("org.freedesktop.FileManager1.ShowItems"),
                         QStringLiteral("array:string:") + uri, QStringLiteral("string:")}))
            return true;
        return openUrl(info.absolutePath());
    }
    return openUrl(path);
}

bool TDesktop::startDetached(const QString &program, const QStringList &args) {
    // Unlike runDetached, this does not look the program up beforehand.
    return QProcess::startDetached(program, args);
}

void TDesktop::playSound(const QString &wavPath) {
    if (!QFileInfo::exists(wavPath))
        return;
    // The first player that starts ends the search; one that starts and then fails does not lead
    // to the next.
    for (const char *player : {"paplay", "aplay", "pw-play"}) {
        if (runDetached(QString::fromLatin1(player), {wavPath}))
            return;
    }
}

bool TDesktop::requestSystemExit(TSystemExit action) {
    // systemd-logind does the work on Debian desktops; loginctl ends the session.
    switch (action) {
    case TSystemExit::Shutdown:
        return runDetached(QStringLiteral("systemctl"), {QStringLiteral("poweroff")});
    case TSystemExit::Restart:
        return runDetached(QStringLiteral("systemctl"), {QStringLiteral("reboot")});
    case TSystemExit::LogOff: {
        const QString session = qEnvironmentVariable("XDG_SESSION_ID");
        // Without a session ID the request names the user instead, which ends all of that user's
        // sessions, not just this one.
        if (session.isEmpty())
            return runDetached(QStringLiteral("loginctl"),
                               {QStringLiteral("terminate-user"), qEnvironmentVariable("USER")});
        return runDetached(QStringLiteral("loginctl"),
                           {QStringLiteral("terminate-session"), session});
    }
    }
    // Every enumerator returns above, so only a value outside the enumeration gets here.
    return false;
}

bool TDesktop::notify(const QString &title, const QString &text, bool urgent) {
#ifdef VANTRI_HAVE_QTDBUS
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.Notifications"),
            QStringLiteral("/org/freedesktop/Notifications"),
            QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
        // The notification standard wants the urgency hint as a byte, so the type must stay uchar:
        // 2 is critical, 1 normal.
        const uchar urgency = urgent ? 2 : 1;
        // The order and types must match the Notify signature: application name, ID to replace (0
        // for a new one), icon, title, body, actions, hints and timeout, where -1 leaves the
        // duration to the server.
        call << QStringLiteral("Vantri") << uint(0) << QString() << title << text << QStringList()
             << QVariantMap{{QStringLiteral("urgency"), QVariant::fromValue(urgency)}} << -1;
        // Sent without waiting for the answer: nothing here blocks.
        if (bus.send(call))
            return true;
    }
#endif
    // Reached without bus support, without a connection or when sending fails. The "--" ends the
    // options, so a title beginning with a dash is still taken as text.
    return runDetached(QStringLiteral("notify-send"),
                       {QStringLiteral("--urgency=") +
                            (urgent ? QStringLiteral("critical") : QStringLiteral("normal")),
                        QStringLiteral("--app-name=Vantri"), QStringLiteral("--"), title, text});
}
