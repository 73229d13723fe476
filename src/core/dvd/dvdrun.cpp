#include "dvdrun.h"

#include "run/overallprogress.h"

#include "app/desktop.h"
#include "app/services.h"
#include "app/userinterface.h"
#include "dvd/dvdcommand.h"
#include "dvd/dvdripprocess.h"
#include "logs/logs.h"
#include "media/timetext.h"
#include "run/outputcheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

TDVDRun::TDVDRun(QObject *parent) : QObject(parent), FProcess(new TDVDRipProcess(this)) {
    FPosTimer.setInterval(500);
    FTimer.setInterval(1000);
    connect(&FPosTimer, &QTimer::timeout, this, &TDVDRun::DVDPosTimerTimer);
    connect(&FTimer, &QTimer::timeout, this, &TDVDRun::TimerTimer);
    connect(FProcess, &TDVDRipProcess::stepStarted, this, [this](int, int row) {
        FStepProgress = 0;
        SetRow(row, QStringLiteral("0"), rsRunning);
    });
    connect(FProcess, &TDVDRipProcess::stepEnded, this, [this](int, int row, int code) {
        FStepProgress = 0;
        if (code == 0)
            SetRow(row, QStringLiteral("100"), rsDone);
    });
    connect(FProcess, &TDVDRipProcess::jobFailed, this, [this](int row, const QString &why) {
        if (row >= 0 && row < FJobFailed.size())
            FJobFailed[row] = true;
        SetRow(row, QStringLiteral("Failed"), rsFailed);
        if (row >= 0 && row < FJobs.size())
            AddToLog(0, QStringLiteral("DVD job ") + FJobs.at(row).Job.Caption +
                            QStringLiteral(" failed: ") + why);
    });
    connect(FProcess, &TDVDRipProcess::stoppedByUser, this,
            [this](int row) { SetRow(row, QStringLiteral("Stopped"), rsStopped); });
    // The last step ended: finish on the next timer tick's turn, right away.
    connect(FProcess, &TDVDRipProcess::allDone, this, [this] {
        if (FRunning)
            DVDPosTimerTimer();
    });
}

TDVDRun::~TDVDRun() {
    FProcess->disconnect(this);
}

void TDVDRun::SetRow(int Row, const QString &Progress, TRowState State) {
    if (Row < 0 || Row >= FRows.size())
        return; // a row that cannot be reached shows nothing
    // A failed job keeps its mark until the run ends.
    if (FRows[Row].State == rsFailed && State != rsWaiting && State != rsFailed)
        return;
    FRows[Row].Progress = Progress;
    FRows[Row].State = State;
    emit rowChanged(Row);
}

bool TDVDRun::AddJob(ConversionOptions &Options, const TDVDChoices &Choices, QString *Message,
                     TAnswer SinglePassAnswer) {
    if (FRunning)
        return false;
    if (!CheckDVDJob(Options, Choices, Message, SinglePassAnswer))
        return false;
    return AddCheckedJob(Options, Choices, Message);
}

void TDVDRun::AddJob(ConversionOptions &Options, const TDVDChoices &Choices,
                     std::function<void(bool)> Done) {
    if (FRunning) {
        if (Done)
            Done(false);
        return;
    }
    ConversionOptions *options = &Options;
    CheckDVDJob(Options, Choices, this, [this, options, Choices, Done](bool ok, const QString &) {
        // The list may have started running while the question was open.
        const bool added = ok && !FRunning && AddCheckedJob(*options, Choices, nullptr);
        if (Done)
            Done(added);
    });
}

bool TDVDRun::AddCheckedJob(const ConversionOptions &Options, const TDVDChoices &Choices,
                            QString *) {
    const TDVDJob job =
        BuildDVDJob(Options, Choices, FEnvironment, FReservation, int(FJobs.size()));
    for (const QString &name : job.Reserved)
        FReservation.ReserveExact(name);
    for (const QString &line : job.Job.LogLines)
        AddToLog(TLogs::MainLogId, line);
    for (const QString &line : job.CommandLogLines)
        AddToLog(TLogs::DVDCMDLogId, line);
    FJobs << job;
    FRows << TRow{job.Job.Caption, QStringLiteral("Waiting"), rsWaiting};
    emit rowsChanged();
    return true;
}

void TDVDRun::AddBuiltJob(TDVDJob Job) {
    if (FRunning)
        return;
    Job.Job.Item = int(FJobs.size());
    FRows << TRow{Job.Job.Caption, QStringLiteral("Waiting"), rsWaiting};
    FJobs << Job;
    emit rowsChanged();
}

void TDVDRun::RemoveJobs(QList<int> Rows) {
    if (FRunning)
        return;
    std::sort(Rows.begin(), Rows.end(), std::greater<int>());
    for (int row : Rows) {
        if (row < 0 || row >= FJobs.size())
            continue;
        for (const QString &name : FJobs.at(row).Reserved)
            FReservation.Release(name);
        FJobs.removeAt(row);
        FRows.removeAt(row);
    }
    // Later jobs moved up: their steps point at their new rows.
    for (int i = 0; i < FJobs.size(); ++i)
        FJobs[i].Job.Item = i;
    emit rowsChanged();
}

void TDVDRun::ClearJobsAsk() {
    if (FRunning)
        return;
    Services::ui().ask(this, QStringLiteral("Remove All"),
                       QStringLiteral("Remove all from batch DVD rip list?"), TButtons::YesNo,
                       TMsgKind::Question, [this](TAnswer answer) {
                           if (answer == TAnswer::Yes)
                               ClearJobs();
                       });
}

void TDVDRun::ClearJobs() {
    if (FRunning)
        return;
    FJobs.clear();
    FRows.clear();
    FReservation.Clear();
    emit rowsChanged();
}

bool TDVDRun::Start() {
    if (FRunning)
        return false;
    if (FJobs.isEmpty()) {
        Services::ui().showMessage(QStringLiteral("Error"),
                                   QStringLiteral("Please create DVD jobs first."),
                                   TMsgKind::Error);
        return false;
    }
    FSettings = FSettingsProvider ? FSettingsProvider() : TDVDRunSettings();
    FProcess->ResetValues();
    FTimePassed = 0;
    FTempFilesToDelete.clear();
    FFilesToCheck.clear();
    FFailed.clear();
    FJobFailed = QList<bool>(FJobs.size(), false);
    for (int i = 0; i < FJobs.size(); ++i) {
        const TToolJob &job = FJobs.at(i).Job;
        for (const TFileToWrite &file : job.FilesToWrite) {
            QFile list(file.Path);
            if (list.open(QIODevice::WriteOnly))
                list.write(file.Content.toUtf8());
        }
        FProcess->AddJob(job, i);
        FTempFilesToDelete << job.TempFiles;
        FFilesToCheck << job.FilesToCheck;
    }
    if (FProcess->CommandCount() == 0)
        return false;
    for (int i = 0; i < FRows.size(); ++i)
        SetRow(i, QStringLiteral("Waiting..."), rsWaiting);
    FStepProgress = 0;
    FTotalProgress = 0;
    FInfoText.clear();
    FConsoleText.clear();
    AddToLog(TLogs::DVDCMDLogId, QString());
    AddToLog(0, QStringLiteral("Starting to rip DVDs."));
    FRunning = true;
    emit runStarted();
    FPosTimer.start();
    FTimer.start();
    if (!FProcess->Start()) {
        // Nothing could run; the end branch reports it.
        DVDPosTimerTimer();
    }
    return true;
}

void TDVDRun::DVDPosTimerTimer() {
    if (!FRunning)
        return;
    const int count = FProcess->CommandCount();
    if (FProcess->FilesDone() < count && FProcess->EncoderStatus() != TDVDRipProcess::esDone) {
        FConsoleText = FProcess->ConsoleOutput();
        const int step = FProcess->GetStepProgress();
        if (step > FStepProgress)
            FStepProgress = step;
        FInfoText = FProcess->Info() + QStringLiteral(" [") + IntegerToTime(FTimePassed) +
                    QStringLiteral("]");
        const int total = OverallProgress::Percent(FProcess->FilesDone(), {FStepProgress}, count);
        if (total > FTotalProgress)
            FTotalProgress = total;
        if (FProcess->IsRunning()) {
            const int row = FProcess->ListItemIndexes().value(FProcess->FilesDone(), -1);
            if (row >= 0 && row < FRows.size() && FRows[row].State == rsRunning) {
                bool ok = false;
                const int shown = FRows[row].Progress.toInt(&ok);
                if (ok && shown < FStepProgress)
                    SetRow(row, QString::number(FStepProgress), rsRunning);
            }
        }
        emit progressChanged();
        return;
    }
    Complete();
}

void TDVDRun::DeleteTempFiles() {
    for (const QString &path : FTempFilesToDelete)
        if (QFileInfo(path).isFile())
            QFile::remove(path);
}

void TDVDRun::Complete() {
    FPosTimer.stop();
    FTimer.stop();
    FRunning = false;
    Services::logs().DVDLog << FProcess->GetConsoleOutput();
    DeleteTempFiles();
    FStepProgress = 0;
    FTotalProgress = 100;
    FInfoText.clear();
    FConsoleText.clear();
    emit progressChanged();
    emit runEnded();
    const QString sound = FSettings.InstallDir + QStringLiteral("/done.wav");
    if (FSettings.PlaySound && QFileInfo::exists(sound))
        Services::desktop().playSound(sound);
    AddToLog(0, QStringLiteral("Ripping took ") + IntegerToTime(FTimePassed) + QLatin1Char('.'));
    AddToLog(0, QString());

    switch (FPostEncode) {
    case PeClose:
        emit saveChoicesRequested();
        CheckOutputFiles(FFilesToCheck, FFailed);
        emit completed(FFailed.isEmpty() && !FJobFailed.contains(true));
        emit closeRequested();
        return;
    case PeShutdown:
    case PeLogOff:
    case PeRestart: {
        emit saveChoicesRequested();
        CheckOutputFiles(FFilesToCheck, FFailed);
        emit completed(FFailed.isEmpty() && !FJobFailed.contains(true));
        const TSystemExit action = FPostEncode == PeShutdown ? TSystemExit::Shutdown
                                   : FPostEncode == PeLogOff ? TSystemExit::LogOff
                                                             : TSystemExit::Restart;
        Services::desktop().requestSystemExit(action);
        return;
    }
    default:
        break;
    }
    OutputReport();
    emit saveChoicesRequested();
    if (FPostEncode == PeOpenFolder && !FSettings.UseSourceFolder) {
        if (QFileInfo(FSettings.OutputFolder).isDir())
            Services::desktop().openUrl(FSettings.OutputFolder);
        else
            Services::ui().showMessage(
                QStringLiteral("Error"),
                QStringLiteral("Cannot open output folder because it does not exist!"),
                TMsgKind::Error);
    }
    emit completed(FFailed.isEmpty() && !FJobFailed.contains(true));
}

void TDVDRun::OutputReport() {
    FFailed.clear();
    const QString title = FSettings.Title;
    const bool missing = CheckOutputFiles(FFilesToCheck, FFailed);
    // A job whose output is missing or empty is failed, whatever its tools said.
    for (int i = 0; i < FJobs.size(); ++i)
        for (const QString &file : FJobs.at(i).Job.FilesToCheck)
            if (FFailed.contains(file) && FRows.at(i).State != rsFailed) {
                FJobFailed[i] = true;
                SetRow(i, QStringLiteral("Failed"), rsFailed);
            }
    if (missing || FJobFailed.contains(true)) {
        Services::ui().trayNotice(title,
                                  title + QStringLiteral(" failed to rip DVD. Please check logs."),
                                  TMsgKind::Error);
    } else {
        AddToLog(0, title + QStringLiteral(" could locate all output files."));
        Services::ui().trayNotice(title, title + QStringLiteral(" finished ripping DVD."),
                                  TMsgKind::Information);
    }
    emit restoreFromTrayRequested();
}

void TDVDRun::StopBtnClick() {
    Services::ui().ask(this, QStringLiteral("Stop"),
                       QStringLiteral("Do you want to stop DVD ripping?"), TButtons::YesNo,
                       TMsgKind::Question, [this](TAnswer answer) {
                           // The run may have ended while the question was open.
                           if (answer == TAnswer::Yes && FRunning && FProcess->IsRunning())
                               StopRun();
                       });
}

void TDVDRun::StopRun() {
    if (!FRunning)
        return;
    const int step = FProcess->FilesDone();
    const QString unfinished = FProcess->StepOutputs().value(step);
    FProcess->Stop();
    FPosTimer.stop();
    FTimer.stop();
    FRunning = false;
    if (FSettings.DeleteUnfinished && !unfinished.isEmpty() && QFileInfo(unfinished).isFile())
        QFile::remove(unfinished);
    DeleteTempFiles();
    Services::logs().DVDLog << FProcess->GetConsoleOutput();
    FStepProgress = 0;
    FTotalProgress = 0;
    FInfoText.clear();
    FConsoleText.clear();
    AddToLog(0, QStringLiteral("DVD ripping stopped by user."));
    emit progressChanged();
    emit runEnded();
    emit stopped();
}
