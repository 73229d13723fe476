#pragma once

#include "external/toolstep.h"

#include <QList>
#include <QObject>

class TJobSlot;
class TRemoteSlots;

// One queue of jobs pulled by free slots: local slots and the slots of remote hosts
// alike. Each slot takes the next job when its last one has ended; all steps of a job
// run in the slot that took it. With remote slots, a job whose host was lost goes back
// to the queue (once) and that host's slots take nothing more.
class TSlotPool : public QObject {
    Q_OBJECT
public:
    explicit TSlotPool(QObject *parent = nullptr);
    ~TSlotPool() override;

    // The slots stay their owner's; remote ones are those of `remote`.
    void AddSlot(TJobSlot *slot);
    void SetRemoteSlots(TRemoteSlots *remote) { FRemote = remote; }
    void AddJob(const TToolJob &job) { FQueue << job; }

    // Gives each slot its first job. False when nothing was started.
    bool Start();
    // Stops every slot; finished() follows once the tools have ended.
    void Stop();
    bool IsRunning() const { return FRunning; }
    bool WasStopped() const { return FStopped; }

    // The jobs that ended (done or failed), in the order they ended, each once: a job
    // that went back to the queue counts where it ran last.
    const QList<TToolJob> &Ended() const { return FEnded; }
    int Waiting() const { return int(FQueue.size()); }

signals:
    void jobEnded(const TToolJob &job);
    void finished();

private:
    void JobEnded(TJobSlot *slot, int job);
    void SlotFinished(TJobSlot *slot);
    bool Feed(TJobSlot *slot);
    bool CanTake(const TJobSlot *slot) const;
    void FinishIfDone();

    QList<TJobSlot *> FSlots;
    TRemoteSlots *FRemote = nullptr;
    QList<TToolJob> FQueue;
    QList<TToolJob> FEnded;
    bool FRunning = false;
    bool FStopped = false;
};
