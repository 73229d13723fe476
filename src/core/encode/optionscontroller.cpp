/*
 * Ties the shared conversion options to info.dat, the profile list and the summary. Loads and
 * profile changes write into the referenced options first and emit the matching signal afterwards,
 * so a connected view reads values already in place. The selection lives in the main window
 * choices as an index into the loaded profile names, which is why the names have to be loaded
 * before a saved selection can be applied.
 */
#include "encode/optionscontroller.h"

#include "app/services.h"
#include "app/toolpaths.h"
#include "app/userinterface.h"
#include "encode/filters.h"
#include "encode/mainstate.h"
#include "encode/optionstore.h"
#include "encode/settingsvalues.h"
#include "settings/inifile.h"
#include "settings/settings.h"

#include <QStandardPaths>

// Options and choices are held by reference and must outlive this object; the folders are copied.
TOptionsController::TOptionsController(ConversionOptions &options, TMainWindowChoices &choices,
                                       const TFolders &folders, QObject *parent)
    : QObject(parent), FOptions(options), FChoices(choices), FFolders(folders) {}

TProfiles TOptionsController::Profiles() const {
    return TProfiles(TToolPaths::InstallDir(), FFolders.AppData);
}

void TOptionsController::LoadCodecOptions() {
    OptionStore::LoadCodecOptions(TIniFile(FFolders.InfoDat()), FOptions);
    emit optionsChanged();
}

void TOptionsController::LoadFilterSettings() {
    Filters::LoadFilterSettings(TIniFile(FFolders.InfoDat()), FOptions);
    emit optionsChanged();
}

void TOptionsController::SaveCodecOptions() {
    TIniFile ini(FFolders.InfoDat());
    OptionStore::SaveCodecOptions(ini, FOptions);
}

void TOptionsController::SaveFilterSettings() {
    TIniFile ini(FFolders.InfoDat());
    Filters::SaveFilterSettings(ini, FOptions);
}

// LoadProfiles has to run before this: with an empty name list ProfileName() is empty and the
// closing ProfileListChange applies no profile.
void TOptionsController::LoadMainWindowState() {
    QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (docs.isEmpty())
        docs = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
    MainState::LoadMainWindowState(TIniFile(FFolders.InfoDat()), FOptions, FChoices, FFolders.MyDoc,
                                   docs);
    CopySettingsValues(TSettings::Instance(), FOptions);
    emit optionsChanged();
    emit profilesChanged();
    // The saved profile is applied at once, over the codec keys it covers.
    ProfileListChange();
}

void TOptionsController::SaveMainWindowState() {
    TIniFile ini(FFolders.InfoDat());
    MainState::SaveMainWindowState(ini, FOptions, FChoices);
}

// Reads into a local list, so a failed load leaves the previous names and selection untouched.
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
    return FChoices.ProfileIndex;
}

QString TOptionsController::ProfileName() const {
    const int i = ProfileIndex();
    return i >= 0 && i < FProfileNames.size() ? FProfileNames.at(i) : QString();
}

void TOptionsController::SetProfileIndex(int index) {
    FChoices.ProfileIndex = index;
    emit profilesChanged();
}

void TOptionsController::ProfileListChange() {
    const QString name = ProfileName();
    if (!name.isEmpty() && Profiles().ApplyProfile(name, FOptions))
        emit optionsChanged();
    UpdateSummary();
}

// The index is checked against the freshly loaded list: with 5 names left, index 5 becomes -1. The
// entry is selected but not applied, and a failed load changes nothing.
void TOptionsController::ReloadProfiles(int index) {
    if (LoadProfiles())
        SetProfileIndex(index >= 0 && index < FProfileNames.size() ? index : -1);
}

void TOptionsController::SearchFocused() {
    FSearchStartIndex = ProfileIndex();
}

// If profile 4 was selected when the box gained focus and typing moved the selection to 9,
// clearing the text selects and applies 4 again. With no remembered profile the index is -1, so
// the current selection stays.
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
    return Summary::MainSummary(FOptions, SubtitleTextsOf(TSettings::Instance()));
}

TSummaryTree TOptionsController::RunSummary() const {
    return Summary::RunSummary(FOptions, SubtitleTextsOf(TSettings::Instance()));
}

// The Settings values are copied in before the tree is built, because MainSummary reads them from
// FOptions and does not refresh them itself.
void TOptionsController::UpdateSummary() {
    CopySettingsValues(TSettings::Instance(), FOptions);
    emit summaryChanged(MainSummary());
}
