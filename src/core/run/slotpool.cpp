/*
 * Runs queued jobs by feeding one to a slot when it is idle, driven by the slots' own signals. A
 * job's end is recorded in JobEnded, or the job is put back when its host was lost; a slot's end
 * leads through SlotFinished to Feed and then FinishIfDone. Two flags steer this: FRunning spans
 * the time from Start to finished(), and FStopped closes the queue to Feed.
 */
#include "slotpool.h"

#include "jobslot.h"
#include "remoteslots.h"

#include <QTimer>

TSlotPool::TSlotPool(QObject *parent) : QObject(parent) {}

TSlotPool::~TSlotPool() = default;

void TSlotPool::AddSlot(TJobSlot *slot) {
    FSlots << slot;
    connect(slot, &TJobSlot::jobEnded, this, [this, slot](int job) { JobEnded(slot, job); });
    connect(slot, &TJobSlot::finished, this, [this, slot] { SlotFinished(slot); });
}

bool TSlotPool::CanTake(const TJobSlot *slot) const {
    return !(FRemote && FRemote->IsLeftOut(slot));
}

bool TSlotPool::Feed(TJobSlot *slot) {
    if (FStopped || FQueue.isEmpty() || slot->IsRunning() || !CanTake(slot))
        return false;
    slot->AddJob(FQueue.takeFirst());
    return slot->Start();
}

bool TSlotPool::Start() {
    if (FRunning)
        return false;
    FRunning = true;
    FStopped = false;
    bool any = false;
    // Feed stands left of || so that each slot is tried, even after one has started.
    for (TJobSlot *slot : std::as_const(FSlots))
        any = Feed(slot) || any;
    // Deferred, so that finished() comes after Start has returned.
    if (!any)
        QTimer::singleShot(0, this, &TSlotPool::FinishIfDone);
    return any;
}

void TSlotPool::Stop() {
    // Set before the slots are stopped, so that a slot ending during the loop is not fed the next
    // job.
    FStopped = true;
    for (TJobSlot *slot : std::as_const(FSlots))
        slot->Stop();
    QTimer::singleShot(0, this, &TSlotPool::FinishIfDone);
}

void TSlotPool::JobEnded(TJobSlot *slot, int job) {
    if (FRemote) {
        const QList<TToolJob> back = FRemote->TakeBackJobs(slot, job);
        bool sameJobBack = false;
        for (const TToolJob &again : back) {
            FQueue.prepend(again);
            sameJobBack = sameJobBack || (again.Item == slot->Jobs().at(job).Item &&
                                          again.Caption == slot->Jobs().at(job).Caption);
        }
        // A job that came back is not recorded as ended here; that happens where it runs last.
        if (sameJobBack) {
            // Free slots that were idle take it now.
            for (TJobSlot *other : std::as_const(FSlots)) {
                if (!other->IsRunning())
                    Feed(other);
            }
            return;
        }
    }
    FEnded << slot->Jobs().at(job);
    emit jobEnded(slot->Jobs().at(job));
}

void TSlotPool::SlotFinished(TJobSlot *slot) {
    if (!FRunning)
        return;
    if (!Feed(slot)) {
        // A slot of a lost host hands the queue to the others that are idle.
        for (TJobSlot *other : std::as_const(FSlots)) {
            if (other != slot && !other->IsRunning())
                Feed(other);
        }
    }
    FinishIfDone();
}

void TSlotPool::FinishIfDone() {
    if (!FRunning)
        return;
    for (const TJobSlot *slot : std::as_const(FSlots)) {
        if (slot->IsRunning())
            return;
    }
    if (!FStopped && !FQueue.isEmpty()) {
        // Jobs are waiting but no slot can take them: every host was lost.
        bool anyCanTake = false;
        for (const TJobSlot *slot : std::as_const(FSlots))
            anyCanTake = anyCanTake || CanTake(slot);
        if (anyCanTake) {
            for (TJobSlot *slot : std::as_const(FSlots))
                Feed(slot);
            return;
        }
        // With each slot refused, the waiting jobs are reported as ended: one with three steps
        // gets NotStarted, Skipped, Skipped.
        while (!FQueue.isEmpty()) {
            TToolJob job = FQueue.takeFirst();
            if (!job.Steps.isEmpty()) {
                job.Steps[0].End = TJobEnd::NotStarted;
                job.Steps[0].Failure = QStringLiteral("no slot left to run it");
                for (int i = 1; i < job.Steps.size(); ++i)
                    job.Steps[i].End = TJobEnd::Skipped;
            }
            FEnded << job;
            emit jobEnded(job);
        }
    }
    // Cleared before the signal, so that a handler of finished() can call Start again.
    FRunning = false;
    emit finished();
}
