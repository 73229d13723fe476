#pragma once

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

// One step of a converter job as a shell command line (ScriptLine of its program and
// arguments). The renaming tool's line keeps the form of its command text, which
// begins with the tool: one blank between the tool and its list file.
QString EncodeScriptLine(const TToolStep &step);

// All lines of the script, the interpreter line first: the converter jobs of each
// slot, one line per step.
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
