#include "encode/optionscontroller.h"

#include "app/appcore.h"
#include "app/services.h"
#include "app/userinterface.h"
#include "encode/filters.h"
#include "encode/mainstate.h"
#include "encode/optionstore.h"
#include "encode/settingsvalues.h"
#include "settings/inifile.h"
#include "settings/settings.h"

#include <QStandardPaths>

TOptionsController::TOptionsController(TAppCore &core, QObject *parent)
    : QObject(parent), FCore(core) {}

TProfiles TOptionsController::Profiles() const {
    return TProfiles(TAppCore::InstallDir(), FCore.FAppDataFolder);
}

void TOptionsController::LoadCodecOptions() {
    OptionStore::LoadCodecOptions(TIniFile(FCore.InfoDatPath()), FCore.FOptions);
    emit optionsChanged();
}

void TOptionsController::LoadFilterSettings() {
    Filters::LoadFilterSettings(TIniFile(FCore.InfoDatPath()), FCore.FOptions);
    emit optionsChanged();
}

void TOptionsController::SaveCodecOptions() {
    TIniFile ini(FCore.InfoDatPath());
    OptionStore::SaveCodecOptions(ini, FCore.FOptions);
}

void TOptionsController::SaveFilterSettings() {
    TIniFile ini(FCore.InfoDatPath());
    Filters::SaveFilterSettings(ini, FCore.FOptions);
}

void TOptionsController::LoadMainWindowState() {
    QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (docs.isEmpty())
        docs = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
    MainState::LoadMainWindowState(TIniFile(FCore.InfoDatPath()), FCore.FOptions,
                                   FCore.FMainChoices, FCore.FMyDocFolder, docs);
    CopySettingsValues(TSettings::Instance(), FCore.FOptions);
    emit optionsChanged();
    emit profilesChanged();
    // The saved profile is applied at once, over the codec keys it covers.
    ProfileListChange();
}

void TOptionsController::SaveMainWindowState() {
    TIniFile ini(FCore.InfoDatPath());
    MainState::SaveMainWindowState(ini, FCore.FOptions, FCore.FMainChoices);
}

bool TOptionsController::LoadProfiles() {
    QStringList names;
    if (!Profiles().LoadProfiles(names)) {
        Services::ui().showMessage("Error", "Cannot load profiles!", TMsgKind::Error);
        return false;
    }
    FProfileNames = names;
    emit profilesChanged();
    return true;
}

int TOptionsController::ProfileIndex() const {
    return FCore.FMainChoices.ProfileIndex;
}

QString TOptionsController::ProfileName() const {
    const int i = ProfileIndex();
    return i >= 0 && i < FProfileNames.size() ? FProfileNames.at(i) : QString();
}

void TOptionsController::SetProfileIndex(int index) {
    FCore.FMainChoices.ProfileIndex = index;
    emit profilesChanged();
}

void TOptionsController::ProfileListChange() {
    const QString name = ProfileName();
    if (!name.isEmpty() && Profiles().ApplyProfile(name, FCore.FOptions))
        emit optionsChanged();
    UpdateSummary();
}

void TOptionsController::ReloadProfiles(int index) {
    if (LoadProfiles())
        SetProfileIndex(index >= 0 && index < FProfileNames.size() ? index : -1);
}

void TOptionsController::SearchFocused() {
    FSearchStartIndex = ProfileIndex();
}

int TOptionsController::SearchChanged(const QString &text) {
    int index = -1;
    if (text.trimmed().isEmpty())
        index = FSearchStartIndex;
    else
        index = TProfiles::FindProfile(FProfileNames, text);
    if (index < 0 || index >= FProfileNames.size())
        return -1;
    SetProfileIndex(index);
    ProfileListChange();
    return index;
}

TSummaryTree TOptionsController::MainSummary() const {
    return Summary::MainSummary(FCore.FOptions, SubtitleTextsOf(TSettings::Instance()));
}

TSummaryTree TOptionsController::RunSummary() const {
    return Summary::RunSummary(FCore.FOptions, SubtitleTextsOf(TSettings::Instance()));
}

void TOptionsController::UpdateSummary() {
    CopySettingsValues(TSettings::Instance(), FCore.FOptions);
    emit summaryChanged(MainSummary());
}
