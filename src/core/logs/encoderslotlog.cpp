#include "encoderslotlog.h"

QStringList EncoderSlotLog(int slotNumber, const TEncodeJobList &jobs,
                           const QStringList &consoleLines) {
    const QString n = QString::number(slotNumber);
    QStringList log;
    log.reserve(jobs.size() + consoleLines.size() + 4);
    log << QStringLiteral("Encoder %1 log").arg(n)
        << QStringLiteral("Encoder %1 command lines:").arg(n);
    for (const TEncodeJob &job : jobs)
        log << job.CommandLine;
    log << QString() << QStringLiteral("Encoder %1 console outputs:").arg(n);
    log << consoleLines;
    return log;
}
