#pragma once

#include <QString>

// Where every external tool lives, built from the installation folder (the folder of
// the running executable). Fixed for the life of the process; the application frame
// builds it once and hands it (by value or const reference) to whatever runs a tool.
struct TToolPaths {
    QString Mencoder;
    QString MEncoder64; // same file as Mencoder
    QString MPlayer;
    QString FFmpeg;
    QString Mp4Box;
    QString MpeCreator; // stored, never run
    QString Youtubedl;
    QString Rename;
    QString DVDRename;
    QString Convert; // ImageMagick
    QString Goup;    // optional helper opened after start

    static TToolPaths ForInstallDir(const QString &installDir);

    // The folder of the running executable, without a trailing "/". Tests point it
    // at a fake installation folder with SetInstallDirOverride (empty = real one).
    static QString InstallDir();
    static void SetInstallDirOverride(const QString &dir);
};
