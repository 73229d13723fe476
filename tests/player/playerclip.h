#pragma once

#include "testutil.h"

#include <QString>
#include <QStringList>

namespace playerclip {
// An 8-second 320x240 clip of solid red (a keyframe every second) with a 440 Hz tone.
inline QString redClip() {
    return testutil::makeMedia(QStringLiteral("player_red.mp4"),
                               {"-f", "lavfi", "-i", "color=c=red:s=320x240:r=25:d=8", "-f",
                                "lavfi", "-i", "sine=frequency=440:duration=8", "-c:v", "libx264",
                                "-preset", "ultrafast", "-g", "25", "-pix_fmt", "yuv420p", "-c:a",
                                "aac", "-shortest"});
}
} // namespace playerclip
