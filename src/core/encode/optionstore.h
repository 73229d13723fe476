#pragma once

#include "encode/conversionoptions.h"

class TIniFile;

// The Codec Options window's keys of info.dat. Read when the window is
// created at start-up, written each time it closes and when the main window
// is asked to close.
namespace OptionStore {

void LoadCodecOptions(const TIniFile &ini, ConversionOptions &o);
void SaveCodecOptions(TIniFile &ini, const ConversionOptions &o);

// Clamps an index read from a file into a list of count items; anything
// outside gives def.
int IndexInRange(int value, int count, int def);

// True for a non-empty text of digits only.
bool IsPlainNumber(const QString &text);

} // namespace OptionStore
