#pragma once

#include <QObject>
#include <QStringList>

// The in-memory logs: the main log (id 0), the DVD command log (id 6), the player
// log, the tools log and the DVD console output.
class TLogs : public QObject {
    Q_OBJECT
public:
    enum LogId { MainLogId = 0, DVDCMDLogId = 6 };

    // The application's logs (Services::logs() gives the same object).
    static TLogs &Instance();

    // Id 0 appends to the main log, 6 to the DVD command log, other ids do nothing.
    // An empty message appends an empty line; any other gets "[" date time "] " first.
    void AddToLog(int logId, const QString &msg);

    QStringList MainLog;
    QStringList DVDCMDLog;
    QStringList MPlayerLogList;
    QStringList OtherLog;
    QStringList DVDLog;

signals:
    void logChanged(int logId);
};

// Shorthand for TLogs::Instance().AddToLog.
void AddToLog(int logId, const QString &msg);
