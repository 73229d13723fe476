#pragma once

#include "remotecommand.h"
#include "remotehost.h"

#include "external/toolstep.h"

#include <QList>
#include <QString>
#include <QStringList>

// A run's jobs for GNU parallel: a job file, a hosts file and the one command that runs
// the same commands on the hosts.
struct TParallelExport {
    QStringList JobLines;  // the job file, one job a line
    QStringList HostLines; // --sshloginfile
    QString Command;       // "parallel --sshloginfile HOSTS --jobs 100% ... :::: JOBS"
    QStringList Notes;     // what the export could not express (one line each)
};

// Shared folders: each line is the job's steps joined by "&&", every word quoted for
// the remote shell, the tools by name and the paths through the hosts' folder mappings
// (when every host has the same). Without shared folders each line holds the source,
// the output and the command (tab-separated); the command works on file names in the
// remote work folder, the source is sent there (--transferfile), the output fetched
// back (--return) and both removed from the host afterwards (--cleanup). Jobs that
// cannot be written that way (a name holding a tab or line break, no output) are left
// out with a note.
TParallelExport ExportForParallel(const QList<TToolJob> &jobs, const QList<TRemoteHost> &hosts,
                                  bool sharedFolders, const QString &jobFile,
                                  const QString &hostsFile, const TSshSettings &settings);
