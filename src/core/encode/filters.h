#pragma once

#include "encode/conversionoptions.h"

#include <QString>

class TIniFile;

// The Filters window's values: deinterlacing, cropping, rotation and volume,
// one set for every file of every run.
namespace Filters {

// Deinterlace text for the chosen method. With preview true, or for a MEncoder
// run (Encoder 0), the MPlayer/MEncoder filter text of DeinterlaceMethod with
// its trailing comma ("yadif=0,"), or empty for a method outside the table.
// For an FFmpeg run the result is the FFmpeg filter name "yadif", to be joined
// into the one "-vf" chain: FFmpeg here no longer knows "-deinterlace", and a
// second "-vf" would replace the first. DeinterlaceEnabled is not looked at.
QString CreateDeintCMD(const ConversionOptions &o, bool preview);

// The number written after "transpose=" (FFmpeg) or "rotate=" (MEncoder), or
// -1 when no rotation is chosen.
int RotateNumber(int rotateIndex);

// VolumePercent / 100 as the shortest decimal text with a point
// (100 -> "1", 50 -> "0.5", 37 -> "0.37", 0 -> "0").
QString VolumeFactorText(int volumePercent);

// info.dat keys of the window ([Effect], [Effects] and [effect] are one
// section, as the settings file ignores letter case in names).
void LoadFilterSettings(const TIniFile &ini, ConversionOptions &o);
void SaveFilterSettings(TIniFile &ini, const ConversionOptions &o);

} // namespace Filters
