#pragma once

#include "external/toolstep.h"

#include <QSet>
#include <QString>
#include <QStringList>

// Checks the files a run was expected to produce. Every path that is missing or
// empty is added to failed and logged in the main log; a file that another program
// still holds open for writing is logged as in use and counts as empty. Returns true
// when at least one path failed.
// With log false nothing is written to the log.
bool CheckOutputFiles(const QStringList &filesToCheck, QStringList &failed, bool log = true);

// True when a process other than this one has path open for writing.
bool IsFileInUse(const QString &path);
// The paths (as canonical paths) that a process other than this one has open for
// writing; one look at every process, however many paths are asked about.
QSet<QString> FilesInUse(const QStringList &paths);



// The kinds of streams that the file lacks, as words ("video", "audio", "frames"), read
// with the MediaInfo library; empty when it holds every kind asked for. A file the
// library cannot read lacks them all. Without the library nothing can be judged and
// the answer is empty.
QStringList MissingStreams(const QString &path, const TOutputStreams &needs);
