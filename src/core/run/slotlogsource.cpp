/*
 * Builds a slot's log from its jobs' command lines and console lines when asked, not beforehand;
 * QPointer turns a slot destroyed in the meantime into null.
 */
#include "slotlogsource.h"

#include "jobslot.h"

#include <QPointer>

TEncoderSlotLogSource SlotLogSourceFor(const QList<const TJobSlot *> &workers) {
    QList<QPointer<const TJobSlot>> guarded;
    for (const TJobSlot *slot : workers)
        guarded << QPointer<const TJobSlot>(slot);
    return [guarded](int slotNumber) {
        // Number 1 reads index 0; an index outside the list gives null.
        const TJobSlot *slot = guarded.value(slotNumber - 1);
        if (!slot)
            return EncoderSlotLog(slotNumber, {}, {});
        QStringList commandLines;
        for (const TToolJob &job : slot->Jobs())
            for (const TToolStep &step : job.Steps)
                commandLines << step.CommandText();
        return EncoderSlotLog(slotNumber, commandLines, slot->ConsoleLines());
    };
}
