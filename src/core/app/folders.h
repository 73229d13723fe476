#pragma once

#include <QString>

// The per-user folders of the application, fixed for the life of the process. Each
// ends with "/". Built once from the application title by the application frame and
// handed by value (or const reference) to whatever needs a folder.
struct TFolders {
    QString AppData; // $XDG_DATA_HOME/<title>/ (info.dat, pos.dat, Script/, logs/)
    QString MyDoc;   // <documents>/<title>/, the default output folder
    // The shared temporary root of every instance, <system temp>/<title>/, and this
    // instance's private folder under it, TempRoot + "instance-<pid>/" (thumbnails,
    // renaming lists, other temporary files; see TempInstance).
    QString TempRoot;
    QString Temp;
    QString Log; // AppData + "logs/"

    QString Script() const { return AppData + QStringLiteral("Script/"); }
    QString InfoDat() const { return AppData + QStringLiteral("info.dat"); }
    QString PosDat() const { return AppData + QStringLiteral("pos.dat"); }

    // The folders of an application with this title (the title as one folder name).
    static TFolders ForTitle(const QString &title);
};

// Returns path unchanged when it already ends with "/", else path + "/".
QString WithTrailingBackslash(const QString &path);
