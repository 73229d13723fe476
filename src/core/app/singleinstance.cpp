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
    : QObject(parent), FName(serverName) {}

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
    FSent = false;
    FEnded = false;
    FClient = new QLocalSocket(this);
    FTimer = new QTimer(this);
    FTimer->setSingleShot(true);
    connect(FTimer, &QTimer::timeout, this,
            [this] { finishHandOver(FSent ? Outcome::NoAnswer : Outcome::NoWindow); });
    const QByteArray message = Encode(arguments);
    connect(FClient, &QLocalSocket::connected, this, [this, message] {
        FSent = true;
        FClient->write(message);
    });
    connect(FClient, &QLocalSocket::readyRead, this, [this] {
        if (FClient->read(1) == QByteArray(1, Ack))
            finishHandOver(Outcome::HandedOver);
    });
    // A refused or missing socket: nobody listens (a stale socket of an ended
    // window is taken over by Listen). A window that goes away before answering has
    // not taken the arguments either.
    connect(
        FClient, &QLocalSocket::errorOccurred, this,
        [this] { finishHandOver(FSent ? Outcome::NoAnswer : Outcome::NoWindow); },
        Qt::QueuedConnection);
    FTimer->start(FTimeoutMs);
    // The connection starts from the event loop, so that every answer comes from it.
    QTimer::singleShot(0, this, [this] {
        if (!FEnded)
            FClient->connectToServer(FName);
    });
}

void TSingleInstance::finishHandOver(Outcome outcome) {
    if (FEnded)
        return;
    FEnded = true;
    FTimer->stop();
    FClient->disconnect(this);
    FClient->abort();
    emit handOverEnded(outcome);
}

// --------------------------------------------------------------------- listening

bool TSingleInstance::Listen() {
    if (FServer)
        return true;
    // A live window answers a connection at once (a local socket connects or is
    // refused without waiting): it keeps the name. The socket file of an ended one
    // is stale and is replaced (listening with access options would replace even a
    // live one's file, so the check comes first).
    {
        QLocalSocket probe;
        probe.connectToServer(FName);
        const bool live = probe.state() != QLocalSocket::UnconnectedState;
        probe.abort();
        if (live)
            return false;
    }
    QLocalServer::removeServer(FName);
    auto *server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(FName)) {
        delete server;
        return false;
    }
    FServer = server;
    connect(FServer, &QLocalServer::newConnection, this, &TSingleInstance::acceptConnections);
    return true;
}

bool TSingleInstance::isListening() const {
    return FServer && FServer->isListening();
}

void TSingleInstance::StopListening() {
    if (!FServer)
        return;
    FServer->close();
    for (QLocalSocket *socket : FBuffers.keys())
        socket->abort();
    FBuffers.clear();
    delete FServer;
    FServer = nullptr;
}

void TSingleInstance::acceptConnections() {
    while (FServer && FServer->hasPendingConnections()) {
        QLocalSocket *socket = FServer->nextPendingConnection();
        FBuffers.insert(socket, QByteArray());
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            FBuffers.remove(socket);
            socket->deleteLater();
        });
        readFrom(socket);
    }
}

void TSingleInstance::readFrom(QLocalSocket *socket) {
    auto it = FBuffers.find(socket);
    if (it == FBuffers.end())
        return;
    it->append(socket->readAll());
    if (it->size() < 4)
        return;
    const quint32 length = qFromBigEndian<quint32>(it->constData());
    if (length > MaxMessage) {
        FBuffers.erase(it);
        socket->abort();
        return;
    }
    if (quint32(it->size()) - 4 < length)
        return;
    const QStringList arguments = QString::fromUtf8(it->mid(4, length)).split(QLatin1Char('\n'));
    FBuffers.erase(it);
    // Acknowledged once taken: the sender ends, the window adds the files.
    socket->write(QByteArray(1, Ack));
    socket->disconnectFromServer();
    emit argumentsReceived(arguments);
}
