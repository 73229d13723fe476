#include "toolmessages.h"

#include "app/outputreservation.h"
#include "app/services.h"
#include "app/userinterface.h"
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
        text += QStringLiteral("\n") + job.EncodingInformation + QStringLiteral(": ") + tool +
                (result.NotStarted     ? QStringLiteral(" could not be started.")
                 : result.ExitCode < 0 ? QStringLiteral(" did not run to its end.")
                                       : QStringLiteral(" ended with exit code ") +
                                             QString::number(result.ExitCode) + QLatin1Char('.'));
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

bool IsWholeNumber(const QString &text, qint64 min) {
    if (!IsStringNumeric(text) || text.size() > 9)
        return false;
    return text.toLongLong() >= min;
}

} // namespace ToolMessages
