#include "slotlogsource.h"

#include "myprocess.h"

#include <QPointer>

TEncoderSlotLogSource SlotLogSourceFor(const QList<const TMyProcess *> &workers) {
    QList<QPointer<const TMyProcess>> guarded;
    for (const TMyProcess *slot : workers)
        guarded << QPointer<const TMyProcess>(slot);
    return [guarded](int slotNumber) {
        const TMyProcess *slot = guarded.value(slotNumber - 1);
        if (!slot)
            return EncoderSlotLog(slotNumber, {}, {});
        QStringList commandLines;
        for (const TEncodeJob &job : slot->EncodeJobs())
            commandLines << job.CommandLine;
        return EncoderSlotLog(slotNumber, commandLines, slot->GetConsoleOutput());
    };
}
