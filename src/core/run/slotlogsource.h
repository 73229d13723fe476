#pragma once

#include "logs/encoderslotlog.h"

#include <QList>

class TJobSlot;

// The EncoderSlotLog source over the application's worker slots: slot N is the
// (N-1)th entry; a missing or null slot gives the headings alone.
TEncoderSlotLogSource SlotLogSourceFor(const QList<const TJobSlot *> &workers);
