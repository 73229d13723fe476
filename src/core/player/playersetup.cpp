/*
 * Prepares a playback and the small values the player windows show around it. MakePlayerOptions
 * gathers the media item, the conversion choices and the window's own volume and audio track into
 * one record. The other functions are independent of it and keep no state.
 */
#include "playersetup.h"

#include "encode/conversionoptions.h"
#include "encode/threadcmd.h"
#include "external/mediainfo.h"
#include "media/timetext.h"

#include <QFileInfo>

#include <cmath>

TPlayerOptions MakePlayerOptions(const TFileInfoItem &item, int index, const ConversionOptions &c,
                                 int volume, const QString &audioStream) {
    TPlayerOptions o;
    o.FileName = item.FilePath;
    o.FileIndex = index;
    o.VideoSizeIndex = c.SizeIndex;
    o.VideoAspectIndex = c.AspectIndex;
    o.VWidth = c.Width;
    o.VHeight = c.Height;
    o.ForceAspect = c.ForceAspect;
    o.VideoVolumeLevel = volume;
    o.EnableDeint = c.DeinterlaceEnabled;
    o.DeintMethodIndex = c.DeinterlaceMethod;
    o.AudioDelay = item.AudioDelay;
    o.StartTime = item.StartPosition;
    o.EndTime = item.EndPosition;
    o.Crop = c.CropEnabled;
    o.CropW = c.CropWidth;
    o.CropH = c.CropHeight;
    o.CropX = c.CropX;
    o.Cropy = c.CropY;
    o.RotateMode = c.RotateIndex;
    o._AudioStream = audioStream;
    // The one BurnSubtitles choice fills two fields, and PlayerSubtitleOptions tests both for an
    // embedded track.
    o.SubtitleOptions.EnableSubtitle = c.BurnSubtitles;
    o.SubtitleOptions.EncodingIndex = c.SubCodePageIndex;
    o.SubtitleOptions.FontPath = c.SubFontPath;
    o.SubtitleOptions.FontAutoScale = QString::number(c.SubAutoScale);
    o.SubtitleOptions.TextScale = c.SubScale;
    o.SubtitleOptions.SubtilePosition = QString::number(c.SubPosition);
    o.SubtitleOptions.Delay = item.SubtitleDelay;
    o.SubtitleOptions.UseSSAStyle = c.KeepSSAStyles;
    o.Encoder = c.Encoder;
    o.BurnSubtitles = c.BurnSubtitles;
    o.SubtitleType = item.SelectedSubtitleType;
    o.SubtitleTrackIndex = item.SubtitleTrackIndex;
    // The selected track and file are resolved now, so a later change of selection in the item
    // needs a new record.
    o.SubtitleTrack = item.SelectedSubtitleTrack();
    o.SubtitleFile = item.SelectedSubtitleFile();
    return o;
}

int BarClickValue(int x, int maximum, int width) {
    // Guards the division below.
    if (width <= 0)
        return 0;
    // Working in double avoids overflow in the product: x 50 on a bar 200 wide with maximum 600
    // gives 150. x is not clamped, so a click outside the bar gives a value below 0 or above the
    // maximum.
    return int(std::lround(double(x) * maximum / width));
}

double StepDelay(double delay, int steps) {
    // Rounding in whole tenths removes the binary remainder: 0.1 moved by -3 steps is 1 - 3 = -2
    // tenths, so -0.2.
    return std::round(delay * 10.0 + steps) / 10.0;
}

QString DelaysText(double subtitleDelay, double audioDelay) {
    return DecimalText(subtitleDelay) + QLatin1Char('/') + DecimalText(audioDelay);
}

bool IsAudioOnly(const QString &path) {
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return false;
    TMediaInfoLib::File file;
    if (!file.valid() || !file.open(path))
        return false;
    file.option(QStringLiteral("Complete"), QStringLiteral("1"));
    const QString count = file.get(TMediaInfoLib::Video, 0, QStringLiteral("Count")).trimmed();
    // A count that is not a number is taken as "no video stream", the same as 0.
    if (!IsStringNumeric(count))
        return true;
    return count.toInt() == 0;
}
