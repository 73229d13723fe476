#include "apprunhost.h"

#include "app/appcore.h"
#include "encode/encodejobs.h"
#include "encode/optionlists.h"
#include "encode/resolveencoder.h"
#include "encode/settingsvalues.h"
#include "logs/logs.h"
#include "myprocess.h"
#include "settings/settings.h"

#include <QThread>

TAppRunHost::TAppRunHost(TAppCore &core, const std::array<TMyProcess *, 16> &encoders,
                         QObject *parent)
    : QObject(parent), FCore(core), FEncoders(encoders) {}

QString TAppRunHost::Title() const {
    return FCore.Title();
}

QString TAppRunHost::ScriptFolder() const {
    return FCore.ScriptFolder();
}

QString TAppRunHost::LogFolder() const {
    return FCore.FLogFolder;
}

QString TAppRunHost::InstallDir() const {
    return TAppCore::InstallDir();
}

bool TAppRunHost::ApplyRulesBeforeSourceCheck() {
    CopySettingsValues(TSettings::Instance(), FCore.FOptions);
    return ApplyStartRules(FCore.FOptions, TRuleStage::BeforeSourceCheck);
}

bool TAppRunHost::ApplyRulesAfterSourceCheck() {
    return ApplyStartRules(FCore.FOptions, TRuleStage::AfterSourceCheck);
}

void TAppRunHost::ApplyEncoderRule() {
    ApplyStartRules(FCore.FOptions, TRuleStage::BeforeAssembly);
}

void TAppRunHost::FreezeChoices() {
    FConstEncoderIndex = FCore.FOptions.Encoder;
    FConstTwoPassMode = FCore.FOptions.TwoPass;
    FItems.clear();
    FAssemblyErrors.clear();
    for (int i = 0; i < FCore.FMasterFileInfoList.count(); ++i)
        FItems.append(FCore.FMasterFileInfoList.item(i));
    FEnvironment.AppDataFolder = FCore.FAppDataFolder;
    FEnvironment.TempFolder = FCore.FTempFolder;
    FEnvironment.FFmpegPath = FCore.FFFMpegPath;
    FEnvironment.MencoderPath = FCore.FMencoderPath;
    FEnvironment.Mp4BoxPath = FCore.FMp4BoxPath;
    FEnvironment.DVDRenamePath = FCore.FDVDRenamePath;
    FEnvironment.ProcessorCount = QThread::idealThreadCount();
    FEnvironment.ItemCount = static_cast<int>(FItems.size());
}

int TAppRunHost::ItemCount() const {
    return FCore.FMasterFileInfoList.count();
}

QString TAppRunHost::ItemPath(int index) const {
    return FCore.FMasterFileInfoList.item(index).FilePath;
}

void TAppRunHost::RemoveItem(int index) {
    FCore.FMasterFileInfoList.remove(index);
}

QPair<QDateTime, QDateTime> TAppRunHost::ItemDates(int index) const {
    if (index < 0 || index >= FCore.FMasterFileInfoList.count())
        return {};
    const TFileDatePair &d = FCore.FMasterFileInfoList.item(index).FileDate;
    return {d.CreateDate, d.ModifiedDate};
}

QString TAppRunHost::OutputFolder() const {
    return FCore.FOptions.OutputFolder;
}

bool TAppRunHost::UseSourceFolder() const {
    return FCore.FOptions.UseSourceFolder;
}

bool TAppRunHost::EncoderIsMencoder() const {
    return FConstEncoderIndex == OptionLists::enMEncoder;
}

bool TAppRunHost::VideoCodecIsH264() const {
    return FCore.FOptions.VideoCodec == OptionLists::vcH264;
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

bool TAppRunHost::ExportScript() const {
    return FCore.FOptions.ExportScript;
}

int TAppRunHost::PostEncodeChoice() const {
    return TSettings::Instance().PostEncodeAction;
}

void TAppRunHost::SetPostEncodeChoice(int index) {
    TSettings::Instance().SetPostEncodeAction(index);
}

void TAppRunHost::CreateEncodeJobs(int index, int slot) {
    if (index < 0 || index >= FItems.size() || slot < 0 || slot >= 16)
        return;
    const TItemEncodeJobs jobs = ::CreateEncodeJobs(
        FItems, index, FCore.FOptions, FConstEncoderIndex, FConstTwoPassMode, FEnvironment,
        [this](const QString &text) { emit assemblyStatus(text); });
    if (!jobs.Error.isEmpty()) {
        AddFileProblemToLog(TLogs::FileProblem::NotConverted, FItems[index].FilePath, jobs.Error);
        FAssemblyErrors.append(jobs.Error);
    }
    for (const TEncodeJob &job : jobs.Jobs)
        FEncoders[slot]->AddEncodeJob(job);
    FCore.FFilesToCheck += jobs.FilesToCheck;
    FCore.FTempFilesToDelete += jobs.TempFilesToDelete;
}

QStringList &TAppRunHost::FilesToCheck() {
    return FCore.FFilesToCheck;
}

QStringList &TAppRunHost::TempFilesToDelete() {
    return FCore.FTempFilesToDelete;
}

void TAppRunHost::DeleteTempFiles() {
    FCore.DeleteTempFiles();
}

TSummaryTree TAppRunHost::RunSummary() const {
    return Summary::RunSummary(FCore.FOptions, SubtitleTextsOf(TSettings::Instance()));
}

void TAppRunHost::SaveChoices() {
    emit FCore.saveMainChoicesRequested();
}

void TAppRunHost::CloseApplication() {
    emit closeApplicationRequested();
}

void TAppRunHost::ShowAssemblyProgress(bool show) {
    emit assemblyStatus(show ? QStringLiteral("Creating command lines...") : QString());
}
