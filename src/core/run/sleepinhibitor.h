#pragma once

#include "external/processrunner.h"

#include <QObject>
#include <QString>

#include <memory>

// Holds off sleep (and idle suspend) while a run is active: logind's inhibitor lock
// over D-Bus (the lock is a file descriptor; closing it releases it), or else a
// `systemd-inhibit ... cat` child that holds the lock while its standard input stays
// open. Either way a crash releases it too: the descriptor closes with the process,
// and the child dies with us and loses its input. When neither works the run goes
// on with one line in the main log.
class TSleepInhibitor : public QObject {
    Q_OBJECT
public:
    enum TState { Released, Asking, HeldByBus, HeldByChild, Unavailable };

    explicit TSleepInhibitor(QObject *parent = nullptr);
    ~TSleepInhibitor() override;

    // The bus that logind is reached on; empty for the system bus. Tests give a
    // private bus.
    void SetBusAddress(const QString &address) { FBusAddress = address; }
    // The fallback program (systemd-inhibit); empty leaves the fallback out.
    void SetInhibitProgram(const QString &program) { FInhibitProgram = program; }

    void Acquire(const QString &why);
    void Release();
    TState State() const { return FState; }

    static constexpr const char *What = "sleep:idle";

signals:
    void stateChanged(TState state);

private:
    void AskBus();
    void StartChild();
    void SetState(TState state);
    void GiveUp(const QString &why);

    QString FBusAddress;
    QString FInhibitProgram = QStringLiteral("systemd-inhibit");
    QString FWhy;
    TState FState = Released;
    int FLockFd = -1;
    // Counts requests, so an answer to an earlier one that comes after a release
    // is dropped.
    int FRequest = 0;
    std::unique_ptr<TProcessRunner> FChild;
};
