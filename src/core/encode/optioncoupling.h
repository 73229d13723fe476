#pragma once

#include "encode/conversionoptions.h"

#include <QString>

// The rules that keep the conversion choices consistent while the user edits
// them: what a codec choice changes, which controls a choice leaves reachable,
// and how the size list and the size edits follow each other.
namespace OptionCoupling {

// Video codec chosen: Container and Encoder follow the codec ("Direct Copy"
// and "None" leave both as they are).
void VideoCodecChosen(ConversionOptions &o, int videoCodec);

// Which Codec Options video controls the user can reach for a video codec.
struct TVideoControls {
    bool Bitrate = true; // VideobitrateList
    bool Others = true;  // size, fps, aspect lists, size edits, Force, CBR
};
TVideoControls VideoControlsFor(int videoCodec);

// Bitrate, sample rate and channel lists: off for "Direct Copy" and "None".
bool AudioControlsEnabledFor(int audioCodec);

// Size list item: writes the item's width and height (indexes 1..23) and
// returns true; index 0 and indexes outside the list leave them.
bool SizeOfItem(int sizeIndex, QString &width, QString &height);

// The size-list index whose text equals width "x" height (letter case ignored),
// or -1. Never 0 ("Original").
int SizeIndexOf(const QString &width, const QString &height);

// The size list changed to sizeIndex: the edits take the item's numbers.
void SizeIndexChosen(ConversionOptions &o, int sizeIndex);

// A size edit changed: SizeIndex follows the typed numbers.
void SizeTyped(ConversionOptions &o, const QString &width, const QString &height);

// Index of text in list, compared exactly; -1 when absent.
int IndexOfText(const QStringList &list, const QString &text);

} // namespace OptionCoupling
