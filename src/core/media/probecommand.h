#pragma once

#include "external/commandargs.h"

#include <QString>
#include <QStringList>

// The arguments of the two probe tools, for one file or a group. Each file is one
// argument of its own, so any name reaches the tool as it is (double quotes, shell
// characters, blanks, any script). The command text rendered from these is
// " -y -i \"a\" -i \"b\"" and " -identify -frames 0 -vo null -ao null \"a\" \"b\"".

// The path as the tools get it: a relative path is given as "./path", so that a name
// beginning with '-' is never an option and a name like "x:y" never a protocol. The
// tools print this form back in their output.
QString ProbeToolPath(const QString &path);

TCommandArgs FFmpegProbeArgs(const QStringList &files);
TCommandArgs MPlayerProbeArgs(const QStringList &files);
