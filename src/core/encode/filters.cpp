/*
 * Turns the filter choices held in ConversionOptions into command-line text and numbers, and moves
 * those choices between the options and the settings file. Loading checks the numbers and list
 * indexes, so the builders can later join them into option text without looking at them again.
 * Saving writes the values as they stand, and the next load checks them anew.
 */
#include "encode/filters.h"

#include "encode/optionstore.h"
#include "settings/inifile.h"

namespace Filters {

QString CreateDeintCMD(const ConversionOptions &o, bool preview) {
    if (preview || o.Encoder == OptionLists::enMEncoder)
        return OptionLists::ItemText(OptionLists::DeinterlaceFilters, o.DeinterlaceMethod);
    return QStringLiteral("yadif");
}

// Index 0 means no rotation and the tools count from 0, so index 1 gives 0 and index 4 gives 3.
int RotateNumber(int rotateIndex) {
    return rotateIndex > 0 ? rotateIndex - 1 : -1;
}

QString VolumeFactorText(int volumePercent) {
    return QString::number(volumePercent / 100.0, 'g', 15);
}

namespace {

// Stored numbers are checked, so that no text can carry extra tool options
// into a command line; anything else gives the default.
QString Pixels(const TIniFile &ini, const QString &key) {
    // Surrounding blanks go first, so " 16 " passes as "16", while a text such as "16:8" falls
    // back to "0".
    const QString v = ini.ReadString("Effect", key, "0").trimmed();
    return OptionStore::IsPlainNumber(v) ? v : QStringLiteral("0");
}

} // namespace

void LoadFilterSettings(const TIniFile &ini, ConversionOptions &o) {
    o.DeinterlaceEnabled = ini.ReadBool("Effect", "Deint", false);
    o.DeinterlaceMethod = ini.ReadInteger("Effects", "Deint2", 0);
    // An index beyond the list, left by a damaged or foreign settings file, falls back to the
    // first entry.
    if (o.DeinterlaceMethod < 0 || o.DeinterlaceMethod >= OptionLists::DeinterlaceMethods.size())
        o.DeinterlaceMethod = 0;
    o.CropEnabled = ini.ReadBool("Effect", "Crop", false);
    o.CropWidth = Pixels(ini, "CropW");
    o.CropHeight = Pixels(ini, "CropH");
    o.CropX = Pixels(ini, "CropX");
    o.CropY = Pixels(ini, "CropY");
    o.RotateIndex = ini.ReadInteger("effect", "rotate", 0);
    if (o.RotateIndex < 0 || o.RotateIndex >= OptionLists::Rotations.size())
        o.RotateIndex = 0;
    o.VolumeEnabled = ini.ReadBool("Effects", "Vol", false);
    bool ok = false;
    // The text is parsed and written out anew, so only a whole number survives: "-300" becomes
    // "-200", "75" becomes "60" and "3.5" becomes "0".
    const int db = ini.ReadString("Effects", "VolM", "0").trimmed().toInt(&ok);
    o.VolumeDb = ok ? QString::number(qBound(-200, db, 60)) : QStringLiteral("0");
    // VolF is written as a string; a text that is no integer gives the default.
    o.VolumePercent = qBound(
        0, TIniFile::ParseInteger(ini.ReadString("Effects", "VolF", "100").trimmed(), 100), 100);
}

// Each key goes to the section spelling LoadFilterSettings reads it from, so the two functions
// have to change together.
void SaveFilterSettings(TIniFile &ini, const ConversionOptions &o) {
    ini.BeginUpdate();
    ini.WriteBool("Effect", "Deint", o.DeinterlaceEnabled);
    ini.WriteInteger("Effects", "Deint2", o.DeinterlaceMethod);
    ini.WriteBool("Effect", "Crop", o.CropEnabled);
    ini.WriteString("Effect", "CropW", o.CropWidth);
    ini.WriteString("Effect", "CropH", o.CropHeight);
    ini.WriteString("Effect", "CropX", o.CropX);
    ini.WriteString("Effect", "CropY", o.CropY);
    ini.WriteInteger("effect", "rotate", o.RotateIndex);
    ini.WriteBool("Effects", "Vol", o.VolumeEnabled);
    ini.WriteString("Effects", "VolM", o.VolumeDb);
    ini.WriteString("Effects", "VolF", QString::number(o.VolumePercent));
    ini.EndUpdate();
}

} // namespace Filters
