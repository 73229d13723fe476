#pragma once

#include "app/folders.h"
#include "encode/mainstate.h"
#include "encode/profiles.h"
#include "encode/summary.h"

#include <QObject>
#include <QStringList>

// The conversion choices' life without the windows: loading and saving their
// info.dat keys at the moments they belong to, the profile list with its
// selection and search, and the main option summary. The windows are views on
// the converter's options and call in here; headless runs use it directly.
class TOptionsController : public QObject {
    Q_OBJECT
public:
    TOptionsController(ConversionOptions &options, TMainWindowChoices &choices,
                       const TFolders &folders, QObject *parent = nullptr);

    ConversionOptions &Options() { return FOptions; }
    TProfiles Profiles() const;

    // ---------------------------------------------------------- info.dat
    // At start-up, while the Codec Options and Filters windows are created.
    void LoadCodecOptions();
    void LoadFilterSettings();
    // When those windows close (and the codec keys when the main window closes).
    void SaveCodecOptions();
    void SaveFilterSettings();
    // First showing: the main window's keys, then the saved profile is selected
    // and applied. The Settings values are copied in as well.
    void LoadMainWindowState();
    // At exit, at the end of every run and before a diagnostic bundle.
    void SaveMainWindowState();

    // ---------------------------------------------------------- profiles
    // LoadProfiles: refills the list; "Cannot load profiles!" when the
    // installation's Profiles folder is missing (the list stays).
    bool LoadProfiles();
    const QStringList &ProfileNames() const { return FProfileNames; }
    int ProfileIndex() const;
    QString ProfileName() const;
    // Selects an entry without applying it (index may be outside the list: no
    // selection).
    void SetProfileIndex(int index);
    // ProfileListChange: applies the selected profile when there is one and
    // refreshes the summary.
    void ProfileListChange();
    // Reloads the list and selects index again when it still exists.
    void ReloadProfiles(int index);

    // Search box: remember the current profile when the box gains focus; on
    // every change select and apply the first match (blank text: the
    // remembered one). Returns the index selected, or -1 when nothing changed.
    void SearchFocused();
    int SearchChanged(const QString &text);

    // ---------------------------------------------------------- summary
    TSummaryTree MainSummary() const;
    TSummaryTree RunSummary() const;
    // UpdateSummary: copies the Settings values in and tells the views.
    void UpdateSummary();

signals:
    void optionsChanged();  // FOptions changed as a whole (profile, load)
    void profilesChanged(); // list or selection changed
    void summaryChanged(const TSummaryTree &tree);

private:
    ConversionOptions &FOptions;
    TMainWindowChoices &FChoices;
    TFolders FFolders;
    QStringList FProfileNames;
    int FSearchStartIndex = -1;
};
