/*
 * Builds a slot's log as plain lines; without commands or output, the four fixed lines (title, two
 * headings, a blank) remain, which the reserve counts.
 */
#include "encoderslotlog.h"

QStringList EncoderSlotLog(int slotNumber, const QStringList &commandLines,
                           const QStringList &consoleLines) {
    const QString n = QString::number(slotNumber);
    QStringList log;
    log.reserve(commandLines.size() + consoleLines.size() + 4);
    log << QStringLiteral("Encoder %1 log").arg(n)
        << QStringLiteral("Encoder %1 command lines:").arg(n);
    log << commandLines;
    log << QString() << QStringLiteral("Encoder %1 console outputs:").arg(n);
    log << consoleLines;
    return log;
}
