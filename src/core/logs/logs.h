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

    // What a main-log line about one file says happened to it.
    enum class FileProblem { NotAdded, NotConverted };
    // Adds msg to the main log like AddToLog(TLogs::MainLogId, msg) and tells fileProblemLogged: a
    // line about a file that was not added to the list or not converted.
    void AddFileProblem(FileProblem kind, const QString &file, const QString &msg);

    QStringList MainLog;
    QStringList DVDCMDLog;
    QStringList MPlayerLogList;
    QStringList OtherLog;
    QStringList DVDLog;

signals:
    void logChanged(int logId);
    void fileProblemLogged(TLogs::FileProblem kind, const QString &file, const QString &msg);
};

// Shorthand for TLogs::Instance().AddToLog.
void AddToLog(int logId, const QString &msg);
// Shorthand for TLogs::Instance().AddFileProblem.
void AddFileProblemToLog(TLogs::FileProblem kind, const QString &file, const QString &msg);
