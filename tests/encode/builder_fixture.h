#pragma once

#include "encode/conversionoptions.h"
#include "encode/encodeenvironment.h"
#include "media/fileinfoitem.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

// A media item, options and environment for exact command text checks. The source
// path does not exist, so no sub-folder is involved unless a test makes one; the
// output folder is a fresh temporary folder.
struct BuilderFixture {
    QTemporaryDir dir;
    QString out;
    TFileInfoItem item;
    ConversionOptions o;
    TEncodeEnvironment env;

    BuilderFixture() {
        out = dir.path() + QStringLiteral("/out");
        QDir().mkpath(out);
        item.FilePath = QStringLiteral("/media/src/clip.mkv");
        item.FFMmpegVideoID = 0;
        item.MEncoderVideoID = 0;
        item.VideoWidth = 320; // as probed: a size every codec takes
        item.VideoHeight = 240;
        item.AudioTracks = {QStringLiteral("AAC, 44100 HZ")};
        item.AudioIDs = {1};
        item.AudioMencoderIDs = {1};
        item.AudioExtensions = {QStringLiteral(".aac")};
        item.AudioIndex = 0;
        item.StartPosition = 0;
        item.EndPosition = 10;
        item.ConstDuration = 10;
        o.OutputFolder = out;
        env.AppDataFolder = QStringLiteral("/data/");
        env.TempFolder = dir.path() + QStringLiteral("/tmp/");
        QDir().mkpath(env.TempFolder);
        env.FFmpegPath = QStringLiteral("/opt/v/FFmpeg/ffmpeg");
        env.MencoderPath = QStringLiteral("/opt/v/MEncoder/mencoder");
        env.Mp4BoxPath = QStringLiteral("/opt/v/MP4Box");
        env.DVDRenamePath = QStringLiteral("/opt/v/dvdrenametool");
        env.ProcessorCount = 1;
        env.ItemCount = 1;
    }

    // The quoted output path inside the output folder, as command texts write it.
    QString q(const QString &name) const {
        return QLatin1Char('"') + out + QLatin1Char('/') + name + QLatin1Char('"');
    }

    void touch(const QString &path) const {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write("x");
    }
};

// A command text written piece by piece, as the argument list writes it: one blank
// before each argument. The blanks between arguments never carried meaning, so runs of
// them outside double quotes become one, a missing leading blank is added and a
// trailing one dropped.
inline QString CommandText(const QString &text) {
    QString out;
    bool inQuotes = false;
    for (const QChar c : text) {
        if (c == QLatin1Char('"'))
            inQuotes = !inQuotes;
        if (!inQuotes && c == QLatin1Char(' ') && out.endsWith(QLatin1Char(' ')))
            continue;
        out += c;
    }
    if (!out.startsWith(QLatin1Char(' ')))
        out.prepend(QLatin1Char(' '));
    if (out.endsWith(QLatin1Char(' ')))
        out.chop(1);
    return out;
}

// One row of a golden table: a name, the changes to the fixture, and the expected
// text (built from the command's pieces in order).
struct GoldenCase {
    const char *name;
    std::function<void(BuilderFixture &)> setup;
    std::function<QString(const BuilderFixture &)> expected;
};
