#pragma once

#include "encode/conversionoptions.h"

#include <QString>
#include <QStringList>

// The values of one profile file, as the Profile Editor shows them: the pick
// lists as indexes, the rest as the texts stored in the file.
struct TProfileValues {
    int VCodec = 2;
    QString VBitrate = "1024";
    QString VideoSize = "512x384";
    QString Width = "512";
    QString Height = "320";
    QString FPS = "25";
    int VAR = 1;
    int ACodec = 1;
    QString ABitrate = "128";
    int ASR = 5;
    int AChan = 1;
    int Encoder = 1;
    int Container = 2;
    QString CustomAudio;
    QString CustomVideo;
};

// Profiles: ".pdo" files with one section [Main]. Built-in ones live in the
// installation's "Profiles" folder, the user's directly in the application
// data folder under names beginning with "[User] ".
class TProfiles {
public:
    // installDir: the installation folder; appDataFolder: the per-user
    // application data folder. Either may end with "/" or not.
    TProfiles(const QString &installDir, const QString &appDataFolder);

    QString ProfilesFolder() const; // <install>/Profiles/
    QString UserFolder() const;     // <app data>/

    // The built-in names, then the user's, each sorted by file name. Returns
    // false (and leaves names alone) when the "Profiles" folder is missing.
    bool LoadProfiles(QStringList &names) const;

    // The file of a profile name: the application data folder for names that
    // begin with "[User]", else the "Profiles" folder. Empty for a name that
    // could leave those folders (a separator, "." or "..").
    QString PathOf(const QString &name) const;

    // Reads a profile file; keys that are missing take their defaults, a list
    // position outside its list takes the default with a main-log line, and
    // "(PAL)" is removed from the size texts. False when the file is missing.
    static bool ReadProfile(const QString &path, TProfileValues &values);
    // Writes all fifteen keys (creating the file). False when writing failed.
    static bool WriteProfile(const QString &path, const TProfileValues &values);

    // Copies profile values into the options: the codec coupling is not run
    // (Container and Encoder come from the profile), SizeIndex is the item with
    // the VideoSize text (-1 for none), and the custom texts go to the FFmpeg
    // fields unless the profile's encoder is MEncoder. Their switches stay.
    static void ApplyValues(const TProfileValues &values, ConversionOptions &o);

    // Applies a named profile to o. Shows "Cannot find profile file!" through
    // Services::ui() and returns false when its file is missing.
    bool ApplyProfile(const QString &name, ConversionOptions &o) const;

    // Deletes the profile's file; false when it did not exist or could not go.
    bool DeleteProfile(const QString &name) const;

    // A new profile name: not empty, none of " * / : < > ? \ |, no control
    // characters, and not "." or "..".
    static bool IsValidProfileName(const QString &name);

    // The search box: the first name matching "*" + text + "*" (spaces become
    // "*", letter case ignored), or -1. The text must not be blank.
    static int FindProfile(const QStringList &names, const QString &searchText);
    // Wildcard match of the whole name: "*" any run, "?" one character.
    static bool WildcardMatch(const QString &mask, const QString &name);

    // Removes every "(PAL)" in any letter case.
    static QString StripPal(QString text);

private:
    QString FInstallDir;
    QString FAppDataFolder;
};
