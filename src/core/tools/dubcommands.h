#pragma once

#include "external/toolstep.h"

#include <QString>
#include <QStringList>

// The Dub window's container table and its two command lines.
namespace DubCommands {

// "AVI", "MPEG", "MP4", "MOV", "MKV", "FLV", "WMV", "WEBM", "3GP".
QStringList ContainerItems();
constexpr int DefaultContainer = 4; // MKV

// " -f avi " ...; empty for WMV.
QString FormatSwitch(int container);
QString Extension(int container);

// The video stream alone into the intermediate file.
TCommandArgs VideoOnlyCommand(const QString &video, const QString &intermediate);
// The intermediate video joined with the new audio.
TCommandArgs JoinCommand(const QString &audio, const QString &intermediate, int container,
                         const QString &output);

// The two FFmpeg steps of a dub: the video alone into intermediate (which must hold
// video), then joined with the audio into output (which must hold both).
TToolJob Job(const QString &ffmpegPath, const QString &video, const QString &audio,
             const QString &intermediate, int container, const QString &output);

} // namespace DubCommands
