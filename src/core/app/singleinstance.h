#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;
class QLocalSocket;
class QTimer;

// One window per user: the window that is open listens on a local socket named after
// the user's data folder; a later start hands its command line to it and ends instead
// of opening a second window.
//
// Both sides are asynchronous. HandOver() connects, sends the arguments and ends with
// handOverEnded() once the window has acknowledged them (HandedOver), when nothing
// listens (NoWindow) or when the window does not answer in time (NoAnswer). Listen()
// makes this instance the one window; argumentsReceived() brings each later start's
// arguments.
//
// A message is a 32-bit big-endian length followed by the arguments as UTF-8 text, one
// a line; the window answers one byte.
class TSingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Outcome { HandedOver, NoWindow, NoAnswer };

    explicit TSingleInstance(const QString &serverName, QObject *parent = nullptr);
    ~TSingleInstance() override;

    // The socket of the user whose data folder is appDataFolder: in XDG_RUNTIME_DIR
    // (else the temporary folder), named by a digest of the folder.
    static QString ServerName(const QString &appDataFolder);
    QString serverName() const { return FName; }

    // The program name and the positional arguments, with every argument that names
    // an existing file made absolute (the window runs in another working folder).
    static QStringList AbsoluteArguments(const QStringList &arguments);

    // Starts handing arguments (program name first) to the window; answers with
    // handOverEnded(), always from the event loop.
    void HandOver(const QStringList &arguments);
    // How long the window may take to acknowledge.
    void setAnswerTimeoutMs(int ms) { FTimeoutMs = ms; }

    // Becomes the window that later starts hand their arguments to. Returns false
    // when another live instance holds the name or the socket cannot be made.
    bool Listen();
    bool isListening() const;
    // Stops taking arguments (the window is closing); removes the socket.
    void StopListening();

    // Encoding of one message (for the sender and for tests).
    static QByteArray Encode(const QStringList &arguments);

signals:
    void handOverEnded(TSingleInstance::Outcome outcome);
    void argumentsReceived(const QStringList &arguments);

private:
    void finishHandOver(Outcome outcome);
    void acceptConnections();
    void readFrom(QLocalSocket *socket);

    QString FName;
    int FTimeoutMs = 15000;
    QLocalServer *FServer = nullptr;
    QLocalSocket *FClient = nullptr;
    QTimer *FTimer = nullptr;
    bool FSent = false;
    bool FEnded = false;
    QHash<QLocalSocket *, QByteArray> FBuffers;
};
