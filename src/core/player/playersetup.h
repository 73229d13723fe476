#pragma once

#include "playeroptions.h"

#include <QString>

struct ConversionOptions;

// Fills the player's options from a media item and the conversion choices, the way
// the Preview window and the small player do. `volume` is the window's own volume;
// `audioStream` the MPlayer audio id to play (the item's chosen track).
TPlayerOptions MakePlayerOptions(const TFileInfoItem &item, int index,
                                 const ConversionOptions &options, int volume,
                                 const QString &audioStream);

// The value under a click at x pixels on a bar of the given width whose maximum is
// `maximum`, rounded to the nearest whole number (0 for a bar without width).
int BarClickValue(int x, int maximum, int width);

// A delay moved by one 0.1 s step, kept on the tenths (repeated steps do not drift).
double StepDelay(double delay, int steps);

// "subtitle/audio" delay text, shortest decimals ("0/0", "0.1/-0.3").
QString DelaysText(double subtitleDelay, double audioDelay);

// True when MediaInfo finds no video stream in the file; false when the file is
// missing or MediaInfo cannot open it.
bool IsAudioOnly(const QString &path);
