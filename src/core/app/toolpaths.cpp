/*
 * Builds the tool paths by joining fixed relative paths to one installation folder, without
 * checking that the files exist. That folder is a process-wide override when one is set, otherwise
 * the directory Qt reports for the executable.
 */
#include "toolpaths.h"

#include <QCoreApplication>
#include <QDir>

namespace {
QString &installDirOverride() {
    static QString dir;
    return dir;
}
} // namespace

QString TToolPaths::InstallDir() {
    const QString &over = installDirOverride();
    if (!over.isEmpty())
        return QDir::cleanPath(over);
    // Needs the Qt application object to exist already.
    return QDir::cleanPath(QCoreApplication::applicationDirPath());
}

void TToolPaths::SetInstallDirOverride(const QString &dir) {
    installDirOverride() = dir;
}

TToolPaths TToolPaths::ForInstallDir(const QString &inst) {
    // The suffixes bring their own "/", so inst comes without one, as InstallDir returns it.
    TToolPaths t;
    t.MPlayer = inst + QStringLiteral("/MEncoder/mplayer");
    t.FFmpeg = inst + QStringLiteral("/FFmpeg/ffmpeg");
    t.Mencoder = inst + QStringLiteral("/MEncoder/mencoder");
    t.MEncoder64 = t.Mencoder;
    t.Mp4Box = inst + QStringLiteral("/MP4Box");
    t.MpeCreator = inst + QStringLiteral("/mp4creator");
    t.Youtubedl = inst + QStringLiteral("/youtube-dl/youtube-dl");
    t.Rename = inst + QStringLiteral("/renametool");
    t.DVDRename = inst + QStringLiteral("/dvdrenametool");
    t.Convert = inst + QStringLiteral("/convert");
    t.Goup = inst + QStringLiteral("/goup");
    return t;
}
