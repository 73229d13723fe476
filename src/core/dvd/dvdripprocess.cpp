/*
 * Flattens the steps of the queued jobs into parallel lists that share one index, and walks that
 * index with a single process object. AddJob fills the lists, Start sets the index to 0 and
 * RunStep launches the step it points at. The end signal of the process then moves the index and
 * calls RunStep again, so signals drive the chain and no call waits for a tool. The row stored
 * with each step is what tells where one job ends and the next begins.
 */
#include "dvdripprocess.h"

#include "external/processrunner.h"
#include "media/timetext.h"

TDVDRipProcess::TDVDRipProcess(QObject *parent)
    : QObject(parent), FProcess(new TProcessRunner(this)) {
    FProcess->setIdlePriority(true);
    connect(FProcess, &TProcessRunner::lineRead, this, &TDVDRipProcess::OnProcessRead);
    connect(FProcess, &TProcessRunner::finished, this, &TDVDRipProcess::OnProcessTerminate);
}

TDVDRipProcess::~TDVDRipProcess() {
    // The signals are cut before the kill, so an end reported by it cannot reach an object that is
    // being destroyed.
    FProcess->disconnect(this);
    FProcess->kill();
}

void TDVDRipProcess::ResetValues() {
    FCommandLines.clear();
    FEncoderPaths.clear();
    FProcessTypes.clear();
    FInfos.clear();
    FListItemIndexes.clear();
    FStepOutputs.clear();
    FExitCodes.clear();
    FCaptured.clear();
    FProcess->clearLines();
    FCommandIndex = 0;
    FConsoleOutput.clear();
    FStoppedByUser = false;
    FEncoderStatus = esStopped;
}

// Steps are only appended, so a two-step job on row 0 and then a one-step job on row 1 give the
// row list 0, 0, 1. Every list grows by one entry per step and they must stay equally long.
void TDVDRipProcess::AddJob(const TToolJob &Job, int Row) {
    for (const TToolStep &step : Job.Steps) {
        FCommandLines << step.Arguments.Text();
        FEncoderPaths << step.Program;
        FProcessTypes << TDVDProcessType(step.Kind);
        FInfos << step.Caption;
        FStepOutputs << step.Output;
        FListItemIndexes << Row;
        FExitCodes << -2;
    }
}

bool TDVDRipProcess::IsRunning() const {
    return FProcess->isRunning();
}

qint64 TDVDRipProcess::ProcessID() const {
    return FProcess->processId();
}

bool TDVDRipProcess::Start() {
    if (FProcess->isRunning()) {
        // The reason for a refusal is left in the console text, which ConsoleOutput returns.
        FConsoleOutput = QStringLiteral("not 0");
        return false;
    }
    if (FCommandLines.isEmpty()) {
        FConsoleOutput = QStringLiteral("0 cmd");
        return false;
    }
    FCommandIndex = 0;
    FStoppedByUser = false;
    RunStep();
    return true;
}

// The loop goes round again only when a tool cannot be started; a started tool leaves it, and
// OnProcessTerminate continues the chain later.
void TDVDRipProcess::RunStep() {
    while (FCommandIndex < FCommandLines.size()) {
        const int step = FCommandIndex;
        FEncoderStatus = esEncoding;
        // The last line of the previous step must not be read as progress of this one.
        FConsoleOutput.clear();
        FProcess->setProgram(FEncoderPaths.at(step));
        FProcess->setArguments(FCommandLines.at(step));
        emit stepStarted(step, FListItemIndexes.at(step));
        if (FProcess->start())
            return;
        // Not started: the step and its job fail, the next job goes on.
        FExitCodes[step] = -1;
        FCaptured << QStringLiteral("Cannot start ") + FEncoderPaths.at(step) +
                         QStringLiteral(": ") + FProcess->errorString()
                  << QString(45, QLatin1Char('='));
        const int row = FListItemIndexes.at(step);
        emit stepEnded(step, row, -1);
        emit jobFailed(row, FProcess->errorString());
        // With rows 0, 0, 1 and a failure at index 0, the index moves on to 2. Neighbouring jobs
        // therefore need different rows, or both would be skipped.
        while (FCommandIndex < FCommandLines.size() && FListItemIndexes.at(FCommandIndex) == row)
            ++FCommandIndex;
    }
    // Reached whenever the index has passed the last step, also when jobs failed on the way.
    FEncoderStatus = esDone;
    emit allDone();
}

void TDVDRipProcess::Stop() {
    if (!FProcess->isRunning())
        return;
    FEncoderStatus = esStopped;
    // Set before the kill, so that OnProcessTerminate sees a stop and not a failed step.
    FStoppedByUser = true;
    FProcess->kill();
}

void TDVDRipProcess::OnProcessRead(const QString &line) {
    // Only every fifth line is kept for display and progress; the count runs on across steps.
    ++FTerminateCounter;
    if (FTerminateCounter % 5 != 0)
        return;
    FConsoleOutput = line.trimmed();
}

int TDVDRipProcess::GetStepProgress() const {
    if (FConsoleOutput.isEmpty() || !FProcess->isRunning())
        return 0;
    QString value;
    switch (CurrentProcessType()) {
    case TDVDProcessType::dvdmencoder:
        value = GetMencoderPosition(FConsoleOutput);
        break;
    case TDVDProcessType::dvdmp4box:
        value = GetMp4Progress(FConsoleOutput);
        break;
    default:
        return 0;
    }
    bool ok = false;
    const int percent = value.toInt(&ok);
    // Text that is not a number counts as 0, and a value such as 104 is cut to 100.
    return ok ? qBound(0, percent, 100) : 0;
}

TDVDProcessType TDVDRipProcess::CurrentProcessType() const {
    return FCommandIndex < FProcessTypes.size() ? FProcessTypes.at(FCommandIndex)
                                                : TDVDProcessType::dvdmencoder;
}

QString TDVDRipProcess::Info() const {
    return FCommandIndex < FInfos.size() ? FInfos.at(FCommandIndex) : QString();
}

void TDVDRipProcess::OnProcessTerminate(int exitCode) {
    FCaptured << FProcess->lines() << QString(45, QLatin1Char('='));
    FProcess->clearLines();
    const int step = FCommandIndex;
    if (step >= FCommandLines.size())
        return;
    const int row = FListItemIndexes.at(step);
    // A crash that reports status 0 is stored as -1, so the test for a failed step below catches
    // it too.
    FExitCodes[step] = FProcess->crashed() && exitCode == 0 ? -1 : exitCode;
    // A stop leaves the index where it is and sends no stepEnded, so FilesDone still counts only
    // the steps before this one.
    if (FStoppedByUser) {
        FEncoderStatus = esStopped;
        emit stoppedByUser(row);
        return;
    }
    FEncoderStatus = esStopped;
    emit stepEnded(step, row, FExitCodes[step]);
    ++FCommandIndex;
    if (FExitCodes[step] != 0) {
        emit jobFailed(row, FInfos.at(step) + QStringLiteral(" ended with exit status ") +
                                QString::number(FExitCodes[step]));
        while (FCommandIndex < FCommandLines.size() && FListItemIndexes.at(FCommandIndex) == row)
            ++FCommandIndex;
    }
    RunStep();
}
