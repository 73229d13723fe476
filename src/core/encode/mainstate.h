#pragma once

#include "encode/conversionoptions.h"

#include <QString>

class TIniFile;

// The main window's own keys of info.dat that are not conversion options.
struct TMainWindowChoices {
    QString LastDir;               // [Options] LastDir: last folder used for adding files
    int ProfileIndex = 866;        // [Options] Profile: ProfileList index, applied after loading
    bool NoTrim = false;           // [options] trim (read only here; the Settings window writes it)
    bool ConvertDownloaded = true; // [options] convertdownloaded
    int DvdPostEncode = 0;         // [dvd] postencode
    bool CheckUpdates = true;      // [Options] Update (read only here)
};

namespace MainState {

// Reads the keys in the order the main window applies them. documentsFolder
// is the default of Out, userDocuments the default of LastDir.
void LoadMainWindowState(const TIniFile &ini, ConversionOptions &o, TMainWindowChoices &c,
                         const QString &documentsFolder, const QString &userDocuments);

// Written at exit, at the end of every run and before a diagnostic bundle.
void SaveMainWindowState(TIniFile &ini, const ConversionOptions &o, const TMainWindowChoices &c);

} // namespace MainState
