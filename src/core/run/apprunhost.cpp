/*
 * Gives a conversion run its view of the application: it answers from the converter and the
 * settings and passes the run's requests on to them. The start rules are applied in three stages,
 * before and after the source check and before assembly. FreezeChoices then records the encoder,
 * pass mode, items and tool paths, and CreateEncodeJobs builds each item's jobs from that record.
 * Other answers, such as the output folder or process count, are read live at each call. Saving
 * choices and closing the program are only signalled, for others to act on.
 */
#include "apprunhost.h"

#include "app/tempfiles.h"
#include "converter.h"
#include "encode/encodejobs.h"
#include "encode/optionlists.h"
#include "encode/resolveencoder.h"
#include "encode/settingsvalues.h"
#include "logs/logs.h"
#include "settings/settings.h"

#include <QThread>

#include <algorithm>

TAppRunHost::TAppRunHost(TConverter &converter, QObject *parent)
    : QObject(parent), FConverter(converter) {}

QString TAppRunHost::Title() const {
    return FConverter.Title();
}

QString TAppRunHost::ScriptFolder() const {
    return FConverter.Folders().Script();
}

QString TAppRunHost::LogFolder() const {
    return FConverter.Folders().Log;
}

QString TAppRunHost::InstallDir() const {
    return TToolPaths::InstallDir();
}

bool TAppRunHost::ApplyRulesBeforeSourceCheck() {
    // The settings go through CopySettingsValues before the rules run, so the rules judge the
    // options with those values in place.
    CopySettingsValues(TSettings::Instance(), FConverter.Options());
    return ApplyStartRules(FConverter.Options(), TRuleStage::BeforeSourceCheck);
}

void TAppRunHost::ApplyRulesAfterSourceCheck(QObject *context, std::function<void(bool)> done) {
    // The outcome arrives through done, not as a return value, so the caller must continue from
    // there.
    ApplyStartRules(FConverter.Options(), TRuleStage::AfterSourceCheck, context, std::move(done));
}

void TAppRunHost::ApplyEncoderRule() {
    ApplyStartRules(FConverter.Options(), TRuleStage::BeforeAssembly);
}

// Starts a fresh record, dropping the items and assembly errors of an earlier run. The pass mode
// is kept apart because CreateEncodeJobs writes back to Options().TwoPass, and a later item would
// otherwise start from an earlier item's result.
void TAppRunHost::FreezeChoices() {
    FConstEncoderIndex = FConverter.Options().Encoder;
    FConstTwoPassMode = FConverter.Options().TwoPass;
    FItems.clear();
    FAssemblyErrors.clear();
    for (int i = 0; i < FConverter.MediaList().count(); ++i)
        FItems.append(FConverter.MediaList().item(i));
    FEnvironment.AppDataFolder = FConverter.Folders().AppData;
    FEnvironment.TempFolder = FConverter.Folders().Temp;
    FEnvironment.FFmpegPath = FConverter.Tools().FFmpeg;
    FEnvironment.MencoderPath = FConverter.Tools().Mencoder;
    FEnvironment.Mp4BoxPath = FConverter.Tools().Mp4Box;
    FEnvironment.DVDRenamePath = FConverter.Tools().DVDRename;
    FEnvironment.ProcessorCount = QThread::idealThreadCount();
    FEnvironment.ItemCount = static_cast<int>(FItems.size());
}

void TAppRunHost::FreezeNewItems() {
    // Continues at the first index not yet frozen. This relies on new items being appended to the
    // list, so that indexes in FItems and the media list still match.
    for (int i = int(FItems.size()); i < FConverter.MediaList().count(); ++i)
        FItems.append(FConverter.MediaList().item(i));
    // The count never shrinks here: with 10 planned and 4 frozen, adding a fifth item leaves it at
    // 10.
    FEnvironment.ItemCount = std::max(FEnvironment.ItemCount, int(FItems.size()));
}

void TAppRunHost::SetPlannedItemCount(int count) {
    // A plan smaller than the number of frozen items is raised to that number.
    FEnvironment.ItemCount = std::max(count, int(FItems.size()));
}

int TAppRunHost::ItemCount() const {
    return FConverter.MediaList().count();
}

QString TAppRunHost::ItemPath(int index) const {
    return FConverter.MediaList().item(index).FilePath;
}

void TAppRunHost::RemoveItem(int index) {
    // Only the media list changes. After FreezeChoices the frozen items would keep their places
    // and the indexes would no longer agree.
    FConverter.MediaList().remove(index);
}

QPair<QDateTime, QDateTime> TAppRunHost::ItemDates(int index) const {
    // An index outside the list yields a pair of invalid dates; ItemPath has no such check.
    if (index < 0 || index >= FConverter.MediaList().count())
        return {};
    const TFileDatePair &d = FConverter.MediaList().item(index).FileDate;
    return {d.CreateDate, d.ModifiedDate};
}

QString TAppRunHost::OutputFolder() const {
    return FConverter.Options().OutputFolder;
}

bool TAppRunHost::UseSourceFolder() const {
    return FConverter.Options().UseSourceFolder;
}

bool TAppRunHost::EncoderIsMencoder() const {
    // Uses the frozen encoder, so it means something only after FreezeChoices, and later changes
    // to the options do not affect it.
    return FConstEncoderIndex == OptionLists::enMEncoder;
}

bool TAppRunHost::VideoCodecIsH264() const {
    return FConverter.Options().VideoCodec == OptionLists::vcH264;
}

int TAppRunHost::ProcessCount() const {
    return TSettings::Instance().ProcessCount();
}

bool TAppRunHost::SingleProcessForX264() const {
    return TSettings::Instance().x264;
}

bool TAppRunHost::CopyDate() const {
    return TSettings::Instance().copydate;
}

bool TAppRunHost::PlaySound() const {
    return TSettings::Instance().playsound;
}

bool TAppRunHost::DeleteUnfinished() const {
    return TSettings::Instance().Unfinished;
}

namespace {
// A function-local static, created on first use and shared by every host in the process.
QString &RemoteHostsOverride() {
    static QString text;
    return text;
}
} // namespace

void TAppRunHost::SetRemoteHostsOverride(const QString &text) {
    // Setting an empty text removes the override, and RemoteHosts goes back to the settings.
    RemoteHostsOverride() = text;
}

QString TAppRunHost::RemoteHosts() const {
    return RemoteHostsOverride().isEmpty() ? TSettings::Instance().remotehosts
                                           : RemoteHostsOverride();
}

int TAppRunHost::StallSeconds() const {
    return TSettings::Instance().stallseconds;
}

bool TAppRunHost::HoldOffSleep() const {
    return TSettings::Instance().holdsleep;
}

bool TAppRunHost::CheckDiskSpace() const {
    return TSettings::Instance().diskcheck;
}

QString TAppRunHost::FinishCommand() const {
    return TSettings::Instance().finishcommand;
}

double TAppRunHost::ExpectedKbps() const {
    // The chosen bitrates; a quality-based or copied stream leaves the size unknown.
    const ConversionOptions &options = FConverter.Options();
    bool videoOk = false;
    bool audioOk = false;
    const double video = options.VideoBitrate.toDouble(&videoOk);
    const double audio = options.AudioBitrate.toDouble(&audioOk);
    // A bitrate that is not a number counts as 0, so "1500" with a non-numeric audio choice gives
    // 1500, and 0 means nothing is known.
    return (videoOk ? video : 0) + (audioOk ? audio : 0);
}

bool TAppRunHost::ExportScript() const {
    return FConverter.Options().ExportScript;
}

int TAppRunHost::PostEncodeChoice() const {
    return TSettings::Instance().PostEncodeAction;
}

void TAppRunHost::SetPostEncodeChoice(int index) {
    TSettings::Instance().SetPostEncodeAction(index);
}

QList<TToolJob> TAppRunHost::CreateEncodeJobs(int index) {
    // Only frozen items can be built; any other index gives no jobs and no log entry.
    if (index < 0 || index >= FItems.size())
        return {};
    TItemEncodeJobs made = ::CreateEncodeJobs(FItems, index, FConverter.Options(),
                                              FConstEncoderIndex, FConstTwoPassMode, FEnvironment);
    // Items that join a run already under way are not announced: the adding window is
    // showing the adding then.
    if (FShowingAssembly)
        emit assemblyStatus(made.Status);
    // The mode actually used is shown in the options, but a failed item leaves them alone.
    if (made.Error.isEmpty())
        FConverter.Options().TwoPass = made.TwoPass;
    // The renaming lists are written now, before the run gives the job to a slot.
    for (const TToolJob &job : made.Jobs) {
        QString error;
        // One failed write fails the whole item. Leaving the loop at once is required, because the
        // list being walked has just been cleared.
        if (made.Error.isEmpty() && !WriteJobFiles(job, &error)) {
            made.Error = error;
            made.Jobs.clear();
            break;
        }
    }
    // Handles both a failure to build the jobs and a failed write, so the item is logged once with
    // its reason.
    if (!made.Error.isEmpty()) {
        AddFileProblemToLog(TLogs::FileProblem::NotConverted, FItems[index].FilePath, made.Error);
        FAssemblyErrors.append(made.Error);
    }
    if (!made.Notice.isEmpty())
        AddToLog(TLogs::MainLogId, made.Notice);
    for (const TToolJob &job : made.Jobs) {
        for (const QString &line : made.DVDLogLines)
            AddToLog(TLogs::DVDCMDLogId, line);
        for (const QString &line : job.LogLines)
            AddToLog(TLogs::MainLogId, line);
        // Expected outputs and temporary files are registered before the jobs are returned, so the
        // run's later check and cleanup know them even if a job never starts.
        FConverter.FilesToCheck() += job.FilesToCheck;
        FConverter.TempFiles().Entries() += job.TempFiles;
    }
    return made.Jobs;
}

QStringList &TAppRunHost::FilesToCheck() {
    return FConverter.FilesToCheck();
}

QStringList &TAppRunHost::TempFilesToDelete() {
    return FConverter.TempFiles().Entries();
}

void TAppRunHost::DeleteTempFiles() {
    FConverter.TempFiles().DeleteTempFiles();
}

TSummaryTree TAppRunHost::RunSummary() const {
    return Summary::RunSummary(FConverter.Options(), SubtitleTextsOf(TSettings::Instance()));
}

void TAppRunHost::SaveChoices() {
    emit saveChoicesRequested();
}

void TAppRunHost::CloseApplication() {
    emit closeApplicationRequested();
}

void TAppRunHost::ShowAssemblyProgress(bool show) {
    // CreateEncodeJobs announces its status only while this is set. Hiding sends an empty text,
    // which clears the last message.
    FShowingAssembly = show;
    emit assemblyStatus(show ? QStringLiteral("Creating command lines...") : QString());
}
