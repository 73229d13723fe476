#pragma once

#include "encode/conversionoptions.h"

#include <QString>

// The multiples of the encoded width and height a video codec takes from a 4:2:0
// source (1: any size). Measured with FFmpeg 5.1 and MEncoder 1.5: x264, x265 and
// Xvid need both even; WMV2, Huffyuv and ProRes an even width; MPEG-1, MPEG-2,
// MPEG-4, FLV and VP8 take any size.
struct TFrameMultiple {
    int Width = 1;
    int Height = 1;
    bool Any() const { return Width == 1 && Height == 1; }
};
TFrameMultiple CodecFrameMultiple(int VideoCodec);

// The picture size a conversion asks for and the size the encoder gets, worked out
// from the source size and the crop, scale and rotate choices the way each tool
// treats them. -1 stands for a value that cannot be known beforehand.
struct TFrameFit {
    int Width = -1; // the size the chosen filters produce
    int Height = -1;
    int EncodedWidth = -1; // the size that is encoded
    int EncodedHeight = -1;
    // The last filter piece that makes the size one the codec takes, empty when
    // none is needed. FFmpeg: a filter for the end of the "-vf" chain ("crop=...");
    // MEncoder: a whole option (" -vf-add crop=W:H" or " -vf-add scale").
    QString Filter;

    bool Known() const { return Width > 0 && Height > 0 && EncodedWidth > 0 && EncodedHeight > 0; }
    bool Changed() const { return Known() && (Width != EncodedWidth || Height != EncodedHeight); }
};

// For the FFmpeg builder (crop, scale with or without forced aspect, transpose).
// SourceWidth or SourceHeight 0 or less: not known.
TFrameFit FitFFmpegFrame(const ConversionOptions &Options, int SourceWidth, int SourceHeight);
// For the MEncoder builder (crop, scale, rotate). MEncoder's scale filter itself
// rounds the size it makes up to even numbers.
TFrameFit FitMencoderFrame(const ConversionOptions &Options, int SourceWidth, int SourceHeight);

// The main log's line for an item whose size the codec does not take as it is:
// "clip.mpg: the picture size 720x405 is encoded as 720x404, because H264 needs an
// even width and height". Empty when nothing changes or the size is not known.
QString FrameFitNotice(const QString &FileName, const TFrameFit &Fit, int VideoCodec);
