#pragma once

#include "testutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

// An installation folder of its own for a test: links to the tools of the built
// installation folder, leaving out the ones named in skip (paths relative to the
// installation folder, e.g. "MEncoder/mencoder").
class FakeInstall {
public:
    static QStringList toolFiles() {
        return {QStringLiteral("MEncoder/mencoder"),     QStringLiteral("MEncoder/mplayer"),
                QStringLiteral("FFmpeg/ffmpeg"),         QStringLiteral("MP4Box"),
                QStringLiteral("youtube-dl/youtube-dl"), QStringLiteral("renametool"),
                QStringLiteral("dvdrenametool"),         QStringLiteral("convert")};
    }

    explicit FakeInstall(const QStringList &skip = {},
                         const QStringList &extras = {
                             QStringLiteral("vantri.dll"), QStringLiteral("icon.png"),
                             QStringLiteral("done.wav"), QStringLiteral("Profiles")}) {
        for (const QString &rel : toolFiles() + extras) {
            if (skip.contains(rel))
                continue;
            link(rel);
        }
    }

    QString path() const { return m_dir.path(); }

    // Links one more file of the built installation folder.
    void link(const QString &rel) {
        const QString target =
            QFileInfo(testutil::installDir() + QLatin1Char('/') + rel).canonicalFilePath();
        const QString dest = m_dir.path() + QLatin1Char('/') + rel;
        QDir().mkpath(QFileInfo(dest).absolutePath());
        if (!target.isEmpty())
            QFile::link(target, dest);
        else if (toolFiles().contains(rel)) // a tool not built yet still answers
            QFile::link(QStringLiteral("/usr/bin/true"), dest);
    }

private:
    QTemporaryDir m_dir;
};
