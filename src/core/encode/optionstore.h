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

// Reads a list position stored under section/key. A value outside low..high
// gives def, and the main log says so ("<source>: <key> = <value> is out of
// range (<low> to <high>); <def> is used.").
int ReadCheckedIndex(const TIniFile &ini, const QString &source, const QString &section,
                     const QString &key, int def, int low, int high);
// Logs that a stored value could not be used and def stands in for it.
void LogValueReplaced(const QString &source, const QString &key, const QString &value,
                      const QString &why, const QString &def);

// True for a non-empty text of digits only.
bool IsPlainNumber(const QString &text);

} // namespace OptionStore
