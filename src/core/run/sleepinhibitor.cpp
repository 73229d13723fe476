/*
 * Holds a sleep lock from Acquire() to Release(), asked of the login service over D-Bus or,
 * failing that, taken by a helper program run as a child. The bus lock lasts while its file
 * descriptor is open, the child's while its input is open. FState tells which of them stands, and
 * FRequest numbers the requests so that a late bus reply can be recognised. When neither way
 * works, GiveUp() logs the reason and the state becomes Unavailable.
 */
#include "sleepinhibitor.h"

#include "logs/logs.h"

#ifdef VANTRI_HAVE_QTDBUS
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>
#endif

#include <fcntl.h>
#include <unistd.h>

namespace {
const QString Who = QStringLiteral("Vantri");
const QString BusConnectionName = QStringLiteral("vantri-sleep-inhibitor");
} // namespace

TSleepInhibitor::TSleepInhibitor(QObject *parent) : QObject(parent) {}

TSleepInhibitor::~TSleepInhibitor() {
    Release();
}

void TSleepInhibitor::SetState(TState state) {
    if (FState == state)
        return;
    FState = state;
    emit stateChanged(state);
}

void TSleepInhibitor::Acquire(const QString &why) {
    // Unavailable is not among these states, so the next run tries again after a failure.
    if (FState == Asking || FState == HeldByBus || FState == HeldByChild)
        return;
    FWhy = why;
    ++FRequest;
    SetState(Asking);
    AskBus();
}

void TSleepInhibitor::AskBus() {
#ifdef VANTRI_HAVE_QTDBUS
    QDBusConnection bus = FBusAddress.isEmpty()
                              ? QDBusConnection::systemBus()
                              : QDBusConnection::connectToBus(FBusAddress, BusConnectionName);
    if (bus.isConnected()) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
        call << QString::fromLatin1(What) << Who << FWhy << QStringLiteral("block");
        auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
        // Acquire() and Release() both raise FRequest. If request 1 is released (2) and a new one
        // made (3), the state is Asking again, but the reply to 1 no longer matches and is
        // dropped.
        const int request = FRequest;
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [this, request](QDBusPendingCallWatcher *w) {
                    w->deleteLater();
                    QDBusPendingReply<QDBusUnixFileDescriptor> reply = *w;
                    if (request != FRequest || FState != Asking)
                        return; // released meanwhile: the descriptor closes with the reply
                    if (reply.isError() || !reply.value().isValid()) {
                        StartChild();
                        return;
                    }
                    // The reply closes its own descriptor, so a duplicate has to keep the lock.
                    // Close-on-exec stops programs started during the run from inheriting it,
                    // which would hold the lock beyond Release().
                    FLockFd = ::fcntl(reply.value().fileDescriptor(), F_DUPFD_CLOEXEC, 0);
                    if (FLockFd < 0) {
                        StartChild();
                        return;
                    }
                    SetState(HeldByBus);
                });
        return;
    }
#endif
    StartChild();
}

void TSleepInhibitor::StartChild() {
    if (FInhibitProgram.isEmpty()) {
        GiveUp(QStringLiteral("no inhibitor service"));
        return;
    }
    FChild = std::make_unique<TProcessRunner>();
    FChild->setProgram(FInhibitProgram);
    // `cat` holds the lock until its input closes: at Release, or when we die.
    FChild->setArgumentList({QStringLiteral("--what=") + QString::fromLatin1(What),
                             QStringLiteral("--who=") + Who, QStringLiteral("--why=") + FWhy,
                             QStringLiteral("--mode=block"), QStringLiteral("cat")});
    // With its input closed `cat` would end at once and the lock with it.
    FChild->setKeepStdinOpen(true);
    connect(FChild.get(), &TProcessRunner::finished, this, [this](int) {
        if (FState != HeldByChild)
            return;
        // It ended by itself: no lock could be taken.
        const QStringList lines = FChild->lines();
        GiveUp(lines.isEmpty() ? QStringLiteral("the inhibitor ended") : lines.last());
    });
    if (!FChild->start()) {
        GiveUp(FChild->errorString());
        return;
    }
    SetState(HeldByChild);
}

void TSleepInhibitor::GiveUp(const QString &why) {
    AddToLog(TLogs::MainLogId, QStringLiteral("Sleep is not held off during the run: ") + why);
    SetState(Unavailable);
    if (FChild) {
        FChild->disconnect(this);
        // This can run inside the child's own finished signal, so the runner must not be deleted
        // directly.
        FChild.release()->deleteLater();
    }
}

void TSleepInhibitor::Release() {
    // Makes a bus reply still on its way out of date.
    ++FRequest;
    if (FLockFd >= 0) {
        ::close(FLockFd);
        FLockFd = -1;
    }
    if (FChild) {
        // Disconnected first, so that the ending asked for here is not taken for a failed lock.
        FChild->disconnect(this);
        FChild->closeStdin();
        FChild->terminate(1000);
        // The runner kills the rest when it is deleted.
        TProcessRunner *child = FChild.release();
        // The runner has no parent and may outlive this object: a running one deletes itself when
        // it finishes, so Release() need not wait. One that has already ended sends no further
        // signal and is deleted from the event loop.
        if (child->isRunning())
            connect(child, &TProcessRunner::finished, child, &QObject::deleteLater);
        else
            child->deleteLater();
    }
    SetState(Released);
}
