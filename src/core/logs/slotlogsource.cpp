/*
 * Makes a log source that reads the workers' jobs and output at each call, not when it is created.
 */
#include "slotlogsource.h"

#include "run/myprocess.h"
#include "run/progresslist.h"

#include <QPointer>

TEncoderSlotLogSource SlotLogSourceFor(const QList<const TMyProcess *> &workers) {
    QList<QPointer<const TMyProcess>> guarded;
    for (const TMyProcess *slot : workers)
        guarded << QPointer<const TMyProcess>(slot);
    return [guarded](int slotNumber) {
        // Slot 1 is index 0; a number out of range and a worker deleted since both give null, and
        // so a log of headings only.
        const TMyProcess *slot = guarded.value(slotNumber - 1);
        if (!slot)
            return EncoderSlotLog(slotNumber, {}, {});
        return EncoderSlotLog(slotNumber, slot->EncodeJobs(), slot->GetConsoleOutput());
    };
}
