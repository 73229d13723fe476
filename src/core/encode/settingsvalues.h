#pragma once

#include "encode/conversionoptions.h"
#include "encode/summary.h"

class TSettings;

// The Settings window's values that the builders and the run read, copied
// into the options record (whenever the settings change and before a run).
void CopySettingsValues(const TSettings &s, ConversionOptions &o);

// The subtitle language item and font name the option summaries show.
TSummarySubtitleTexts SubtitleTextsOf(const TSettings &s);
