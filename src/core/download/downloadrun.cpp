/*
 * Turns the link list into tool jobs, spreads them over the download slots, follows them to their
 * end and checks the resulting files. Start builds the jobs row by row; the slots' signals then
 * lead to StepStarted, LineRead and StepEnded, which keep each slot's percentage and announced
 * size and report on the rows. PosTimerTimer notices when no slot has work left and calls
 * Complete, while StopRun is the early way out; both clear FRunning and close the run with
 * EndGuard. AddConversion lengthens a job while it runs, so step totals are counted afresh
 * whenever they are needed.
 */
#include "downloadrun.h"

#include "downloadlist.h"
#include "downloadparse.h"
#include "downloadstage.h"

#include "app/desktop.h"
#include "app/services.h"
#include "app/userinterface.h"
#include "encode/encodejobs.h"
#include "external/commandline.h"
#include "external/mediainfo.h"
#include "logs/logfiles.h"
#include "logs/logs.h"
#include "media/mediaitemfactory.h"
#include "media/probeparse.h"
#include "media/timetext.h"
#include "run/afterrun.h"
#include "run/jobslot.h"
#include "run/outputcheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {
// Start puts this in when the settings bring no counter of their own. A result of 0 means either
// no audio stream or a file that could not be opened.
int MediaInfoAudioStreams(const QString &path) {
    TMediaInfoLib::load();
    TMediaInfoLib::File file;
    if (!file.valid() || !file.open(path))
        return 0;
    return file.count(TMediaInfoLib::Audio);
}

// The percentage a line of a download step tells; -1 for any other line.
int DownloadPercent(const TToolStep &step, const QString &line) {
    // Both tests come first because GetDownloadPercent answers 0 for a foreign line, which would
    // pass for real progress of 0 percent.
    if (step.Kind != dkDownload ||
        !DownloadStage::LineText(step.Caption, line).startsWith(QLatin1String("Downloading ")))
        return -1;
    return DownloadParse::GetDownloadPercent(line);
}

// A job failed when one of its steps ended and is not done (a stopped one did not fail).
bool JobFailed(const TToolJob &job) {
    for (const TToolStep &step : job.Steps)
        if (step.End != TJobEnd::NotRun && step.End != TJobEnd::Skipped &&
            step.End != TJobEnd::Stopped && !step.Done)
            return true;
    return false;
}

// What a failed row says after "Failed: ".
QString FailureText(const TToolStep &step) {
    // A stall says so, whatever the ended tool's exit code was.
    if (step.End == TJobEnd::Exited && step.ExitStatus != 0 &&
        !step.Failure.contains(QLatin1String(" stalled after ")))
        return QStringLiteral("Error code: ") + QString::number(step.ExitStatus);
    return step.Failure;
}

QString WithoutTrailingSlash(QString path) {
    // Keeps a lone "/" as it is, so the root never becomes an empty path; "/a//" becomes "/a".
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}
} // namespace

TDownloadRun::TDownloadRun(TDownloadList &list, QObject *parent) : QObject(parent), FList(list) {
    FPosTimer.setInterval(500);
    connect(&FPosTimer, &QTimer::timeout, this, &TDownloadRun::PosTimerTimer);
    for (int k = 0; k < SlotCount; ++k)
        ConnectSlot(k);
    // The guard decides when to pause and reaches the tools only through this function, which
    // treats all slots alike.
    FGuard.SetPauser([this](bool pause) {
        for (TJobSlot *slot : FSlots)
            pause ? slot->Pause() : slot->Resume();
    });
    FGuard.SetDiskNeed([this] { return DiskNeed(); });
    connect(&FGuard, &TRunGuard::pausedChanged, this, &TDownloadRun::pausedChanged);
}

// Only slots that are running and know their download's size count. StepStarted sets the size back
// to 0, so muxing or converting steps add nothing here. A slot that announced 200 MB and stands at
// 25 percent adds 200 to the expected and 50 to the written bytes.
TRunGuard::TDiskNeed TDownloadRun::DiskNeed() const {
    TRunGuard::TDiskNeed need;
    if (FSettings.OutputFolder.isEmpty())
        return need;
    need.Folder = WithoutTrailingSlash(FSettings.OutputFolder) + QStringLiteral("/Downloaded");
    // What the running downloads announced, less what they have fetched of it.
    for (int k = 0; k < SlotCount; ++k) {
        const TJobSlot *slot = FSlots[k];
        if (!slot->IsRunning() || FAnnounced[k] <= 0)
            continue;
        need.ExpectedBytes += FAnnounced[k];
        // Multiplied before it is divided: the percentage over 100 alone would be 0 in whole
        // numbers for anything below 100.
        need.WrittenBytes += FAnnounced[k] * std::clamp(FLastPercent[k], 0, 100) / 100;
    }
    return need;
}

TDownloadRun::~TDownloadRun() {
    DeleteTempFiles();
}

// Makes slot k and binds its number into the handlers, since the slot's signals carry only job and
// step. Slots count from 0 here and from 1 in the log texts.
void TDownloadRun::ConnectSlot(int k) {
    auto *slot = new TJobSlot(this);
    FSlots[k] = slot;
    slot->SetIdlePriority(true);
    slot->SetProgressParser(DownloadPercent);
    // Lets a job grow while it runs: the conversion steps can be made only once the probe has
    // described the downloaded file.
    slot->SetStepHook([this](TToolJob &job, int step, const QStringList &lines, QString *error) {
        return AddConversion(job, step, lines, error);
    });
    connect(slot, &TJobSlot::stepStarted, this,
            [this, k](int job, int step) { StepStarted(k, job, step); });
    connect(slot, &TJobSlot::lineRead, this, [this, k](const QString &line) { LineRead(k, line); });
    connect(slot, &TJobSlot::stepEnded, this,
            [this, k](int job, int step) { StepEnded(k, job, step); });
    connect(slot, &TJobSlot::stepRetried, this, [this, k](int job, int step, int seconds) {
        const TToolJob &j = FSlots[k]->Jobs().at(job);
        AddToLog(TLogs::MainLogId,
                 QStringLiteral("Download process %1: ").arg(k + 1) + j.Steps.at(step).Caption +
                     QStringLiteral(" stalled after %1 s; it runs once more.").arg(seconds));
    });
    // Completion is noticed at once rather than on the next tick.
    connect(slot, &TJobSlot::finished, this, [this] {
        // Queued, so the slot gets out of its own signal before Complete can run. Several slots
        // ending together may queue several calls; the first one that completes the run clears
        // FRunning and the others return at once.
        if (FRunning)
            QMetaObject::invokeMethod(this, &TDownloadRun::PosTimerTimer, Qt::QueuedConnection);
    });
}

void TDownloadRun::Report(int row, const QString &text, int percent) {
    emit rowReport(row, text, percent);
}

void TDownloadRun::StepStarted(int k, int job, int step) {
    const TToolJob &j = FSlots[k]->Jobs().at(job);
    const TToolStep &s = j.Steps.at(step);
    // Both values belong to one step. Left over from the step before, they would show a false
    // percentage and keep LineRead from checking the disk for the new download.
    FLastPercent[k] = 0;
    FAnnounced[k] = 0;
    FSlotLines[k].append(QStringLiteral(">") + s.CommandText());
    Report(j.Item, DownloadStage::StartText(s.Caption), 0);
}

void TDownloadRun::LineRead(int k, const QString &line) {
    FSlotLines[k].append(line);
    const TJobSlot *slot = FSlots[k];
    // After a stop the row keeps saying so, whatever the ending tool prints.
    if (slot->WasStopped() || slot->CurrentJob() < 0 || slot->CurrentStep() < 0)
        return;
    const TToolJob &job = slot->Jobs().at(slot->CurrentJob());
    const TToolStep &step = job.Steps.at(slot->CurrentStep());
    // The row shows the stage in words; the tool's own lines stay in the log.
    const QString text = DownloadStage::LineText(step.Caption, line);
    if (text.isEmpty())
        return;
    if (text.startsWith(QLatin1String("Downloading "))) {
        FLastPercent[k] = DownloadParse::GetDownloadPercent(line);
        const qint64 announced = DownloadParse::AnnouncedBytes(line);
        if (announced > 0 && FAnnounced[k] <= 0) {
            // The download's size is known: is there room for it?
            FAnnounced[k] = announced;
            FGuard.CheckDiskSpace();
        } else if (announced > 0) {
            // The announced size may be an estimate that shifts from line to line; it is kept
            // current without asking for another disk check each time.
            FAnnounced[k] = announced;
        }
    }
    Report(job.Item, text, FLastPercent[k]);
}

// Handles a stopped step first, because it is not done either and would otherwise be reported as
// failed.
void TDownloadRun::StepEnded(int k, int job, int step) {
    const TToolJob &j = FSlots[k]->Jobs().at(job);
    const TToolStep &s = j.Steps.at(step);
    if (s.End == TJobEnd::Stopped) {
        // The row keeps what it had reached: Download again resumes from there.
        Report(j.Item, QStringLiteral("Stopped"), FLastPercent[k]);
        return;
    }
    if (s.Done) {
        Report(j.Item, QStringLiteral("Done"), 100);
    } else {
        if (s.End == TJobEnd::NotStarted) {
            FSlotLines[k].append(s.Failure);
            // Logged once per slot and run: a missing tool fails step after step with the same
            // message. The slot's own lines still get each failure.
            if (!FStartFailureLogged[k]) {
                FStartFailureLogged[k] = true;
                AddToLog(TLogs::MainLogId, QStringLiteral("Cannot start download process %1: %2.")
                                               .arg(k + 1)
                                               .arg(s.Failure));
            }
        }
        Report(j.Item, QStringLiteral("Failed: ") + FailureText(s), 0);
    }
    if (FRunning) {
        // The ended step counts in the estimate at once; the slot's next starts at 0.
        const TJobSlot *slot = FSlots[k];
        FGuard.SampleSlot(k, slot->StepsEnded(), 0);
        emit progressChanged(FinishedCount() + FSkippedVideoCount,
                             TotalCommandCount() + FSkippedVideoCount);
    }
}

bool TDownloadRun::AnyProcessRunning() const {
    for (const TJobSlot *slot : FSlots)
        if (slot->IsRunning())
            return true;
    return false;
}

// Counted from the slots on each call, because AddConversion adds steps in the middle of a run; a
// stored total would fall behind.
int TDownloadRun::TotalCommandCount() const {
    int n = 0;
    for (const TJobSlot *slot : FSlots)
        n += slot->StepCount();
    return n;
}

int TDownloadRun::FinishedCount() const {
    int n = 0;
    for (const TJobSlot *slot : FSlots)
        n += slot->StepsEnded();
    return n;
}

// A row whose job could not be built never reached a slot, so it is not in this list; its expected
// file turns up as missing in the output check instead.
QList<int> TDownloadRun::FailedRows() const {
    QList<int> rows;
    for (const TJobSlot *slot : FSlots)
        for (const TToolJob &job : slot->Jobs())
            if (JobFailed(job))
                rows.append(job.Item);
    // The slots hold the rows interleaved, with two of them 0, 2, 4 and 1, 3, 5, so the collected
    // numbers are out of order.
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Skipped rows count as finished on both sides. With 2 rows skipped and 3 of 8 steps ended the
// text reads 5/10.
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

// Returns true only when the slots were started. The first three refusals come before anything of
// the last run is touched; the later ones leave FRunning false and do not emit runStarted.
bool TDownloadRun::Start(const TDownloadRunSettings &settings) {
    if (FRunning)
        return false;
    // After StopRun the run is over but its tools may still be ending. Clearing their slots now
    // would take the jobs away beneath them.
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
    // The lower bound matters as well: the slot of a row is found by a remainder of this number,
    // which must not be 0.
    FSettings.DownloadCount = std::clamp(FSettings.DownloadCount, 1, SlotCount);
    if (!CreateFolders()) {
        Services::ui().showMessage(QStringLiteral("Error"),
                                   QStringLiteral("Cannot create output folder."), TMsgKind::Error);
        return false;
    }
    const QString out = WithoutTrailingSlash(FSettings.OutputFolder);

    DeleteTempFiles();
    for (int k = 0; k < SlotCount; ++k) {
        FSlots[k]->Clear();
        FSlotLines[k].clear();
        FLastPercent[k] = 0;
        FAnnounced[k] = 0;
        FStartFailureLogged[k] = false;
        // A tool that shows no progress for this long is ended and its step run once more.
        FSlots[k]->Watchdog().SetDefaultLimit(FSettings.StallSeconds);
    }
    for (int i = 0; i < FList.Count(); ++i)
        emit rowReport(i, QStringLiteral("Waiting..."), 0);
    FSkippedVideoCount = 0;
    FFilesToCheck.clear();
    FFailed.clear();
    // Emptied once per run and then filled row by row, so each row is named with the names of the
    // rows before it in view.
    FNames.Clear();
    FCommandLines.clear();
    FOrigins.Load(out + QStringLiteral("/Downloaded/"));
    FOrigins.Prune();
    const QString cmdPath =
        LogFiles::DownloadLogPath(FSettings.LogFolder, LogFiles::DownloadSlotCount);
    // Removed early, so a run that ends up without commands does not leave the list of the run
    // before.
    QFile::remove(cmdPath);

    const ConversionOptions &o = FSettings.Options;
    bool convert = FSettings.Convert;
    // Conversion is dropped for the whole run, while the downloads go on, when nothing would be
    // encoded: both codecs none, both direct copy, or copied audio without video. Copied audio
    // beside an encoded video still converts, and so does copied video with the audio set to none.
    if (convert &&
        ((o.AudioCodec == OptionLists::acNone && o.VideoCodec == OptionLists::vcNone) ||
         (o.AudioCodec == OptionLists::acDirectCopy &&
          (o.VideoCodec == OptionLists::vcDirectCopy || o.VideoCodec == OptionLists::vcNone)))) {
        AddToLog(TLogs::MainLogId,
                 QStringLiteral("Skipping downloaded video encoding. Selected audio and video "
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
        // Comes before the skip and error branches, so it runs for those rows too and not just for
        // the ones that get a job.
        TakeRowNames(row, in.Item.Link, FNames, &FOrigins);
        if (row.Skipped) {
            AddToLog(TLogs::MainLogId, QStringLiteral("Ignoring \"") +
                                           QFileInfo(row.Expected).fileName() +
                                           QStringLiteral("\" because it contains audio."));
            emit rowReport(i, QStringLiteral("Already downloaded"), 100);
            ++FSkippedVideoCount;
            continue;
        }
        if (!row.Error.isEmpty()) {
            AddToLog(TLogs::MainLogId, QStringLiteral("Cannot download ") + in.Item.Link +
                                           QStringLiteral(": ") + row.Error + QLatin1Char('.'));
            emit rowReport(i, QStringLiteral("Failed: ") + row.Error, 0);
            // Its file is expected all the same, so the run reports it as missing.
            if (!row.Expected.isEmpty())
                FFilesToCheck.append(row.Expected);
            else
                FFilesToCheck.append(out + QStringLiteral("/Downloaded/") + in.Item.OutputFileName);
            continue;
        }
        // Deals the rows out in turn: with 3 downloads at once, slot 0 gets rows 0, 3 and 6. The
        // row number also counts skipped rows, so the slots can end up with unequal work.
        TJobSlot *slot = FSlots[i % FSettings.DownloadCount];
        slot->AddJob(row.Job);
        FFilesToCheck += row.Job.FilesToCheck;
        FTempFiles += row.Job.TempFiles;
    }

    for (int k = 0; k < SlotCount; ++k) {
        FCommandLines.append(QStringLiteral("Command lines") + QString::number(k + 1) +
                             QLatin1Char(':'));
        for (const TToolJob &job : FSlots[k]->Jobs())
            for (const TToolStep &step : job.Steps)
                FCommandLines.append(step.CommandText());
    }
    emit commandLinesChanged(FCommandLines);
    AddToLog(TLogs::MainLogId, QStringLiteral("Ignoring ") + QString::number(FSkippedVideoCount) +
                                   QStringLiteral(" files."));

    const int jobs = TotalCommandCount();
    // Happens, for example, when every row was skipped. No slot has been started yet, so only the
    // temporary files need clearing.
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
        for (const TToolJob &job : FSlots[k]->Jobs())
            for (const TToolStep &step : job.Steps)
                cmd.append(step.CommandText());
    }
    QDir().mkpath(FSettings.LogFolder);
    LogFiles::WriteLines(cmdPath, cmd);

    // Must be set before the slots start. The handlers for ended steps and finished slots look at
    // it, and a tool that fails at once would otherwise go unnoticed until the next tick.
    FRunning = true;
    FCompleting = false;
    FNoticeText.clear();
    FElapsed.start();
    FGuard.SetOptions(FSettings.Guard);
    FGuard.Begin(QStringLiteral("Downloading %1 files").arg(FList.Count()));
    emit runStarted();
    // A missing tool fails its steps one by one, so the run always comes to its end.
    for (TJobSlot *slot : FSlots)
        slot->Start();
    FPosTimer.start();
    emit trayIconVisibleChanged(true);
    emit progressChanged(FinishedCount() + FSkippedVideoCount, jobs + FSkippedVideoCount);
    return true;
}

// The slots' step hook. Steps other than the probe pass untouched. For the probe it reads FFmpeg's
// lines into a media item, has the encoder code make the conversion steps and puts them into the
// running job. On false, *error holds the reason.
bool TDownloadRun::AddConversion(TToolJob &job, int step, const QStringList &lines,
                                 QString *error) {
    if (job.Steps.at(step).Kind != dkProbe)
        return true;
    // The job's first file to check is taken as the downloaded one; an empty list gives an empty
    // name here, not an out-of-range access.
    const QString source = job.FilesToCheck.value(0);
    const auto refuse = [error](const QString &why) {
        *error = QStringLiteral("cannot convert: ") + why;
        return false;
    };
    TProbeResult result;
    result.FileName = source;
    // The probe's own output section describes nothing of the file.
    QStringList input;
    for (const QString &line : lines) {
        if (line.startsWith(QLatin1String("Output #")))
            break;
        input.append(line);
    }
    ParseFFmpegProbe(input, result);
    QString reason;
    auto item = MakeMediaItem(source, result, FSettings.AudioLanguages, FSettings.SubtitleLanguages,
                              nullptr, &reason);
    if (!item)
        return refuse(reason.isEmpty() ? QStringLiteral("the downloaded file cannot be read")
                                       : reason);
    // Works on a copy, so the run's settings stay as given for the next row. All conversions go
    // straight into the Converted folder, whatever folder choices the options hold.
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
    if (!made.Error.isEmpty() || made.Jobs.isEmpty())
        return refuse(made.Error.isEmpty() ? QStringLiteral("no conversion jobs") : made.Error);
    if (!made.Notice.isEmpty())
        AddToLog(TLogs::MainLogId, made.Notice);
    const TToolJob &made0 = made.Jobs.first();
    QList<TToolStep> steps;
    for (TToolStep s : made0.Steps) {
        // The new kind also makes DownloadPercent return -1 for these steps' lines, so FFmpeg's
        // output is not read as download progress.
        s.Kind = dkConvert;
        s.Caption = QStringLiteral("[Converting]");
        steps.append(s);
    }
    // Right after the probe: an audio-only file's repair comes after its conversion.
    for (int k = 0; k < steps.size(); ++k)
        job.Steps.insert(step + 1 + k, steps.at(k));
    job.TempFiles += made0.TempFiles;
    job.FilesToWrite += made0.FilesToWrite;
    // Added to the run's list, which Complete checks, so a conversion that leaves no file counts
    // as a failure of the run.
    for (const QString &file : made0.FilesToCheck)
        FFilesToCheck.append(QDir::cleanPath(file));
    QStringList shown;
    for (const TToolStep &s : steps)
        shown.append(s.CommandText());
    const QString cmdPath =
        LogFiles::DownloadLogPath(FSettings.LogFolder, LogFiles::DownloadSlotCount);
    QFile cmd(cmdPath);
    // Start has already written this file, hence the append. If it cannot be opened the conversion
    // still goes ahead, and FCommandLines gets the lines either way.
    if (cmd.open(QIODevice::Append))
        cmd.write((shown.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    FCommandLines += shown;
    emit commandLinesChanged(FCommandLines);
    return true;
}

void TDownloadRun::PosTimerTimer() {
    // A late tick or queued call can arrive after the run has ended; without this test Complete
    // could run twice.
    if (!FRunning || FCompleting)
        return;
    bool busy = false;
    // Waiting jobs count too, because a slot may be between two jobs with no process running.
    for (const TJobSlot *slot : FSlots)
        if (slot->IsRunning() || slot->WaitingJobs() > 0)
            busy = true;
    if (!busy) {
        Complete();
        return;
    }
    // A step that started during a pause is held too.
    if (FGuard.IsPaused())
        for (TJobSlot *slot : FSlots)
            if (slot->IsRunning())
                slot->Pause();
    SampleSlots();
    emit estimateChanged(EstimateText());
}

void TDownloadRun::Pause() {
    // Asks only about the user's own pause, so the user can also pause while the guard is already
    // holding the run for another reason.
    if (!FRunning || FGuard.IsPausedByUser())
        return;
    FGuard.Pause();
    AddToLog(TLogs::MainLogId, QStringLiteral("Downloading paused by user."));
    emit pausedChanged(true, QString());
}

void TDownloadRun::Resume() {
    if (!FRunning || !FGuard.IsPausedByUser())
        return;
    FGuard.Resume();
    AddToLog(TLogs::MainLogId, QStringLiteral("Downloading resumed by user."));
    // The guard may have a reason of its own to keep holding, so the signal carries its present
    // state and not simply false.
    emit pausedChanged(FGuard.IsPaused(), QString());
}

QString TDownloadRun::EstimateText() const {
    return FGuard.EstimateText(FinishedCount() + FSkippedVideoCount,
                               TotalCommandCount() + FSkippedVideoCount);
}

QString TDownloadRun::TimeLeftText() const {
    return FGuard.TimeLeftText(FinishedCount() + FSkippedVideoCount,
                               TotalCommandCount() + FSkippedVideoCount);
}

void TDownloadRun::SampleSlots() {
    // Each step counts as one job of the estimate, as it counts in the progress text.
    for (int k = 0; k < SlotCount; ++k) {
        const TJobSlot *slot = FSlots[k];
        // A slot that is idle or being stopped is given as -1, which keeps it apart from a working
        // slot that has ended 0 steps.
        FGuard.SampleSlot(k, slot->IsRunning() && !slot->WasStopped() ? slot->StepsEnded() : -1,
                          slot->Percent());
    }
}

// A normal end needs FFailed filled first, so CheckOutputFiles must run before this. A stopped run
// counts only what was settled: of 10 rows with 4 done and 1 failed, it gives 4 and 1, and the
// other 5 appear in neither number.
void TDownloadRun::EndGuard(TRunOutcome::TStatus status) {
    TRunOutcome outcome;
    outcome.Kind = QStringLiteral("download");
    outcome.Total = FList.Count();
    const int failedRows = int(FailedRows().size());
    if (status == TRunOutcome::Stopped) {
        // The rows whose every step was done before the stop, and the skipped ones.
        int done = FSkippedVideoCount;
        for (const TJobSlot *slot : FSlots)
            for (const TToolJob &job : slot->Jobs())
                if (std::all_of(job.Steps.begin(), job.Steps.end(),
                                [](const TToolStep &step) { return step.Done; }))
                    ++done;
        outcome.Failed = std::min(failedRows, outcome.Total);
        outcome.Done = std::min(done, outcome.Total - outcome.Failed);
    } else {
        // FFailed counts files and FailedRows counts rows, and either may be the larger. The cap
        // at the number of rows keeps Done from going below 0.
        outcome.Failed = std::min(std::max(failedRows, int(FFailed.size())), outcome.Total);
        outcome.Done = outcome.Total - outcome.Failed;
    }
    outcome.OutputFolder = WithoutTrailingSlash(FSettings.OutputFolder);
    outcome.Status = status;
    FGuard.End(outcome, FSettings.Title, FNoticeText);
}

void TDownloadRun::DeleteTempFiles() {
    for (const QString &f : FTempFiles)
        QFile::remove(f);
    // Emptied so that later calls, from the next Start or the destructor, do not delete the same
    // names again.
    FTempFiles.clear();
}

void TDownloadRun::Complete() {
    // The flags are set and the timer is stopped before any signal goes out, so a slot connected
    // to one of them cannot lead back in here, and StopRun finds nothing to stop.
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
    AddToLog(TLogs::MainLogId, QStringLiteral("Downloading took ") +
                                   IntegerToTime(int(FElapsed.elapsed() / 1000)) +
                                   QLatin1Char('.'));
    AddToLog(TLogs::MainLogId, QString());

    FFailed.clear();
    const TAfterRunAction action = AfterRunActionFromIndex(FSettings.PostEncode);
    const TAfterRunTarget target{FSettings.OutputFolder, FSettings.UseSourceFolder};
    // When the action ends the program or session, everything worth keeping must be done before
    // it: the state is saved first and the action comes last. In the other case the action runs
    // before the final signals, since the program stays.
    if (!AfterRunReports(action)) {
        // The program or the session goes away: the outputs are checked quietly.
        emit saveStateRequested();
        CheckOutputFiles(FFilesToCheck, FFailed, false);
        EndGuard(FFailed.isEmpty() ? TRunOutcome::AllDone : TRunOutcome::SomeFailed);
        emit completed(FFailed.isEmpty());
        RunAfterRunAction(action, target, [this] { emit closeApplicationRequested(); });
        return;
    }
    OutputReport();
    EndGuard(FFailed.isEmpty() ? TRunOutcome::AllDone : TRunOutcome::SomeFailed);
    RunAfterRunAction(action, target, {});
    emit saveStateRequested();
    emit completed(FFailed.isEmpty());
}

// Sets FNoticeText, which EndGuard hands on, so it has to run before EndGuard. A true result from
// the check means that files are missing, and FFailed then holds them.
void TDownloadRun::OutputReport() {
    const QString title = FSettings.Title;
    // The notice goes once, with the run's counts, when the run ends.
    if (CheckOutputFiles(FFilesToCheck, FFailed)) {
        FNoticeText = title + QStringLiteral(" failed to download ") +
                      QString::number(FFailed.size()) +
                      QStringLiteral(" files. Please check logs.");
    } else {
        AddToLog(TLogs::MainLogId, title + QStringLiteral(" could locate all output files."));
        FNoticeText = title + QStringLiteral(" finished downloading.");
    }
    emit restoreFromTrayRequested();
}

// The answer comes through a callback and the run may end while the question is open; StopRun then
// returns without doing anything.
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
    // Stopped first, so that no tick takes the slots emptying out for a normal end and calls
    // Complete.
    FPosTimer.stop();
    for (int k = 0; k < SlotCount; ++k) {
        TJobSlot *slot = FSlots[k];
        if (!slot->IsRunning())
            continue;
        // The row says so at once; its tool gets its grace time to end.
        const int job = slot->CurrentJob();
        if (job >= 0)
            Report(slot->Jobs().at(job).Item, QStringLiteral("Stopped"), FLastPercent[k]);
        slot->Stop();
    }
    DeleteTempFiles();
    // Cleared while tools may still be ending; until they are gone, Start refuses a new run
    // through AnyProcessRunning.
    FRunning = false;
    FNoticeText.clear();
    EndGuard(TRunOutcome::Stopped);
    AddToLog(TLogs::MainLogId, QStringLiteral("Downloading stopped by user."));
    emit runEnded();
    emit trayIconVisibleChanged(false);
    emit stopped();
}
