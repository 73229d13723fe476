#include "myprocess.h"

#include "logs/logs.h"
#include "media/timetext.h"
#include "progresslist.h"

#include "app/services.h"
#include "app/userinterface.h"

#include <QFile>
#include <QFileInfo>
#include <QTimer>

TMyProcess::TMyProcess(QObject *parent) : QObject(parent) {
    connect(&FProcess, &TProcessRunner::lineRead, this, &TMyProcess::HandleOutputLine);
    connect(&FProcess, &TProcessRunner::finished, this, [this](int) { HandleTermination(); });
}

TMyProcess::~TMyProcess() = default;

QString TMyProcess::CurrentFile() const {
    return FCommandIndex < FEncodeJobs.size() ? FEncodeJobs[FCommandIndex].SourceFileName
                                              : QString();
}

TProcessType TMyProcess::CurrentProcessType() const {
    return FCommandIndex < FEncodeJobs.size() ? FEncodeJobs[FCommandIndex].ProcessType
                                              : TProcessType::ffmpeg;
}

int TMyProcess::CurrentDuration() const {
    if (FCommandIndex >= FEncodeJobs.size() || FDurationIndex >= FEncodeJobs.size())
        return 0;
    return FEncodeJobs[FDurationIndex].SourceDuration;
}

QString TMyProcess::Info() const {
    return FCommandIndex < FEncodeJobs.size() ? FEncodeJobs[FCommandIndex].EncodingInformation
                                              : QString();
}

QString TMyProcess::ExeName() const {
    return FCommandIndex < FEncodeJobs.size() ? FEncodeJobs[FCommandIndex].ProcessPath : QString();
}

int TMyProcess::FileIndex() const {
    return FCommandIndex < FEncodeJobs.size() ? FEncodeJobs[FCommandIndex].FileListIndex : -1;
}

void TMyProcess::ResetValues() {
    FEncodeJobs.clear();
    FCommandIndex = 0;
    FDurationIndex = 0;
    FTerminateCounter = 0;
    FConsoleOutput.clear();
    FStartRefusal = TStartRefusal::None;
    FProcess.clearLines();
    FStoppedByUser = false;
    FItem = 0;
}

void TMyProcess::Start() {
    if (FProcess.isRunning() || FStartFailed) {
        FStartRefusal = TStartRefusal::AlreadyRunning;
        return;
    }
    if (FEncodeJobs.isEmpty()) {
        FStartRefusal = TStartRefusal::NoJobs;
        return;
    }
    if (!QFileInfo::exists(FEncodeJobs.first().ProcessPath)) {
        FStartRefusal = TStartRefusal::ToolMissing;
        return;
    }
    FStartRefusal = TStartRefusal::None;
    StartJob(0);
}

void TMyProcess::StartJob(int index) {
    const TEncodeJob &job = FEncodeJobs[index];
    FProcess.setProgram(job.ProcessPath);
    FProcess.setArguments(job.CommandLine);
    // MEncoder is asked for idle priority in its command lines on other systems;
    // here the scheduler does it.
    FProcess.setIdlePriority(job.ProcessType == TProcessType::mencoder);
    FEncoderStatus = TEncoderStatus::esEncoding;
    AddRow(job);
    if (!FProcess.start()) {
        // The argument text was refused: nothing runs, and the job ends like a tool
        // that failed at once so that the slot does not wait forever.
        FConsoleOutput = FProcess.errorString();
        FStartFailed = true;
        QTimer::singleShot(0, this, [this] {
            FStartFailed = false;
            HandleTermination();
        });
    }
}

void TMyProcess::AddRow(const TEncodeJob &job) {
    FItem = 0;
    if (FProgressList)
        FItem =
            FProgressList->AddRow(QFileInfo(job.SourceFileName).fileName(), job.EncodingInformation,
                                  QStringLiteral("0"), TProgressList::ImageRunning);
}

void TMyProcess::SetRowText(const QString &state, const QString &percent, int image) {
    if (FItem != 0 && FProgressList)
        FProgressList->SetRowText(FItem, state, percent, image);
}

void TMyProcess::Stop() {
    if (!FProcess.isRunning() && !FStartFailed)
        return;
    FProcess.terminate(StopGraceMs);
    FEncoderStatus = TEncoderStatus::esStopped;
    FStoppedByUser = true;
}

int TMyProcess::GetCurrentPercent() const {
    if (FConsoleOutput.isEmpty() || !FProcess.isRunning())
        return 0;
    QString text;
    switch (CurrentProcessType()) {
    case TProcessType::ffmpeg:
        text = GetFFmpegPosition(FConsoleOutput, CurrentDuration());
        break;
    case TProcessType::mencoder:
        text = GetMencoderPosition(FConsoleOutput);
        break;
    case TProcessType::mp4box:
        text = GetMp4Progress(FConsoleOutput);
        break;
    case TProcessType::renametool:
    case TProcessType::imagemagick:
        break;
    }
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? value : 0;
}

void TMyProcess::HandleOutputLine(const QString &line) {
    ++FTerminateCounter;
    if (FTerminateCounter % 5 != 0)
        return;
    FConsoleOutput = line.trimmed();
    if (FItem == 0 || !FProgressList)
        return;
    bool ok = false;
    const int shown = FProgressList->Percent(FItem).toInt(&ok);
    const int now = GetCurrentPercent();
    if (ok && shown < now)
        FProgressList->SetPercent(FItem, QString::number(now));
}

void TMyProcess::DeleteUnfinishedFile() {
    if (FCommandIndex >= FEncodeJobs.size() || !FDeleteUnfinished || !FDeleteUnfinished())
        return;
    const QString path = FEncodeJobs[FCommandIndex].EncodingOutputFilePath;
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    QFile file(path);
    if (file.remove())
        AddToLog(0, QStringLiteral("Deleted unfinished file: ") + QFileInfo(path).fileName());
    else
        Services::ui().showMessage(QStringLiteral("Error"), file.errorString(), TMsgKind::Error);
}

void TMyProcess::HandleTermination() {
    FEncoderStatus = TEncoderStatus::esStopped;
    if (FStoppedByUser) {
        SetRowText(QStringLiteral("Stopped"), QStringLiteral("0"), TProgressList::ImageStopped);
        DeleteUnfinishedFile();
        emit processEnded();
        return;
    }
    emit jobFinished();
    if (FCommandIndex < FEncodeJobs.size() &&
        FEncodeJobs[FCommandIndex].ProcessType == TProcessType::ffmpeg)
        ++FDurationIndex;
    ++FCommandIndex;
    SetRowText(QStringLiteral("Done"), QStringLiteral("100"), TProgressList::ImageDone);
    if (FCommandIndex < FEncodeJobs.size()) {
        FConsoleOutput.clear();
        StartJob(FCommandIndex);
    } else {
        FEncoderStatus = TEncoderStatus::esDone;
    }
    emit processEnded();
}
