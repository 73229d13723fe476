/*
 * Starts dbus-daemon as a child process, takes the bus address from the first line it prints, and
 * kills it in the destructor.
 */
#include "privatebus.h"

#include <QStandardPaths>

TPrivateBus::TPrivateBus() {
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty())
        return;
    // --nofork keeps the daemon as this child process, so the destructor's kill() reaches it.
    FDaemon.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                           QStringLiteral("--nopidfile"), QStringLiteral("--print-address")});
    // Test support may wait: the daemon prints its address once it listens.
    if (!FDaemon.waitForStarted(10000))
        return;
    while (!FDaemon.canReadLine() && FDaemon.waitForReadyRead(10000)) {
    }
    FAddress = QString::fromUtf8(FDaemon.readLine()).trimmed();
}

TPrivateBus::~TPrivateBus() {
    if (FDaemon.state() != QProcess::NotRunning) {
        FDaemon.kill();
        FDaemon.waitForFinished(5000);
    }
}
