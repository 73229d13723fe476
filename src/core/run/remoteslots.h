#pragma once

#include "remotecommand.h"
#include "remotehost.h"

#include "external/toolstep.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QTemporaryDir>

#include <functional>

class TJobSlot;
class TProcessRunner;

// The remote hosts of a run: each host is tried once before the run (log in, tools,
// folders); each host that passes gets as many job slots as its line says, whose tools
// run through ssh. A host whose connection is lost during the run (ssh ends with 255)
// is left out for the rest of the run and its jobs go back to the queue, each once.
// While its slots work, each host has one master connection that their tool runs share
// (no new login per step); it is closed when none of the slots is running any more.
class TRemoteSlots : public QObject {
    Q_OBJECT
public:
    using TLog = std::function<void(const QString &line)>;
    // How long one host's check may take beyond ssh's connect timeout.
    static constexpr int CheckGraceMs = 60000;

    TRemoteSlots(const QList<TRemoteHost> &hosts, const TSshSettings &settings,
                 QObject *parent = nullptr);
    ~TRemoteSlots() override;

    void SetLog(TLog log) { FLog = std::move(log); }
    // The connections' settings (with the folder of the shared connections).
    const TSshSettings &Settings() const { return FSettings; }

    // Tries every host at the same time; checked() once every host has answered (at
    // once when there is none). A host that fails is left out with one log line.
    void Check(const TRemoteCheckRequest &request);
    bool IsChecking() const { return FPending > 0; }
    // Ends the checks still running; checked() follows.
    void AbortCheck();

    // Makes the slots of the hosts that passed, host by host (each host's number), owned
    // by owner and attached.
    QList<TJobSlot *> MakeSlots(QObject *owner);
    // The host (position in the list) of each slot the hosts that passed give, in order.
    QList<int> SlotHosts() const;
    // Makes slot run its steps on the host: steps whose tool the check found there run
    // through ssh, the others (helpers shipped with the program) here.
    void AttachSlot(TJobSlot *slot, int host);
    // Gives every attached slot back its local running; closes the master connections.
    void DetachSlots();
    // Ends the master connections (the steps that start later connect on their own
    // until a slot is attached again).
    void CloseConnections();
    // Master connections running.
    int ConnectionCount() const;
    // The attached slots.
    const QList<TJobSlot *> &Slots() const { return FSlots; }
    int SlotCount() const { return int(SlotHosts().size()); }
    // The hosts that passed.
    QList<TRemoteHost> GoodHosts() const;
    bool IsRemote(const TJobSlot *slot) const { return FHostOf.contains(slot); }
    // The slot's host was lost: it takes no more jobs.
    bool IsLeftOut(const TJobSlot *slot) const;

    // Called when a job of a slot ended. When the slot is remote and the job failed
    // because the connection was lost, the host is left out and the jobs to queue
    // again are returned: this one (once per job; its results cleared) and the jobs
    // still waiting in the host's slots.
    QList<TToolJob> TakeBackJobs(TJobSlot *slot, int job);

    // Whether a job ended because the connection to its host was lost.
    static bool LostConnection(const TToolJob &job);
    // Clears the results of every step, so that the job runs again from its start.
    static void ClearResults(TToolJob *job);

signals:
    void checked();

private:
    void CheckEnded(int host, int exitCode);
    void OpenConnection(int host);
    void SlotFinished();
    void Log(const QString &line) const;

    QList<TRemoteHost> FHosts;
    TSshSettings FSettings;
    TRemoteCheckRequest FRequest;
    TLog FLog;
    QList<TProcessRunner *> FCheckers;
    QList<bool> FPassed;
    QSet<int> FLost;
    int FPending = 0;
    QList<TJobSlot *> FSlots;
    QHash<const TJobSlot *, int> FHostOf;
    QSet<QString> FRequeued;    // jobs already given back once
    QSet<QString> FRemoteTools; // tool names checked on the hosts
    QTemporaryDir FControlDir;  // the master connections' sockets
    QHash<int, TProcessRunner *> FMasters;
};
