#pragma once

#include "encode/conversionoptions.h"

#include <QString>

// Which codecs the installed FFmpeg and MEncoder can write into which container.
// A combination they reject would only end in a missing output file after the
// run, so it is refused before any job starts with a message naming the reason.

// Empty when the tools can write the item; otherwise the message. Encoder is the
// encoder the item gets (0 MEncoder, 1 FFmpeg); HasVideo and HasAudio tell whether
// the item has a video stream and a chosen audio track. Direct Copy and None are
// never refused here: what a copied stream needs depends on the source.
// SourceAudioExt is the extension of the item's chosen track (".m4a" for AAC).
QString UnsupportedCombination(const ConversionOptions &Options, int Encoder, bool HasVideo,
                               bool HasAudio, const QString &SourceAudioExt = QString());

// The sample rate FFmpeg is given for Opus, which takes only 8000, 12000, 16000,
// 24000 and 48000 Hz: a rate it does not take becomes 48000.
QString OpusSampleRate(const QString &SampleRateText);
