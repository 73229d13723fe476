/*
 * Runs a queue of tool jobs one process at a time and turns each job's lines and exit status into
 * reports on its row. Start launches the first job through StartJob, OnLine handles what it
 * prints, and OnTerminate judges the result, moves FCommandIndex on and starts the next, so the
 * runner's signals drive the queue and there is no loop. Jobs of one row must stand next to each
 * other in FJobs, because both the skipping after a failure and the test for a finished row look
 * only at neighbours.
 */
#include "downloadprocess.h"

#include "downloadparse.h"
#include "downloadstage.h"

#include <QFileInfo>

TDownloadProcess::TDownloadProcess(QObject *parent) : QObject(parent) {
    FProcess.setIdlePriority(true);
    connect(&FProcess, &TProcessRunner::lineRead, this, &TDownloadProcess::OnLine);
    connect(&FProcess, &TProcessRunner::finished, this, &TDownloadProcess::OnTerminate);
}

TDownloadProcess::~TDownloadProcess() {
    // Cut off first: a tool that ends while the members are being destroyed must not call back
    // into this object.
    FProcess.disconnect(this);
}

QString TDownloadProcess::ExeName() const {
    return FCommandIndex < FJobs.size() ? FJobs.at(FCommandIndex).ProcessPath : QString();
}

int TDownloadProcess::FileIndex() const {
    return FCommandIndex < FJobs.size() ? FJobs.at(FCommandIndex).FileIndex : 0;
}

QString TDownloadProcess::Info() const {
    return FCommandIndex < FJobs.size() ? FJobs.at(FCommandIndex).Info : QString();
}

void TDownloadProcess::ResetValues() {
    FJobs.clear();
    FExitCodes.clear();
    FFailedRows.clear();
    FOutput.clear();
    FProcess.clearLines();
    FCommandIndex = 0;
    FLastPercent = 0;
    FConsoleOutput.clear();
    FStoppedByUser = false;
    FEncoderStatus = TEncoderStatus::esStopped;
}

// A refused start emits no signal; the only trace is the short word left in FConsoleOutput. Just
// the first job's tool is looked up, and an empty path passes.
void TDownloadProcess::Start() {
    if (FProcess.isRunning()) {
        FConsoleOutput = QStringLiteral("not 0");
        return;
    }
    if (FJobs.isEmpty()) {
        FConsoleOutput = QStringLiteral("0 cmd");
        return;
    }
    const QString first = FJobs.first().ProcessPath;
    if (!first.isEmpty() && !QFileInfo(first).isFile()) {
        FConsoleOutput = QStringLiteral("encoder");
        return;
    }
    FCommandIndex = 0;
    FStoppedByUser = false;
    StartJob();
}

void TDownloadProcess::StartJob() {
    const TDownloadJob &job = FJobs.at(FCommandIndex);
    FEncoderStatus = TEncoderStatus::esEncoding;
    FConsoleOutput.clear();
    FLastPercent = 0;
    emit report(job.FileIndex, DownloadStage::StartText(job.Info), 0);
    FOutput.append(QStringLiteral(">") + job.DisplayCommandLine);
    FProcess.setProgram(job.ProcessPath);
    FProcess.setArguments(job.CommandLine);
    FProcess.setKeepStdinOpen(!job.StdinText.isEmpty());
    if (!FProcess.start()) {
        FOutput.append(FProcess.errorString());
        // Queued, so a failed start goes the way of a normal exit once StartJob has returned.
        // Called directly, a row of tools that cannot start would nest OnTerminate and StartJob
        // ever deeper, and the later job's jobEnded would come before the earlier one's.
        QMetaObject::invokeMethod(
            this, [this] { OnTerminate(-1); }, Qt::QueuedConnection);
        return;
    }
    if (!job.StdinText.isEmpty()) {
        FProcess.writeLine(job.StdinText);
        FProcess.closeStdin();
    }
}

void TDownloadProcess::OnLine(const QString &line) {
    FConsoleOutput = line.trimmed();
    FOutput.append(line);
    if (FCommandIndex >= FJobs.size())
        return;
    // The row shows the stage in words; the tool's own lines stay in the log.
    const TDownloadJob &job = FJobs.at(FCommandIndex);
    const QString text = DownloadStage::LineText(job.Info, line);
    if (text.isEmpty())
        return;
    // Lines worded otherwise leave the percentage alone, since GetDownloadPercent would give 0 for
    // them and throw the row back.
    if (text.startsWith(QLatin1String("Downloading ")))
        FLastPercent = DownloadParse::GetDownloadPercent(line);
    emit report(job.FileIndex, text, FLastPercent);
}

bool TDownloadProcess::NextOfRowFollows() const {
    return FCommandIndex + 1 < FJobs.size() &&
           FJobs.at(FCommandIndex + 1).FileIndex == FJobs.at(FCommandIndex).FileIndex;
}

void TDownloadProcess::FailRow(int row, const QString &why) {
    emit report(row, QStringLiteral("Failed: ") + why, 0);
    FFailedRows.append(row);
    // The row's later jobs work on what this one should have made: skip them.
    while (FCommandIndex + 1 < FJobs.size() && FJobs.at(FCommandIndex + 1).FileIndex == row)
        ++FCommandIndex;
    emit rowFinished(row, false);
}

void TDownloadProcess::OnTerminate(int exitCode) {
    if (FCommandIndex >= FJobs.size())
        return;
    FEncoderStatus = TEncoderStatus::esStopped;
    FExitCodes.append(exitCode);
    // A copy, because the probe branch removes this very entry from FJobs and a reference would
    // dangle.
    const TDownloadJob job = FJobs.at(FCommandIndex);
    if (FStoppedByUser) {
        // The row keeps what it had reached: Download again resumes from there.
        emit report(job.FileIndex, QStringLiteral("Stopped"), FLastPercent);
        emit jobEnded();
        emit slotEnded();
        return;
    }
    if (job.Kind == TDownloadJob::ConvertProbe) {
        // FFmpeg without an output always ends with status 1; the probe's lines
        // decide. The conversion jobs take the probe's place.
        QList<TDownloadJob> jobs;
        QString error;
        if (FExpander && FExpander(job, FProcess.lines(), &jobs, &error) && !jobs.isEmpty()) {
            // FCommandIndex stays where it is and now points at the first conversion job; the
            // probe's status leaves with the probe.
            FJobs.removeAt(FCommandIndex);
            FExitCodes.removeLast();
            for (int k = 0; k < jobs.size(); ++k) {
                jobs[k].FileIndex = job.FileIndex;
                FJobs.insert(FCommandIndex + k, jobs.at(k));
            }
            FProcess.clearLines();
            StartJob();
            emit jobEnded();
            return;
        }
        FailRow(job.FileIndex,
                QStringLiteral("cannot convert: ") +
                    (error.isEmpty() ? QStringLiteral("no conversion jobs") : error));
    } else if (exitCode != 0) {
        FailRow(job.FileIndex, QStringLiteral("Error code: ") + QString::number(exitCode));
    } else if (!job.OutputPath.isEmpty() && QFileInfo(job.OutputPath).size() <= 0) {
        // QFileInfo gives size 0 for a missing file, so one test covers both a missing and an
        // empty output.
        FailRow(job.FileIndex, QStringLiteral("no output file ") + job.OutputPath);
    } else if (NextOfRowFollows()) {
        emit report(job.FileIndex, QStringLiteral("Done"), 100);
    } else {
        emit report(job.FileIndex, QStringLiteral("Done"), 100);
        emit rowFinished(job.FileIndex, true);
    }
    // After FailRow the index rests on the row's last job, so this step reaches the next row. With
    // jobs of rows 4, 4, 4, 5 and a failure at index 0, FailRow moves to 2 and this makes it 3.
    ++FCommandIndex;
    FProcess.clearLines();
    if (FCommandIndex < FJobs.size()) {
        StartJob();
        emit jobEnded();
        return;
    }
    FEncoderStatus = TEncoderStatus::esDone;
    emit jobEnded();
    emit slotEnded();
}

void TDownloadProcess::Stop() {
    if (!FProcess.isRunning())
        return;
    // Set before the kill, so that OnTerminate takes the ending for a stop and does not start the
    // next job.
    FStoppedByUser = true;
    FProcess.kill();
    if (FCommandIndex < FJobs.size())
        emit report(FJobs.at(FCommandIndex).FileIndex, QStringLiteral("Stopped"), FLastPercent);
    FEncoderStatus = TEncoderStatus::esStopped;
}

void TDownloadProcess::FailAll(const QString &why) {
    QList<int> rows;
    for (const TDownloadJob &job : FJobs)
        if (!rows.contains(job.FileIndex))
            rows.append(job.FileIndex);
    for (int row : rows) {
        emit report(row, QStringLiteral("Failed: ") + why, 0);
        FFailedRows.append(row);
        emit rowFinished(row, false);
    }
    // Past the end, so OnLine and OnTerminate ignore whatever might still arrive.
    FCommandIndex = int(FJobs.size());
    FEncoderStatus = TEncoderStatus::esDone;
    emit jobEnded();
    emit slotEnded();
}
