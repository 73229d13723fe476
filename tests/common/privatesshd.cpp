/*
 * Sets up an OpenSSH server for tests in a temporary folder: keys, server config, known-hosts
 * files and two client configs, then sshd itself, polled until its port accepts a connection. A
 * missing program, failed key generation or failed start leaves its reason in m_skip and ends the
 * constructor; an empty m_skip means the server answered. The process helpers read /proc, and
 * kill() uses them to end the connections along with the server.
 */
#include "privatesshd.h"

#include "testutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <csignal>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testutil {

namespace {

const char SshdProgram[] = "/usr/sbin/sshd";

QString userName() {
    const passwd *pw = getpwuid(getuid());
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QString();
}

bool writeText(const QString &path, const QString &text) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    f.write(text.toUtf8());
    return true;
}

// The processes whose parent is pid, and theirs.
QList<qint64> descendants(qint64 pid) {
    QHash<qint64, QList<qint64>> children;
    const QStringList entries = QDir("/proc").entryList(QDir::Dirs);
    for (const QString &e : entries) {
        bool ok = false;
        const qint64 p = e.toLongLong(&ok);
        if (!ok)
            continue;
        const QByteArray stat = readFile("/proc/" + e + "/stat");
        // The name stands in parentheses and may itself hold spaces or parentheses, so fields are
        // counted from the last one. With 12 (a) b) S 7 the rest is S 7, and field 1 is the
        // parent, 7.
        const int close = int(stat.lastIndexOf(')'));
        if (close < 0)
            continue;
        const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
        if (fields.size() > 1)
            children[fields.at(1).toLongLong()].append(p);
    }
    // Walks the snapshot breadth first from pid, which is itself left out of the result.
    QList<qint64> result;
    QList<qint64> todo{pid};
    while (!todo.isEmpty()) {
        const qint64 p = todo.takeFirst();
        for (qint64 c : children.value(p)) {
            result << c;
            todo << c;
        }
    }
    return result;
}

QString comm(qint64 pid) {
    return QString::fromUtf8(readFile(QStringLiteral("/proc/%1/comm").arg(pid))).trimmed();
}

} // namespace

int closedPort() {
    QTcpServer server;
    // Port 0 lets the system choose a free port; closing the listener leaves it for the caller to
    // bind.
    server.listen(QHostAddress::LocalHost, 0);
    const int port = server.serverPort();
    server.close();
    return port;
}

QList<qint64> processesMentioning(const QString &text, const QString &program) {
    QList<qint64> found;
    const QByteArray needle = text.toUtf8();
    const QStringList entries = QDir("/proc").entryList(QDir::Dirs);
    for (const QString &e : entries) {
        bool ok = false;
        const qint64 p = e.toLongLong(&ok);
        if (!ok || p == getpid())
            continue;
        // Arguments are separated by NUL bytes here, so text with a space matches only inside one
        // argument. The kernel cuts comm to 15 bytes, so a longer program name finds nothing.
        QByteArray cmdline = readFile("/proc/" + e + "/cmdline");
        if (cmdline.contains(needle) && processAlive(p) &&
            (program.isEmpty() || comm(p) == program))
            found << p;
    }
    return found;
}

bool PrivateSshd::run(const QString &program, const QStringList &args) {
    int code = -1;
    const QString out = runTool(program, args, &code, 60000);
    if (code != 0)
        m_skip = program + " failed: " + out;
    return code == 0;
}

PrivateSshd::PrivateSshd(const QString &extraConfig) {
    if (!QFileInfo(SshdProgram).isExecutable() || QStandardPaths::findExecutable("ssh").isEmpty()) {
        m_skip = "needs OpenSSH (/usr/sbin/sshd and ssh, Debian's openssh-server and "
                 "openssh-client, installed by scripts/setup.sh)";
        return;
    }
    const QString d = m_dir.path();
    // sshd gets host_key alone; wrong_host_key just supplies the public key for wrong_known_hosts.
    for (const char *key : {"host_key", "wrong_host_key", "user_key"}) {
        if (!run("ssh-keygen",
                 {"-q", "-t", "ed25519", "-N", "", "-C", "vantri-test", "-f", d + "/" + key}))
            return;
    }
    // As root, sshd wants its privilege separation folder, as Debian's service makes it.
    if (geteuid() == 0 && !QFileInfo::exists("/run/sshd")) {
        QDir().mkpath("/run/sshd");
        chmod("/run/sshd", 0755);
    }
    // Chosen before the files below are written, since sshd_config and both known-hosts files name
    // it.
    m_port = closedPort();
    QFile::copy(d + "/user_key.pub", d + "/authorized_keys");
    // With StrictModes on, sshd would refuse authorized_keys if its folders had loose modes or
    // another owner. The first arg() fills %1, the second %2 and %3.
    const QString config = QString("Port %1\n"
                                   "ListenAddress 127.0.0.1\n"
                                   "HostKey %2/host_key\n"
                                   "PidFile %2/sshd.pid\n"
                                   "AuthorizedKeysFile %2/authorized_keys\n"
                                   "UsePAM no\n"
                                   "StrictModes no\n"
                                   "PasswordAuthentication no\n"
                                   "KbdInteractiveAuthentication no\n"
                                   "PubkeyAuthentication yes\n"
                                   "PermitRootLogin prohibit-password\n"
                                   "AllowUsers %3\n"
                                   "MaxStartups 50\n"
                                   "MaxSessions 50\n"
                                   "LogLevel VERBOSE\n")
                               .arg(m_port)
                               .arg(d, userName());
    // sshd keeps the first value it reads for most keywords, so extraConfig can add settings but
    // mostly not override those above.
    writeText(d + "/sshd_config", config + extraConfig + "\n");
    const QString hostKey = QString::fromUtf8(readFile(d + "/host_key.pub")).section(' ', 0, 1);
    const QString wrongKey =
        QString::fromUtf8(readFile(d + "/wrong_host_key.pub")).section(' ', 0, 1);
    // The bracketed form with the port is how ssh looks up hosts on ports other than 22.
    const QString address = QString("[127.0.0.1]:%1 ").arg(m_port);
    writeText(d + "/known_hosts", address + hostKey + "\n");
    writeText(d + "/wrong_known_hosts", address + wrongKey + "\n");
    for (bool wrong : {false, true}) {
        writeText(clientConfig(wrong),
                  QString("Host *\n"
                          "  User %1\n"
                          "  IdentityFile %2/user_key\n"
                          "  IdentitiesOnly yes\n"
                          "  UserKnownHostsFile %2/%3\n"
                          "  GlobalKnownHostsFile /dev/null\n"
                          "  LogLevel ERROR\n")
                      .arg(userName(), d, wrong ? "wrong_known_hosts" : "known_hosts"));
    }
    m_server.setProcessChannelMode(QProcess::MergedChannels);
    // -D keeps sshd in the foreground, so processId() is the server's own and kill() can find its
    // connections below it.
    m_server.start(SshdProgram, {"-D", "-f", d + "/sshd_config", "-E", d + "/sshd.log"});
    if (!m_server.waitForStarted(10000)) {
        m_skip = "sshd did not start: " + m_server.errorString();
        return;
    }
    // A successful connection returns with m_skip still empty. 100 rounds, each with at most 500
    // ms of connecting and 100 ms of sleep, give up after about 60 s, or sooner if sshd exits.
    for (int i = 0; i < 100; ++i) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_port);
        if (socket.waitForConnected(500))
            return;
        if (m_server.state() == QProcess::NotRunning)
            break;
        QThread::msleep(100);
    }
    m_skip = "sshd does not listen: " + QString::fromUtf8(m_server.readAll()) + log();
}

PrivateSshd::~PrivateSshd() {
    kill();
}

// The children are listed and killed while the server still runs: once it is gone they get another
// parent, and descendants() could no longer find them from pid.
void PrivateSshd::kill() {
    if (m_server.state() == QProcess::NotRunning)
        return;
    const qint64 pid = m_server.processId();
    for (qint64 child : descendants(pid)) {
        if (comm(child) == QLatin1String("sshd"))
            ::kill(pid_t(child), SIGKILL);
    }
    m_server.kill();
    m_server.waitForFinished(10000);
}

QString PrivateSshd::clientConfig(bool wrongHostKey) const {
    return m_dir.filePath(wrongHostKey ? "ssh_config_wrong" : "ssh_config");
}

QString PrivateSshd::hostLine(int jobs, bool wrongHostKey) const {
    return QString("%1/ssh -F %2 -p %3 127.0.0.1")
        .arg(jobs)
        .arg(clientConfig(wrongHostKey))
        .arg(m_port);
}

QString PrivateSshd::log() const {
    return QString::fromUtf8(readFile(m_dir.filePath("sshd.log")));
}

} // namespace testutil
