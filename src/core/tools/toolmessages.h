#pragma once

#include "toolrun.h"

#include <QList>
#include <QString>
#include <QStringList>

class TOutputReservation;
struct ConversionOptions;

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

// An input file of a watermark or dub run, and the message shown when it is missing.
struct TToolInput {
    QString Path; // absolute
    QString MissingText;
};

// The first checks of a watermark or dub start, in this order: every input exists,
// an output name is given, the main options name a video and an audio encoder, and
// every input path can go into a command text. Shows the first refusal and returns
// false.
bool CheckStart(const QList<TToolInput> &inputs, const QString &outputName,
                const ConversionOptions &options);

// The output file name + extension in folder, made unique against the files on disk
// and the names the tools' runs hold, and reserved; the run's previous name (when
// not empty) is released first. Empty, with the message shown, when the resulting
// path cannot go into a command text.
QString ReserveOutputFile(const QString &previous, const QString &name, const QString &extension,
                          const QString &folder);

// The end of a watermark or dub run: logLines and the run's console lines go to the
// tools log and the output name is released. True when the run made its output.
bool CloseRun(const TToolRun &run, QStringList logLines, const QString &outputFile);

// Tells the user how a run ended: doneText when it made its output, the failure
// text for what when it failed; nothing when it was stopped.
void ShowRunEnd(const TToolRun &run, const QString &doneText, const QString &what);

// True for a whole number written with digits only, at least min.
bool IsWholeNumber(const QString &text, qint64 min = 0);

} // namespace ToolMessages
