/*
 * Copies the user's settings into the conversion options and picks out the subtitle language and
 * font name as texts, leaving the settings unchanged.
 */
#include "encode/settingsvalues.h"

#include "settings/settings.h"

void CopySettingsValues(const TSettings &s, ConversionOptions &o) {
    // Kept within 1 to 16: a stored 0 gives 1, and 40 gives 16.
    o.ProcessCount = qBound(1, s.ProcessCount(), 16);
    o.SubCodePageIndex = s.LangID;
    o.SubFontPath = s.SubFontPath();
    o.SubAutoScale = s.Autoscale;
    o.SubScale = s.DefScale;
    o.SubPosition = s.SubPos;
    o.KeepSSAStyles = s.SubSSA;
    o.X264SingleProcess = s.x264;
    o.NoFolderStructure = s.NoFolderStructure;
    o.NoTrim = s.NoTrim;
}

TSummarySubtitleTexts SubtitleTextsOf(const TSettings &s) {
    TSummarySubtitleTexts t;
    t.Language = OptionLists::ItemText(TSettings::LangIdItems(), s.LangID);
    t.FontName = s.SubFontName();
    return t;
}
