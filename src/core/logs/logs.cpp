/*
 * Appends messages to the in-memory logs and signals the change after the line is stored, so a
 * directly connected receiver already finds it there. The free functions pass their calls to the
 * one shared object.
 */
#include "logs.h"

#include <QDateTime>
#include <QLocale>

void TLogs::AddToLog(int logId, const QString &msg) {
    QStringList *log = nullptr;
    if (logId == MainLogId)
        log = &MainLog;
    else if (logId == DVDCMDLogId)
        log = &DVDCMDLog;
    // An unknown id leaves without a signal.
    if (!log)
        return;
    if (msg.isEmpty()) {
        log->append(QString());
    } else {
        const QLocale locale = QLocale::system();
        const QDateTime now = QDateTime::currentDateTime();
        const QString stamp = locale.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                              locale.toString(now.time(), QLocale::LongFormat);
        log->append(QLatin1Char('[') + stamp + QStringLiteral("] ") + msg);
    }
    emit logChanged(logId);
}

TLogs &TLogs::Instance() {
    // Created on the first call, and the language makes that initialization thread-safe.
    static TLogs logs;
    return logs;
}

void TLogs::AddFileProblem(FileProblem kind, const QString &file, const QString &msg) {
    // logChanged is emitted inside this call, so it comes before fileProblemLogged.
    AddToLog(MainLogId, msg);
    emit fileProblemLogged(kind, file, msg);
}

void AddToLog(int logId, const QString &msg) {
    TLogs::Instance().AddToLog(logId, msg);
}

void AddFileProblemToLog(TLogs::FileProblem kind, const QString &file, const QString &msg) {
    TLogs::Instance().AddFileProblem(kind, file, msg);
}
