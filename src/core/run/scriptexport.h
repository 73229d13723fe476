#pragma once

#include "encode/encodejob.h"
#include "external/toolstep.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// The exported record of a run's jobs: a POSIX shell script with one line per job,
// slots in order and jobs in order within a slot.

// A program and its arguments as one shell command line that gives the program exactly
// these arguments: the program in double quotes, a space, then the command text (paths
// in double quotes, options as they are). When the shell would read any of it
// differently (a path holding $, `, \ or ", an option with a character the shell
// treats specially, an empty option), every word is written in single quotes instead.
QString ScriptLine(const QString &program, const TCommandArgs &args);

// One slot job as a shell command line: from its program and argument list when it
// was made from a tool step (a job without a program path, whose command text begins
// with the program, is written without the separating space); otherwise from its
// argument text, which is split first when the shell would read it differently.
QString ScriptLine(const TEncodeJob &job);

// All lines of the script, the interpreter line first.
QStringList ScriptLines(const QList<TEncodeJobList> &slotJobs);
// The same from the tool jobs of each slot: one line per step.
QStringList ScriptLines(const QList<QList<TToolJob>> &slotJobs);

// Removes every space, "/", ":" and "\" from text; the whole text when nothing would
// remain.
QString StripForFileName(const QString &text);

// The script's path: scriptFolder + "(Mencoder)" or "(FFMpeg)", the start time
// stripped for a file name, ".sh".
QString ScriptFileName(const QString &scriptFolder, bool mencoder, const QDateTime &started);

// Writes the lines to path (UTF-8, "\n" endings) and makes the file executable.
// Returns false with *error set when it cannot be written.
bool WriteScriptFile(const QString &path, const QStringList &lines, QString *error = nullptr);
