#include "singleinstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <QtEndian>

namespace {
// A message larger than this is not a command line: the connection is dropped.
constexpr quint32 MaxMessage = 4 * 1024 * 1024;
constexpr char Ack = 'A';
} // namespace

TSingleInstance::TSingleInstance(const QString &serverName, QObject *parent)
    : QObject(parent), m_name(serverName) {}

TSingleInstance::~TSingleInstance() {
    StopListening();
}

QString TSingleInstance::ServerName(const QString &appDataFolder) {
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder) || !QFileInfo(folder).isDir())
        folder = QDir::tempPath();
    const QByteArray digest =
        QCryptographicHash::hash(QDir::cleanPath(appDataFolder).toUtf8(), QCryptographicHash::Sha1)
            .toHex()
            .left(16);
    return QDir::cleanPath(folder) + QStringLiteral("/vantri-") + QString::fromLatin1(digest) +
           QStringLiteral(".socket");
}

QStringList TSingleInstance::AbsoluteArguments(const QStringList &arguments) {
    QStringList result;
    for (int i = 0; i < arguments.size(); ++i) {
        const QFileInfo info(arguments.at(i));
        result << (i > 0 && info.exists() ? info.absoluteFilePath() : arguments.at(i));
    }
    return result;
}

QByteArray TSingleInstance::Encode(const QStringList &arguments) {
    QStringList lines;
    for (const QString &arg : arguments) {
        // A line feed cannot be told from the separator: such a name goes as it
        // can (no file manager hands one over; the window reports it as missing).
        QString line = arg;
        line.replace(QLatin1Char('\n'), QLatin1Char(' '));
        lines << line;
    }
    const QByteArray body = lines.join(QLatin1Char('\n')).toUtf8();
    QByteArray message(4, '\0');
    qToBigEndian<quint32>(quint32(body.size()), message.data());
    return message + body;
}

// ------------------------------------------------------------------ handing over

void TSingleInstance::HandOver(const QStringList &arguments) {
    m_sent = false;
    m_ended = false;
    m_client = new QLocalSocket(this);
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this,
            [this] { finishHandOver(m_sent ? Outcome::NoAnswer : Outcome::NoWindow); });
    const QByteArray message = Encode(arguments);
    connect(m_client, &QLocalSocket::connected, this, [this, message] {
        m_sent = true;
        m_client->write(message);
    });
    connect(m_client, &QLocalSocket::readyRead, this, [this] {
        if (m_client->read(1) == QByteArray(1, Ack))
            finishHandOver(Outcome::HandedOver);
    });
    // A refused or missing socket: nobody listens (a stale socket of an ended
    // window is taken over by Listen). A window that goes away before answering has
    // not taken the arguments either.
    connect(
        m_client, &QLocalSocket::errorOccurred, this,
        [this] { finishHandOver(m_sent ? Outcome::NoAnswer : Outcome::NoWindow); },
        Qt::QueuedConnection);
    m_timer->start(m_timeoutMs);
    // The connection starts from the event loop, so that every answer comes from it.
    QTimer::singleShot(0, this, [this] {
        if (!m_ended)
            m_client->connectToServer(m_name);
    });
}

void TSingleInstance::finishHandOver(Outcome outcome) {
    if (m_ended)
        return;
    m_ended = true;
    m_timer->stop();
    m_client->disconnect(this);
    m_client->abort();
    emit handOverEnded(outcome);
}

// --------------------------------------------------------------------- listening

bool TSingleInstance::Listen() {
    if (m_server)
        return true;
    // A live window answers a connection at once (a local socket connects or is
    // refused without waiting): it keeps the name. The socket file of an ended one
    // is stale and is replaced (listening with access options would replace even a
    // live one's file, so the check comes first).
    {
        QLocalSocket probe;
        probe.connectToServer(m_name);
        const bool live = probe.state() != QLocalSocket::UnconnectedState;
        probe.abort();
        if (live)
            return false;
    }
    QLocalServer::removeServer(m_name);
    auto *server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(m_name)) {
        delete server;
        return false;
    }
    m_server = server;
    connect(m_server, &QLocalServer::newConnection, this, &TSingleInstance::acceptConnections);
    return true;
}

bool TSingleInstance::isListening() const {
    return m_server && m_server->isListening();
}

void TSingleInstance::StopListening() {
    if (!m_server)
        return;
    m_server->close();
    for (QLocalSocket *socket : m_buffers.keys())
        socket->abort();
    m_buffers.clear();
    delete m_server;
    m_server = nullptr;
}

void TSingleInstance::acceptConnections() {
    while (m_server && m_server->hasPendingConnections()) {
        QLocalSocket *socket = m_server->nextPendingConnection();
        m_buffers.insert(socket, QByteArray());
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            socket->deleteLater();
        });
        readFrom(socket);
    }
}

void TSingleInstance::readFrom(QLocalSocket *socket) {
    auto it = m_buffers.find(socket);
    if (it == m_buffers.end())
        return;
    it->append(socket->readAll());
    if (it->size() < 4)
        return;
    const quint32 length = qFromBigEndian<quint32>(it->constData());
    if (length > MaxMessage) {
        m_buffers.erase(it);
        socket->abort();
        return;
    }
    if (quint32(it->size()) - 4 < length)
        return;
    const QStringList arguments = QString::fromUtf8(it->mid(4, length)).split(QLatin1Char('\n'));
    m_buffers.erase(it);
    // Acknowledged once taken: the sender ends, the window adds the files.
    socket->write(QByteArray(1, Ack));
    socket->disconnectFromServer();
    emit argumentsReceived(arguments);
}
