#include "downloadrun.h"

#include "downloadlist.h"
#include "downloadprocess.h"

#include "app/desktop.h"
#include "app/services.h"
#include "app/userinterface.h"
#include "encode/encodejobs.h"
#include "external/mediainfo.h"
#include "logs/logfiles.h"
#include "logs/logs.h"
#include "media/mediaitemfactory.h"
#include "media/probeparse.h"
#include "media/timetext.h"
#include "run/afterrun.h"
#include "run/outputcheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
int MediaInfoAudioStreams(const QString &path) {
    TMediaInfoLib::load();
    TMediaInfoLib::File file;
    if (!file.valid() || !file.open(path))
        return 0;
    return file.count(TMediaInfoLib::Audio);
}

QString WithoutTrailingSlash(QString path) {
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}
} // namespace

TDownloadRun::TDownloadRun(TDownloadList &list, QObject *parent) : QObject(parent), FList(list) {
    FPosTimer.setInterval(500);
    connect(&FPosTimer, &QTimer::timeout, this, &TDownloadRun::PosTimerTimer);
    for (int i = 0; i < SlotCount; ++i) {
        auto *slot = new TDownloadProcess(this);
        FSlots[i] = slot;
        slot->SetExpander(
            [this](const TDownloadJob &probe, const QStringList &lines, QList<TDownloadJob> *jobs,
                   QString *error) { return ExpandConversion(probe, lines, jobs, error); });
        connect(slot, &TDownloadProcess::report, this, &TDownloadRun::rowReport);
        connect(slot, &TDownloadProcess::jobEnded, this, [this] {
            if (FRunning)
                emit progressChanged(FinishedCount() + FSkippedVideoCount,
                                     TotalCommandCount() + FSkippedVideoCount);
        });
        // Completion is noticed at once rather than on the next tick.
        connect(slot, &TDownloadProcess::slotEnded, this, [this] {
            if (FRunning)
                QMetaObject::invokeMethod(this, &TDownloadRun::PosTimerTimer, Qt::QueuedConnection);
        });
    }
}

TDownloadRun::~TDownloadRun() {
    DeleteTempFiles();
}

bool TDownloadRun::AnyProcessRunning() const {
    for (const TDownloadProcess *slot : FSlots)
        if (slot->IsRunning())
            return true;
    return false;
}

int TDownloadRun::TotalCommandCount() const {
    int n = 0;
    for (const TDownloadProcess *slot : FSlots)
        n += slot->CommandCount();
    return n;
}

int TDownloadRun::FinishedCount() const {
    int n = 0;
    for (const TDownloadProcess *slot : FSlots)
        if (slot->CommandCount() > 0)
            n += slot->FilesDone();
    return n;
}

QList<int> TDownloadRun::FailedRows() const {
    QList<int> rows;
    for (const TDownloadProcess *slot : FSlots)
        rows += slot->FailedRows();
    std::sort(rows.begin(), rows.end());
    return rows;
}

QList<QStringList> TDownloadRun::SlotLines() const {
    QList<QStringList> lines;
    for (const TDownloadProcess *slot : FSlots)
        lines.append(slot->GetConsoleOutput());
    return lines;
}

QString TDownloadRun::ProgressText() const {
    return QStringLiteral("Progress: ") + QString::number(FinishedCount() + FSkippedVideoCount) +
           QLatin1Char('/') + QString::number(TotalCommandCount() + FSkippedVideoCount);
}

bool TDownloadRun::CreateFolders() {
    const QString out = WithoutTrailingSlash(FSettings.OutputFolder);
    if (out.isEmpty())
        return false;
    for (const QString &dir :
         {out, out + QStringLiteral("/Downloaded"), out + QStringLiteral("/Converted")}) {
        if (!QFileInfo(dir).isDir() && !QDir().mkpath(dir))
            return false;
    }
    return QFileInfo(out).isDir();
}

bool TDownloadRun::Start(const TDownloadRunSettings &settings) {
    if (FRunning)
        return false;
    if (AnyProcessRunning()) {
        Services::ui().showMessage(QStringLiteral("Error"),
                                   QStringLiteral("The previous download is still ending."),
                                   TMsgKind::Error);
        return false;
    }
    if (FList.Count() == 0) {
        Services::ui().showMessage(QStringLiteral("Error"),
                                   QStringLiteral("Please add links first."), TMsgKind::Error);
        return false;
    }
    FSettings = settings;
    if (!FSettings.AudioStreamCount)
        FSettings.AudioStreamCount = MediaInfoAudioStreams;
    FSettings.DownloadCount = std::clamp(FSettings.DownloadCount, 1, SlotCount);
    if (!CreateFolders()) {
        Services::ui().showMessage(QStringLiteral("Error"),
                                   QStringLiteral("Cannot create output folder."), TMsgKind::Error);
        return false;
    }
    const QString out = WithoutTrailingSlash(FSettings.OutputFolder);

    DeleteTempFiles();
    for (TDownloadProcess *slot : FSlots)
        slot->ResetValues();
    for (int i = 0; i < FList.Count(); ++i)
        emit rowReport(i, QStringLiteral("Waiting..."), 0);
    FSkippedVideoCount = 0;
    FFilesToCheck.clear();
    FFailed.clear();
    FNames.Clear();
    FCommandLines.clear();
    FOrigins.Load(out + QStringLiteral("/Downloaded/"));
    FOrigins.Prune();
    const QString cmdPath =
        LogFiles::DownloadLogPath(FSettings.LogFolder, LogFiles::DownloadSlotCount);
    QFile::remove(cmdPath);

    const ConversionOptions &o = FSettings.Options;
    bool convert = FSettings.Convert;
    if (convert &&
        ((o.AudioCodec == OptionLists::acNone && o.VideoCodec == OptionLists::vcNone) ||
         (o.AudioCodec == OptionLists::acDirectCopy &&
          (o.VideoCodec == OptionLists::vcDirectCopy || o.VideoCodec == OptionLists::vcNone)))) {
        AddToLog(0, QStringLiteral("Skipping downloaded video encoding. Selected audio and video "
                                   "codec combination cannot be used."));
        convert = false;
    }

    for (int i = 0; i < FList.Count(); ++i) {
        TRowJobsInput in;
        in.Item = FList.Item(i);
        in.Row = i;
        in.OutFolder = out;
        in.Pass = FSettings.Pass;
        in.Tools = FSettings.Tools;
        in.DashVideo = FSettings.DashVideo;
        in.DoubleDownload = FSettings.DoubleDownload;
        in.Convert = convert;
        in.AudioStreamCount = FSettings.AudioStreamCount;
        in.Origins = &FOrigins;
        const TRowJobs row = BuildRowJobs(in, FNames);
        if (row.Skipped) {
            AddToLog(0, QStringLiteral("Ignoring \"") + QFileInfo(row.Expected).fileName() +
                            QStringLiteral("\" because it contains audio."));
            emit rowReport(i, QStringLiteral("Already downloaded"), 100);
            ++FSkippedVideoCount;
            continue;
        }
        if (!row.Error.isEmpty()) {
            AddToLog(0, QStringLiteral("Cannot download ") + in.Item.Link + QStringLiteral(": ") +
                            row.Error + QLatin1Char('.'));
            emit rowReport(i, QStringLiteral("Failed: ") + row.Error, 0);
            // Its file is expected all the same, so the run reports it as missing.
            if (!row.Expected.isEmpty())
                FFilesToCheck.append(row.Expected);
            else
                FFilesToCheck.append(out + QStringLiteral("/Downloaded/") + in.Item.OutputFileName);
            continue;
        }
        TDownloadProcess *slot = FSlots[i % FSettings.DownloadCount];
        for (const TDownloadJob &job : row.Jobs)
            slot->AddJob(job);
        FFilesToCheck += row.FilesToCheck;
        FTempFiles += row.TempFiles;
    }

    for (int k = 0; k < SlotCount; ++k) {
        FCommandLines.append(QStringLiteral("Command lines") + QString::number(k + 1) +
                             QLatin1Char(':'));
        for (const TDownloadJob &job : FSlots[k]->Jobs())
            FCommandLines.append(job.DisplayCommandLine);
    }
    emit commandLinesChanged(FCommandLines);
    AddToLog(0, QStringLiteral("Ignoring ") + QString::number(FSkippedVideoCount) +
                    QStringLiteral(" files."));

    const int jobs = TotalCommandCount();
    if (jobs == 0) {
        Services::ui().showMessage(
            QStringLiteral("Info"),
            QStringLiteral("Did not create any commands. Perhaps you already "
                           "downloaded all videos? Check logs pls."),
            TMsgKind::Information);
        DeleteTempFiles();
        return false;
    }
    QStringList cmd;
    for (int k = 0; k < SlotCount; ++k) {
        cmd.append(QStringLiteral("Download process") + QString::number(k + 1) +
                   QStringLiteral(": "));
        for (const TDownloadJob &job : FSlots[k]->Jobs())
            cmd.append(job.DisplayCommandLine);
    }
    QDir().mkpath(FSettings.LogFolder);
    LogFiles::WriteLines(cmdPath, cmd);

    FRunning = true;
    FCompleting = false;
    FElapsed.start();
    emit runStarted();
    for (int k = 0; k < SlotCount; ++k) {
        TDownloadProcess *slot = FSlots[k];
        if (slot->CommandCount() == 0)
            continue;
        slot->Start();
        if (!slot->IsRunning() && slot->ConsoleOutput() == QLatin1String("encoder")) {
            AddToLog(0, QStringLiteral("Cannot start download process %1: %2 does not exist.")
                            .arg(k + 1)
                            .arg(slot->ExeName()));
            // Its rows fail rather than leaving the run waiting forever.
            slot->FailAll(slot->ExeName() + QStringLiteral(" does not exist"));
        }
    }
    FPosTimer.start();
    emit trayIconVisibleChanged(true);
    emit progressChanged(FinishedCount() + FSkippedVideoCount, jobs + FSkippedVideoCount);
    return true;
}

bool TDownloadRun::ExpandConversion(const TDownloadJob &probe, const QStringList &lines,
                                    QList<TDownloadJob> *jobs, QString *error) {
    TProbeResult result;
    result.FileName = probe.Source;
    ParseFFmpegProbe(lines, result);
    QString reason;
    auto item = MakeMediaItem(probe.Source, result, FSettings.AudioLanguages,
                              FSettings.SubtitleLanguages, nullptr, &reason);
    if (!item) {
        *error = reason.isEmpty() ? QStringLiteral("the downloaded file cannot be read") : reason;
        return false;
    }
    ConversionOptions options = FSettings.Options;
    options.OutputFolder =
        WithoutTrailingSlash(FSettings.OutputFolder) + QStringLiteral("/Converted");
    options.UseSourceFolder = false;
    options.NoFolderStructure = true;
    TEncodeEnvironment env = FSettings.Environment;
    if (env.FFmpegPath.isEmpty())
        env.FFmpegPath = FSettings.Tools.FFmpegPath;
    if (env.TempFolder.isEmpty())
        env.TempFolder = FSettings.Tools.TempFolder;
    env.ItemCount = 1;
    // The converted names are reserved in this run's reservation, beside the
    // downloaded ones, so two rows never convert into the same file.
    env.Reservation = &FNames;
    const TItemEncodeJobs made =
        CreateEncodeJobs({*item}, 0, options, OptionLists::enFFmpeg, false, env);
    if (!made.Error.isEmpty() || made.Jobs.isEmpty()) {
        *error = made.Error.isEmpty() ? QStringLiteral("no conversion jobs") : made.Error;
        return false;
    }
    if (!made.Notice.isEmpty())
        AddToLog(0, made.Notice);
    for (const TEncodeJob &e : made.Jobs) {
        TDownloadJob job;
        job.CommandLine = e.CommandLine;
        job.DisplayCommandLine = e.CommandLine;
        job.ProcessPath = e.ProcessPath;
        job.ProcessType = QStringLiteral("7");
        job.Info = QStringLiteral("[Converting]");
        job.FileIndex = probe.FileIndex;
        job.OutputPath = e.CheckFilePath;
        jobs->append(job);
    }
    for (const QString &file : made.FilesToCheck)
        FFilesToCheck.append(QDir::cleanPath(file));
    FTempFiles += made.TempFilesToDelete;
    QStringList shown;
    for (const TDownloadJob &job : *jobs)
        shown.append(job.DisplayCommandLine);
    const QString cmdPath =
        LogFiles::DownloadLogPath(FSettings.LogFolder, LogFiles::DownloadSlotCount);
    QFile cmd(cmdPath);
    if (cmd.open(QIODevice::Append))
        cmd.write((shown.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    FCommandLines += shown;
    emit commandLinesChanged(FCommandLines);
    return true;
}

void TDownloadRun::PosTimerTimer() {
    if (!FRunning || FCompleting)
        return;
    for (const TDownloadProcess *slot : FSlots)
        if (slot->CommandCount() > 0 && slot->EncoderStatus() != TEncoderStatus::esDone)
            return;
    Complete();
}

void TDownloadRun::DeleteTempFiles() {
    for (const QString &f : FTempFiles)
        QFile::remove(f);
    FTempFiles.clear();
}

void TDownloadRun::Complete() {
    FCompleting = true;
    FPosTimer.stop();
    FRunning = false;
    DeleteTempFiles();
    emit progressChanged(FinishedCount() + FSkippedVideoCount,
                         TotalCommandCount() + FSkippedVideoCount);
    emit runEnded();
    const QString sound = FSettings.InstallDir + QStringLiteral("/done.wav");
    if (FSettings.PlaySound && QFileInfo::exists(sound))
        Services::desktop().playSound(sound);
    LogFiles::SaveDownloadLogs(FSettings.LogFolder, SlotLines());
    AddToLog(0, QStringLiteral("Downloading took ") +
                    IntegerToTime(int(FElapsed.elapsed() / 1000)) + QLatin1Char('.'));
    AddToLog(0, QString());

    FFailed.clear();
    const TAfterRunAction action = AfterRunActionFromIndex(FSettings.PostEncode);
    const TAfterRunTarget target{FSettings.OutputFolder, FSettings.UseSourceFolder};
    if (!AfterRunReports(action)) {
        // The program or the session goes away: the outputs are checked quietly.
        emit saveStateRequested();
        CheckOutputFiles(FFilesToCheck, FFailed, false);
        emit completed(FFailed.isEmpty());
        RunAfterRunAction(action, target, [this] { emit closeApplicationRequested(); });
        return;
    }
    OutputReport();
    RunAfterRunAction(action, target, {});
    emit saveStateRequested();
    emit completed(FFailed.isEmpty());
}

void TDownloadRun::OutputReport() {
    const QString title = FSettings.Title;
    if (CheckOutputFiles(FFilesToCheck, FFailed)) {
        Services::ui().trayNotice(title,
                                  title + QStringLiteral(" failed to download ") +
                                      QString::number(FFailed.size()) +
                                      QStringLiteral(" files. Please check logs."),
                                  TMsgKind::Error);
    } else {
        AddToLog(0, title + QStringLiteral(" could locate all output files."));
        Services::ui().trayNotice(title, title + QStringLiteral(" finished downloading."),
                                  TMsgKind::Information);
    }
    emit restoreFromTrayRequested();
}

void TDownloadRun::StopBtnClick() {
    Services::ui().ask(this, QStringLiteral("Stop"), QStringLiteral("Stop downloading?"),
                       TButtons::YesNo, TMsgKind::Question, [this](TAnswer answer) {
                           if (answer == TAnswer::Yes)
                               StopRun();
                       });
}

void TDownloadRun::StopRun() {
    if (!FRunning)
        return;
    FPosTimer.stop();
    for (TDownloadProcess *slot : FSlots)
        slot->Stop();
    DeleteTempFiles();
    FRunning = false;
    AddToLog(0, QStringLiteral("Downloading stopped by user."));
    emit runEnded();
    emit trayIconVisibleChanged(false);
    emit stopped();
}
