#pragma once

#include "dvd/dvdjob.h"
#include "testutil.h"

#include <QDir>

// The ripper's tools as installed beside the program under test, with its pass logs
// and renaming lists in folders below root.
inline TDVDEnvironment DVDToolEnvironment(const QString &root) {
    const auto tool = [](const char *rel) {
        return testutil::installDir() + QLatin1Char('/') + QLatin1String(rel);
    };
    TDVDEnvironment env;
    env.MPlayerPath = testutil::installedMPlayer();
    env.MencoderPath = tool("MEncoder/mencoder");
    env.FFmpegPath = tool("FFmpeg/ffmpeg");
    env.Mp4BoxPath = tool("MP4Box");
    env.DVDRenamePath = tool("dvdrenametool");
    env.AppDataFolder = root + "/data/";
    env.TempFolder = root + "/tmp/";
    QDir().mkpath(env.AppDataFolder);
    QDir().mkpath(env.TempFolder);
    env.ProcessorCount = 2;
    return env;
}
