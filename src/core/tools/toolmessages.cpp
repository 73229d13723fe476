#include "toolmessages.h"

#include "watermarkcommands.h"

#include "app/outputreservation.h"
#include "app/services.h"
#include "app/userinterface.h"
#include "encode/conversionoptions.h"
#include "encode/optionlists.h"
#include "external/commandline.h"
#include "logs/logs.h"
#include "media/timetext.h"

#include <QDir>
#include <QFileInfo>

namespace ToolMessages {

QString AbsolutePath(const QString &path) {
    if (path.isEmpty())
        return path;
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

QString UnusablePathMessage(const QString &path) {
    if (IsQuotablePath(path))
        return QString();
    return QStringLiteral("File names holding a double quote (\") cannot be used:\n") + path;
}

QString FailureText(const QString &what, const TToolResult &result, const TEncodeJobList &jobs) {
    QString text = what + QStringLiteral(" failed.");
    if (result.ResultMissing) {
        text += QStringLiteral("\nThe tools ended without writing the result.");
    } else if (result.FailedStep >= 0 && result.FailedStep < jobs.size()) {
        const TEncodeJob &job = jobs[result.FailedStep];
        const QString tool = QFileInfo(job.ProcessPath).fileName();
        // The step by its label, and by its place when the run has more than one.
        QString step = job.EncodingInformation;
        if (jobs.size() > 1)
            step += QStringLiteral(" (step %1 of %2)").arg(result.FailedStep + 1).arg(jobs.size());
        QString why;
        if (!result.MissingStreams.isEmpty())
            why = QStringLiteral(" ended without an error, but the result holds no ") +
                  result.MissingStreams.join(QStringLiteral(" and no ")) + QLatin1Char('.');
        else if (result.NotStarted)
            why = QStringLiteral(" could not be started.");
        else if (result.ExitCode < 0)
            why = QStringLiteral(" did not run to its end.");
        else
            why = QStringLiteral(" ended with exit code ") + QString::number(result.ExitCode) +
                  QLatin1Char('.');
        text += QStringLiteral("\n") + step + QStringLiteral(": ") + tool + why;
    }
    if (!result.LastLines.isEmpty())
        text += QStringLiteral("\n\n") + result.LastLines.join(QLatin1Char('\n'));
    return text;
}

void AppendToToolsLog(const QStringList &lines) {
    Services::logs().OtherLog.append(lines);
}

TOutputReservation &ToolOutputNames() {
    static TOutputReservation names;
    return names;
}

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
    if (options.VideoCodec > OptionLists::vcProRes || options.VideoCodec < 0)
        return refuse(QStringLiteral("Warning"), QStringLiteral("Select an video encoder."),
                      TMsgKind::Warning);
    if (options.AudioCodec == OptionLists::acNone)
        return refuse(QStringLiteral("Warning"), QStringLiteral("Select an audio encoder."),
                      TMsgKind::Warning);
    for (const TToolInput &input : inputs) {
        const QString message = UnusablePathMessage(input.Path);
        if (!message.isEmpty())
            return refuse(error, message, TMsgKind::Error);
    }
    return true;
}

QString ReserveOutputFile(const QString &previous, const QString &name, const QString &extension,
                          const QString &folder) {
    TOutputReservation &names = ToolOutputNames();
    if (!previous.isEmpty())
        names.Release(previous);
    const QString file = WatermarkCommands::CreateFileName(
        name.trimmed(), extension, folder,
        [&names](const QString &path) { return !names.IsFree(path); });
    const QString unusable = UnusablePathMessage(file);
    if (!unusable.isEmpty()) {
        refuse(QStringLiteral("Error"), unusable, TMsgKind::Error);
        return QString();
    }
    names.ReserveExact(file);
    return file;
}

bool CloseRun(const TToolRun &run, QStringList logLines, const QString &outputFile) {
    logLines += run.ConsoleLines();
    AppendToToolsLog(logLines);
    ToolOutputNames().Release(outputFile);
    return run.Result().Kind == TToolResult::Done;
}

void ShowRunEnd(const TToolRun &run, const QString &doneText, const QString &what) {
    const TToolResult result = run.Result();
    if (result.Kind == TToolResult::Done)
        Services::ui().showMessage(QStringLiteral("Info"), doneText, TMsgKind::Information);
    else if (result.Kind == TToolResult::Failed)
        Services::ui().showMessage(QStringLiteral("Error"), FailureText(what, result, run.Jobs()),
                                   TMsgKind::Error);
}

bool IsWholeNumber(const QString &text, qint64 min) {
    if (!IsStringNumeric(text) || text.size() > 9)
        return false;
    return text.toLongLong() >= min;
}

} // namespace ToolMessages
