/*
 * Carries the steps that the tools share around a run: checking the inputs, preparing the folder,
 * reserving an output name, reading progress, and logging and reporting the end. A reservation
 * made by ReserveOutputFile() lasts until CloseRun() or a later reservation releases it, and both
 * work on the one set of names from ToolOutputNames(). The outcome is judged in one place,
 * RunDone(), which both CloseRun() and ShowRunEnd() ask. Messages and the log go through Services.
 */
#include "toolmessages.h"

#include "gifcommands.h"
#include "toolkind.h"
#include "watermarkcommands.h"

#include "app/outputreservation.h"
#include "app/services.h"
#include "app/userinterface.h"
#include "encode/conversionoptions.h"
#include "encode/optionlists.h"
#include "logs/logs.h"
#include "media/timetext.h"
#include "run/jobslot.h"

#include <QDir>
#include <QFileInfo>

namespace ToolMessages {

// A relative path is resolved against the current directory, and "." and ".." are folded as text:
// "/a/./b/../c" becomes "/a/c". Symbolic links are not followed.
QString AbsolutePath(const QString &path) {
    if (path.isEmpty())
        return path;
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// The step's kind decides the reader. An ImageMagick line may report 0, since Valid tells it apart
// from a line without progress; for FFmpeg only values above 0 count.
int ToolStepPercent(const TToolStep &step, const QString &line) {
    if (step.Kind == int(TToolKind::ImageMagick)) {
        const TMonitorProgress p = ParseImageMagickMonitor(line);
        return p.Valid ? p.Percent : -1;
    }
    bool ok = false;
    const int value = FFMpegPosition(line.trimmed(), QString::number(step.Duration)).toInt(&ok);
    // "0" is also what a line without a time gives.
    return ok && value > 0 ? value : -1;
}

// Neither callback captures anything, so the slot does not depend on the lifetime of another
// object.
void SetUpSlot(TJobSlot &slot) {
    slot.SetProgressParser(ToolStepPercent);
    slot.SetRemoveStoppedOutput([] { return true; });
}

void AbandonSlot(TJobSlot &slot) {
    // The slot, going next, kills the tool and removes what the stopped step wrote.
    slot.Stop();
}

// The test for an empty list must come before first(), which needs an element.
bool RunDone(const TJobSlot &slot) {
    return !slot.WasStopped() && !slot.Jobs().isEmpty() && slot.Jobs().first().Done();
}

QString RunningStepCaption(const TJobSlot &slot) {
    const int job = slot.CurrentJob(), step = slot.CurrentStep();
    if (job < 0 || step < 0)
        return QString();
    return slot.Jobs().at(job).Steps.at(step).Caption;
}

// Three cases are told apart: a tool that exited with 0 but left streams out, one that exited with
// 0 without a usable result, and one that did not start, failed or broke off. When no step is
// marked as failed, only the heading and the last lines remain.
QString FailureText(const QString &what, const TToolJob &job, const QStringList &lastLines) {
    QString text = what + QStringLiteral(" failed.");
    const int failed = job.FailedStep();
    if (failed >= 0) {
        const TToolStep &step = job.Steps.at(failed);
        // The slot says what a tool that exited with 0 left out: "... but wrote no
        // audio into <file>", "... but did not write <file>", "... wrote nothing into".
        static const QString wroteNo = QStringLiteral(" exited with code 0, but wrote no ");
        // A failed step with exit code 0 means that the check of its output failed, not the tool
        // itself.
        const bool checked = step.End == TJobEnd::Exited && step.ExitStatus == 0;
        const qsizetype no = step.Failure.indexOf(wroteNo);
        if (checked && no < 0) {
            text += QStringLiteral("\nThe tools ended without writing the result.");
        } else {
            // The step by its caption, and by its place when the job has more than one.
            QString label = step.Caption;
            if (job.StepCount() > 1)
                label += QStringLiteral(" (step %1 of %2)").arg(failed + 1).arg(job.StepCount());
            QString why;
            if (checked) {
                const qsizetype from = no + wroteNo.size();
                // The kinds stand between the fixed phrase and " into ". "video and audio into
                // x.mkv" is cut to "video and audio", then worded as "no video and no audio".
                // Cutting before the split keeps an " and " in the file name out of the list.
                // Without " into " the length -1 takes the rest of the text.
                const qsizetype into = step.Failure.indexOf(QStringLiteral(" into "), from);
                const QStringList missing = step.Failure.mid(from, into < 0 ? -1 : into - from)
                                                .split(QStringLiteral(" and "));
                why = QStringLiteral(" ended without an error, but the result holds no ") +
                      missing.join(QStringLiteral(" and no ")) + QLatin1Char('.');
            } else if (step.End == TJobEnd::NotStarted) {
                why = QStringLiteral(" could not be started.");
            } else if (step.End == TJobEnd::Exited) {
                why = QStringLiteral(" ended with exit code ") + QString::number(step.ExitStatus) +
                      QLatin1Char('.');
            } else {
                why = QStringLiteral(" did not run to its end.");
            }
            text += QStringLiteral("\n") + label + QStringLiteral(": ") + StepToolName(step) + why;
        }
    }
    if (!lastLines.isEmpty())
        text += QStringLiteral("\n\n") + lastLines.join(QLatin1Char('\n'));
    return text;
}

// Walks backwards and prepends, so the lines keep their order and blank ones do not use up the
// count: "a", "", "b " with a count of 2 gives "a", "b".
QStringList TailLines(const QStringList &lines, int count) {
    QStringList tail;
    for (auto it = lines.crbegin(); it != lines.crend() && tail.size() < count; ++it) {
        const QString line = it->trimmed();
        if (!line.isEmpty())
            tail.prepend(line);
    }
    return tail;
}

void AppendToToolsLog(const QStringList &lines) {
    Services::logs().OtherLog.append(lines);
}

// Created on the first call and shared by all callers for the life of the program; separate
// instances would not see each other's names.
TOutputReservation &ToolOutputNames() {
    static TOutputReservation names;
    return names;
}

// A plain file with this name is neither a folder nor absent, so mkdir is not tried and the
// message appears.
bool PrepareOutputFolder(const QString &folder) {
    const QFileInfo info(folder);
    if (!folder.isEmpty() && (info.isDir() || (!info.exists() && QDir().mkdir(folder))))
        return true;
    Services::ui().showMessage(QStringLiteral("Error"),
                               QStringLiteral("Cannot create the output folder:\n") + folder,
                               TMsgKind::Error);
    return false;
}

namespace {
// Returns false in every case, so that a check can show its message and leave in one statement.
bool refuse(const QString &caption, const QString &text, TMsgKind kind) {
    Services::ui().showMessage(caption, text, kind);
    return false;
}
} // namespace

bool CheckStart(const QList<TToolInput> &inputs, const QString &outputName,
                const ConversionOptions &options) {
    const QString error = QStringLiteral("Error");
    for (const TToolInput &input : inputs)
        if (input.Path.isEmpty() || !QFileInfo(input.Path).isFile())
            return refuse(error, input.MissingText, TMsgKind::Error);
    if (outputName.trimmed().isEmpty())
        return refuse(error, QStringLiteral("Enter a valid output name."), TMsgKind::Error);
    // Accepted video codecs run from 0 up to and including vcProRes; an index on either side
    // counts as no encoder chosen.
    if (options.VideoCodec > OptionLists::vcProRes || options.VideoCodec < 0)
        return refuse(QStringLiteral("Warning"), QStringLiteral("Select an video encoder."),
                      TMsgKind::Warning);
    if (options.AudioCodec == OptionLists::acNone)
        return refuse(QStringLiteral("Warning"), QStringLiteral("Select an audio encoder."),
                      TMsgKind::Warning);
    return true;
}

// Releasing the previous name first lets a repeated start receive the same name again instead of
// being blocked by its own reservation. The chosen name is reserved before returning, so the next
// caller already finds it taken.
QString ReserveOutputFile(const QString &previous, const QString &name, const QString &extension,
                          const QString &folder) {
    TOutputReservation &names = ToolOutputNames();
    if (!previous.isEmpty())
        names.Release(previous);
    const QString file = WatermarkCommands::CreateFileName(
        name.trimmed(), extension, folder,
        [&names](const QString &path) { return !names.IsFree(path); });
    names.ReserveExact(file);
    return file;
}

// Meant for a run that has ended: the name is released whatever the outcome, and from then on
// another run may reserve it.
bool CloseRun(const TJobSlot &slot, QStringList logLines, const QString &outputFile) {
    logLines += slot.ConsoleLines();
    AppendToToolsLog(logLines);
    ToolOutputNames().Release(outputFile);
    return RunDone(slot);
}

void ShowRunEnd(const TJobSlot &slot, const QString &doneText, const QString &what) {
    if (RunDone(slot))
        Services::ui().showMessage(QStringLiteral("Info"), doneText, TMsgKind::Information);
    else if (!slot.WasStopped() && !slot.Jobs().isEmpty())
        Services::ui().showMessage(
            QStringLiteral("Error"),
            FailureText(what, slot.Jobs().first(), TailLines(slot.ConsoleLines())),
            TMsgKind::Error);
}

// The limit of nine characters caps the value at 999999999, which also fits a 32-bit int. Leading
// zeros count towards it.
bool IsWholeNumber(const QString &text, qint64 min) {
    if (!IsStringNumeric(text) || text.size() > 9)
        return false;
    return text.toLongLong() >= min;
}

} // namespace ToolMessages
