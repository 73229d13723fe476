#pragma once

#include "external/toolstep.h"

#include <QList>
#include <QString>
#include <QStringList>

class TJobSlot;
class TOutputReservation;
struct ConversionOptions;

// Shared pieces of the three tools: their slot's setup, the failure message of a run
// and the tools log lines.
namespace ToolMessages {

// The absolute form of a path typed or chosen by the user.
QString AbsolutePath(const QString &path);

// The percentage a line of a tool step tells (FFmpeg's time against the step's
// Duration, ImageMagick's -monitor lines); -1 when it tells none.
int ToolStepPercent(const TToolStep &step, const QString &line);

// A tool window's slot: its progress parser, and the output of a stopped step removed.
void SetUpSlot(TJobSlot &slot);
// Ends the running tool of a slot that is about to go, so that it leaves no partial
// result behind.
void AbandonSlot(TJobSlot &slot);

// The slot's one job ran to its end and is done (not stopped, not failed).
bool RunDone(const TJobSlot &slot);
// The current step's caption while a step runs, else empty.
QString RunningStepCaption(const TJobSlot &slot);

// "<what> failed." followed by why (the job's failed step) and the tool's last lines.
QString FailureText(const QString &what, const TToolJob &job, const QStringList &lastLines);

// The last non-empty lines of a console output (at most count), trimmed.
QStringList TailLines(const QStringList &lines, int count = 6);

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
// an output name is given, the main options name a video and an audio encoder.
// Shows the first refusal and returns false.
bool CheckStart(const QList<TToolInput> &inputs, const QString &outputName,
                const ConversionOptions &options);

// The output file name + extension in folder, made unique against the files on disk
// and the names the tools' runs hold, and reserved; the run's previous name (when
// not empty) is released first.
QString ReserveOutputFile(const QString &previous, const QString &name, const QString &extension,
                          const QString &folder);

// The end of a watermark or dub run: logLines and the run's console lines go to the
// tools log and the output name is released. True when the run made its output.
bool CloseRun(const TJobSlot &slot, QStringList logLines, const QString &outputFile);

// Tells the user how a run ended: doneText when it made its output, the failure
// text for what when it failed; nothing when it was stopped.
void ShowRunEnd(const TJobSlot &slot, const QString &doneText, const QString &what);

// True for a whole number written with digits only, at least min.
bool IsWholeNumber(const QString &text, qint64 min = 0);

} // namespace ToolMessages
