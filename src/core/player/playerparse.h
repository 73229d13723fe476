#pragma once

#include <QSize>
#include <QString>

// What one line of MPlayer's output says.
enum class TPlayerLineKind {
    Other,     // nothing the player follows
    FontCache, // "Scanning dir" / "Scanning file" at the line's start: font cache being built
    Position,  // a status line with a readable position
};

// Reads one output line, untrimmed. For a status line with a readable position
// *seconds receives the whole seconds MPlayer shows (tenths dropped); otherwise it is
// left alone. Position lines: "A:   1.9 V:   1.9 A-V: ..." (video with sound),
// "A:   0.1 (00.0) of 5.0 (05.0) ..." (sound only), "V:   0.0   0/  0 ..." (video only).
TPlayerLineKind ParsePlayerLine(const QString &line, int *seconds);

// The size MPlayer shows the picture at, from its video output line
// "VO: [x11] 320x240 => 426x240 Planar YV12": the size after "=>", which carries the
// source's display aspect, an "-aspect" choice and a rotation. An invalid size for
// any other line.
QSize ParsePlayerVideoSize(const QString &line);
