#pragma once

#include "encode/encodejob.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// The exported record of a run's jobs: a POSIX shell script with one line per job,
// slots in order and jobs in order within a slot.

// One job as a shell command line: the quoted program path, a space, then the job's
// argument text as it is. A text that the shell would read differently from the
// program (variables, command substitution, unquoted shell characters) is written
// argument by argument in single quotes instead. A job without a program path (the
// argument text begins with the program) is written without the empty path.
QString ScriptLine(const TEncodeJob &job);

// All lines of the script, the interpreter line first.
QStringList ScriptLines(const QList<TEncodeJobList> &slotJobs);

// Removes every space, "/", ":" and "\" from text; the whole text when nothing would
// remain.
QString StripForFileName(const QString &text);

// The script's path: scriptFolder + "(Mencoder)" or "(FFMpeg)", the start time
// stripped for a file name, ".sh".
QString ScriptFileName(const QString &scriptFolder, bool mencoder, const QDateTime &started);

// Writes the lines to path (UTF-8, "\n" endings) and makes the file executable.
// Returns false with *error set when it cannot be written.
bool WriteScriptFile(const QString &path, const QStringList &lines, QString *error = nullptr);
