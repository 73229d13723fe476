#pragma once

#include "toolrun.h"

#include <QString>
#include <QStringList>

class TOutputReservation;

// Shared pieces of the three tools: the check of the paths put into command texts,
// the failure message of a run and the tools log lines.
namespace ToolMessages {

// The absolute form of a path typed or chosen by the user.
QString AbsolutePath(const QString &path);

// A path that a command text cannot carry (it holds a double quote): the message
// for it, empty when the path is fine.
QString UnusablePathMessage(const QString &path);

// "<what> failed." followed by why and the tool's last lines.
QString FailureText(const QString &what, const TToolResult &result, const TEncodeJobList &jobs);

// Appends lines to the tools log.
void AppendToToolsLog(const QStringList &lines);

// The output names taken by the running watermark and dub runs.
TOutputReservation &ToolOutputNames();

// The output folder of the watermark and dub runs, made (one level) when missing.
// False with a message shown when it cannot be made or is not a folder.
bool PrepareOutputFolder(const QString &folder);

// True for a whole number written with digits only, at least min.
bool IsWholeNumber(const QString &text, qint64 min = 0);

} // namespace ToolMessages
