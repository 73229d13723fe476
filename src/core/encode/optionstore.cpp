/*
 * Moves the codec options between an ini file and a ConversionOptions object. Loading sends list
 * indexes and the numeric fields through small read helpers that log an unusable value and put a
 * default or the nearest limit in its place, so a damaged entry does not stop the load. Bitrates
 * and custom option texts are taken as stored. Saving writes the same sections and keys back
 * without checking, so a replaced value reaches the file at the next save.
 */
#include "encode/optionstore.h"

#include "logs/logs.h"
#include "settings/inifile.h"

using namespace OptionLists;

namespace OptionStore {

// The silent counterpart of ReadCheckedIndex: valid values are 0 to count - 1, and def is returned
// as given, without being checked itself.
int IndexInRange(int value, int count, int def) {
    return value >= 0 && value < count ? value : def;
}

// Accepts ASCII digits alone, so a sign, a decimal point, an inner space or an empty text fails.
// Length and size are not limited here.
bool IsPlainNumber(const QString &text) {
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// A stored VFPS of 40 gives "Codec Options: VFPS = 40 is out of range (0 to 12); 0 is used." All
// five texts go into one arg() call, so a "%1" inside a stored value is not expanded again.
void LogValueReplaced(const QString &source, const QString &key, const QString &value,
                      const QString &why, const QString &def) {
    AddToLog(TLogs::MainLogId,
             QStringLiteral("%1: %2 = %3 %4; %5 is used.").arg(source, key, value, why, def));
}

// Both limits are inclusive. A missing key yields def, which passes without a log line as long as
// def lies within the limits.
int ReadCheckedIndex(const TIniFile &ini, const QString &source, const QString &section,
                     const QString &key, int def, int low, int high) {
    const int v = ini.ReadInteger(section, key, def);
    if (v >= low && v <= high)
        return v;
    LogValueReplaced(source, key, QString::number(v),
                     QStringLiteral("is out of range (%1 to %2)").arg(low).arg(high),
                     QString::number(def));
    return def;
}

namespace {

const QString kSource = QStringLiteral("Codec Options");

// Turns a list's item count into the inclusive upper limit, so the accepted range follows the list
// when items are added. A low of -1 also admits "no list item".
int ReadIndex(const TIniFile &ini, const QString &section, const QString &key, int def,
              qsizetype count, int low = 0) {
    return ReadCheckedIndex(ini, kSource, section, key, def, low, int(count) - 1);
}

// A number kept as text; anything but digits gives def, so that no stored
// text can carry extra tool options into a command line.
QString NumberText(const TIniFile &ini, const QString &section, const QString &key,
                   const QString &def) {
    // Trimmed before the test, so " 352 " is accepted and returned as "352".
    const QString v = ini.ReadString(section, key, def).trimmed();
    if (IsPlainNumber(v))
        return v;
    LogValueReplaced(kSource, key, v, QStringLiteral("is not a whole number"), def);
    return def;
}

// A number brought into low..high; a value outside is logged with the end used.
int ReadClamped(const TIniFile &ini, const QString &section, const QString &key, int def, int low,
                int high) {
    // Unlike ReadIndex, which falls back to def, this keeps the nearest limit: a FlacComp of 20
    // becomes 12 and one of -3 becomes 0.
    const int v = ini.ReadInteger(section, key, def);
    const int c = qBound(low, v, high);
    if (c != v)
        LogValueReplaced(kSource, key, QString::number(v),
                         QStringLiteral("is out of range (%1 to %2)").arg(low).arg(high),
                         QString::number(c));
    return c;
}

} // namespace

// Fills o field by field; the third argument of each read is the value used when the key is
// absent. Those defaults are indexes into the fixed-order lists of OptionLists, so reordering a
// list changes what they and the stored files mean.
void LoadCodecOptions(const TIniFile &ini, ConversionOptions &o) {
    const QString S = "Options";
    // Bitrates keep whatever was typed: the start-of-run rules refuse a
    // non-numeric one with a message.
    o.VideoBitrate = ini.ReadString(S, "VBitrateStr", "512");
    // The lower limit is -1 because SizeIndex holds -1 when the typed width and height match no
    // list item. The default 6 is "352x288", in line with the Width and Height defaults below.
    o.SizeIndex = ReadIndex(ini, S, "VSize", 6, VideoSizes.size(), -1);
    o.SetFpsIndex(ReadIndex(ini, S, "VFPS", 0, FrameRates.size()));
    o.AspectIndex = ReadIndex(ini, S, "VAR", 1, Aspects.size());
    o.Width = NumberText(ini, S, "Width", "352");
    o.Height = NumberText(ini, S, "Height", "288");
    o.ForceAspect = ini.ReadBool(S, "ForceASR", false);
    o.VideoCBR = ini.ReadBool(S, "CBRVideo", false);
    o.AudioBitrate = ini.ReadString(S, "ABitrateStr", "128");
    o.SetSampleRateIndex(ReadIndex(ini, S, "ASR", 5, SampleRates.size()));
    o.ChannelsIndex = ReadIndex(ini, S, "AChan", 1, Channels.size());

    o.FFmpegCustomVideoOn = ini.ReadBool(S, "FCustom", false);
    o.FFmpegCustomVideoText = ini.ReadString(S, "FCustom2", "");
    o.FFmpegCustomAudioOn = ini.ReadBool(S, "FCustomA", false);
    o.FFmpegCustomAudioText = ini.ReadString(S, "FCustomA2", "");
    o.MEncoderCustomVideoOn = ini.ReadBool(S, "MCustom", false);
    o.MEncoderCustomVideoText = ini.ReadString(S, "MCustom2", "");
    o.MEncoderCustomAudioOn = ini.ReadBool(S, "MCustomA", false);
    o.MEncoderCustomAudioText = ini.ReadString(S, "MCustomA2", "");
    // Has to stay behind the custom switches and texts above: it takes no arguments and can only
    // work from what o already holds.
    o.SyncCustomArgs();
    o.MEncoderExtraArgs = ini.ReadString(S, "Men", "");
    o.FFmpegExtraArgs = ini.ReadString(S, "FF", "");
    o.FlacLevel = QString::number(ReadClamped(ini, S, "FlacComp", 12, 0, 12));

    o.X264Advanced = ini.ReadBool("x264", "Enabled", false);
    o.X264ProfileIndex = ReadIndex(ini, "x264", "Profile", 0, X264Profiles.size());
    o.X264PresetIndex = ReadIndex(ini, "x264", "Preset", 0, X264Presets.size());
    o.SetX264LevelIndex(ReadIndex(ini, "x264", "Level", 0, X264Levels.size()));
    o.X264TuneIndex = ReadIndex(ini, "x264", "Tune", 0, X264Tunes.size());
    o.X264UseCRF = ini.ReadBool("x264", "crf", false);
    o.X264CRF = ini.ReadString("x264", "crf2", "23").trimmed();
    {
        // CRF 0..51, a decimal comma allowed (the builders turn it into a point).
        QString t = o.X264CRF;
        // The comma is replaced in the copy only: "22,5" is tested as 22.5 while o.X264CRF keeps
        // "22,5".
        t.replace(',', '.');
        bool ok = false;
        const double v = t.toDouble(&ok);
        if (!ok || v < 0 || v > 51 || t.contains('e', Qt::CaseInsensitive)) {
            LogValueReplaced(kSource, "crf2", o.X264CRF,
                             QStringLiteral("is not a number from 0 to 51"), "23");
            o.X264CRF = "23";
        }
    }

    o.X265Advanced = ini.ReadBool("x265", "Enabled", false);
    o.X265PresetIndex = ReadIndex(ini, "x265", "Preset", 0, X264Presets.size());

    o.ProResProfileIndex = ReadIndex(ini, "prores", "Profile", 0, ProResProfiles.size());
    o.ProResQuality = QString::number(ReadClamped(ini, "prores", "Quality", 13, 0, 32));

    o.NoMpegAudioId = ini.ReadBool("mpeg", "audioid2", true);
}

// The mirror of LoadCodecOptions: section and key names must match there exactly, or a setting
// silently returns to its default at the next load. Keep new writes between BeginUpdate and
// EndUpdate, and add no return that skips EndUpdate.
void SaveCodecOptions(TIniFile &ini, const ConversionOptions &o) {
    const QString S = "Options";
    ini.BeginUpdate();
    ini.WriteString(S, "VBitrateStr", o.VideoBitrate);
    ini.WriteInteger(S, "VSize", o.SizeIndex);
    ini.WriteInteger(S, "VFPS", o.FpsIndex);
    ini.WriteInteger(S, "VAR", o.AspectIndex);
    ini.WriteString(S, "Width", o.Width);
    ini.WriteString(S, "Height", o.Height);
    ini.WriteBool(S, "ForceASR", o.ForceAspect);
    ini.WriteBool(S, "CBRVideo", o.VideoCBR);
    ini.WriteString(S, "ABitrateStr", o.AudioBitrate);
    ini.WriteInteger(S, "ASR", o.SampleRateIndex);
    ini.WriteInteger(S, "AChan", o.ChannelsIndex);
    ini.WriteBool(S, "FCustom", o.FFmpegCustomVideoOn);
    ini.WriteString(S, "FCustom2", o.FFmpegCustomVideoText);
    ini.WriteBool(S, "FCustomA", o.FFmpegCustomAudioOn);
    ini.WriteString(S, "FCustomA2", o.FFmpegCustomAudioText);
    ini.WriteBool(S, "MCustom", o.MEncoderCustomVideoOn);
    ini.WriteString(S, "MCustom2", o.MEncoderCustomVideoText);
    ini.WriteBool(S, "MCustomA", o.MEncoderCustomAudioOn);
    ini.WriteString(S, "MCustomA2", o.MEncoderCustomAudioText);
    ini.WriteString(S, "Men", o.MEncoderExtraArgs);
    ini.WriteString(S, "FF", o.FFmpegExtraArgs);
    // The level is held as text but stored as an integer; toInt gives 0 for text that is not a
    // number. ProResQuality below is written the same way.
    ini.WriteInteger(S, "FlacComp", o.FlacLevel.toInt());

    ini.WriteBool("x264", "Enabled", o.X264Advanced);
    ini.WriteInteger("x264", "Profile", o.X264ProfileIndex);
    ini.WriteInteger("x264", "Preset", o.X264PresetIndex);
    ini.WriteInteger("x264", "Level", o.X264LevelIndex);
    ini.WriteInteger("x264", "Tune", o.X264TuneIndex);
    ini.WriteBool("x264", "crf", o.X264UseCRF);
    ini.WriteString("x264", "crf2", o.X264CRF);
    ini.WriteBool("x265", "Enabled", o.X265Advanced);
    ini.WriteInteger("x265", "Preset", o.X265PresetIndex);
    ini.WriteInteger("prores", "Profile", o.ProResProfileIndex);
    ini.WriteInteger("prores", "Quality", o.ProResQuality.toInt());
    ini.WriteBool("mpeg", "audioid2", o.NoMpegAudioId);
    ini.EndUpdate();
}

} // namespace OptionStore
