#pragma once

#include "parallelexport.h"

#include "external/toolstep.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QObject;
class TConverter;
class TSettings;

// The jobs a run started now would give the converter's media list: the same
// start-of-run rules, thread options and output names, but nothing is run, asked,
// reserved for later or written.
struct TQueuePlan {
    QList<TToolJob> Jobs;
    QString Refusal;        // why no job could be made (a rule refused, the list is empty)
    QString RefusalCaption; // "Error" or "Warning"
    QStringList Notes;      // items left out, notices of the rules
};
TQueuePlan PlanQueueJobs(const TConverter &converter, const TSettings &settings);

// "Export for GNU parallel" of the converter's list: what was written.
struct TQueueExport {
    bool Written = false;
    QString Caption; // of the message that tells the user
    QString Message; // the files and the command, or why nothing was written
    // The files written: the job file, the job file for hosts that share no folder,
    // the hosts file and the script holding the two commands.
    QString JobFile;
    QString TransferJobFile;
    QString HostsFile;
    QString CommandFile;
    TParallelExport Shared;   // hosts that share the folders (the job file)
    TParallelExport Transfer; // hosts that share none (sources sent, outputs fetched)
    QList<TToolJob> Jobs;     // the planned jobs
    QStringList Notes;
};

// The files of an export chosen as path: path itself is the job file (".jobs" added
// when it has no such ending); the others take its name without ".jobs" and end in
// ".transfer.jobs", ".hosts" and ".parallel.sh".
TQueueExport QueueExportFiles(const QString &path);

// Writes the jobs for the hosts of hostsText (the hosts list as the settings hold
// it) to the files of path. Nothing is written without a usable host or a job.
TQueueExport WriteQueueExport(const QList<TToolJob> &jobs, const QString &hostsText,
                              const QString &path);

// The menu item: with the run's hosts list (settings or --hosts) and the list and
// choices as they are, plans the jobs, asks for the job file's name, writes the
// export and tells the user what was written or why nothing was. done gets the
// result (not called when the user cancels the file dialog).
void ExportQueueForParallel(TConverter &converter, QObject *context,
                            std::function<void(const TQueueExport &)> done = {});
