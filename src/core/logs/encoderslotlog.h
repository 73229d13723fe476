#pragma once

#include <QStringList>

#include <functional>

// Number of encoder slots whose logs the log window and the diagnostic bundle show.
constexpr int EncoderSlotLogCount = 16;

// The log of encoder slot N (1-based), line by line: "Encoder N log",
// "Encoder N command lines:", the command line of every job in order, an empty
// line, "Encoder N console outputs:", then every console line the slot collected.
QStringList EncoderSlotLog(int slotNumber, const QStringList &commandLines,
                           const QStringList &consoleLines);

// Gives the EncoderSlotLog of slot N (1 to EncoderSlotLogCount).
using TEncoderSlotLogSource = std::function<QStringList(int slotNumber)>;
