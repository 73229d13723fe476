#pragma once

#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace testutil {

// Debian's sshd on a free 127.0.0.1 port for the life of the object, run as the test's
// own user with host and user keys made in its own temporary folder. Clients reach it
// through HostLine(): an ssh login line whose -F config names the user key and a
// known-hosts file holding the server's key, so nothing of the user's ~/.ssh is used.
class PrivateSshd {
public:
    // extraConfig: further sshd_config lines (e.g. "SetEnv NAME=VALUE").
    explicit PrivateSshd(const QString &extraConfig = QString());
    ~PrivateSshd();
    // Empty when the server runs; otherwise why not (sshd missing, failed to start).
    QString skipReason() const { return m_skip; }
    bool ok() const { return m_skip.isEmpty(); }
    int port() const { return m_port; }
    QString dir() const { return m_dir.path(); }
    // "N/ssh -F CONFIG -p PORT 127.0.0.1"; with wrongHostKey the config's known hosts
    // hold another key for the same address.
    QString hostLine(int jobs = 1, bool wrongHostKey = false) const;
    // The client config files.
    QString clientConfig(bool wrongHostKey = false) const;
    // Ends the server and every connection it serves, as a host that goes down does;
    // the shells and tools it started are left to themselves.
    void kill();
    // The server's log (-E).
    QString log() const;

private:
    bool run(const QString &program, const QStringList &args);
    QTemporaryDir m_dir;
    QProcess m_server;
    int m_port = 0;
    QString m_skip;
};

// Processes (other than zombies) whose command line mentions text; with a program
// name, only the processes of that program.
QList<qint64> processesMentioning(const QString &text, const QString &program = QString());

// A port on 127.0.0.1 nothing listens on.
int closedPort();

} // namespace testutil
