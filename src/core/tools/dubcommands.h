#pragma once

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
QString VideoOnlyCommand(const QString &video, const QString &intermediate);
// The intermediate video joined with the new audio.
QString JoinCommand(const QString &audio, const QString &intermediate, int container,
                    const QString &output);

} // namespace DubCommands
