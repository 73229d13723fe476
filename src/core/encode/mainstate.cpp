/*
 * Loads and saves what the main window remembers between runs: codecs, container, folders and a
 * few choices of its own. List indexes go through one range-checked reader, and the other keys are
 * read directly with a default, so an empty settings file still gives a complete state. Values are
 * spread over the conversion options and the window's own struct, and both functions use the same
 * keys for those they share.
 */
#include "encode/mainstate.h"

#include "encode/optionstore.h"
#include "settings/inifile.h"

using namespace OptionLists;
using OptionStore::ReadCheckedIndex;

namespace {
// The upper limit is the last valid index, so a list of 9 entries allows 0 to 8.
int ReadIndex(const TIniFile &ini, const QString &key, int def, qsizetype count) {
    return ReadCheckedIndex(ini, QStringLiteral("Main window"), QStringLiteral("Options"), key, def,
                            0, int(count) - 1);
}
} // namespace

namespace MainState {

void LoadMainWindowState(const TIniFile &ini, ConversionOptions &o, TMainWindowChoices &c,
                         const QString &documentsFolder, const QString &userDocuments) {
    const QString S = "Options";
    o.VideoCodec = ReadIndex(ini, "VEncoder", vcXvid, VideoCodecs.size());
    o.Container = ReadIndex(ini, "Container", ctAVI, Containers.size());
    o.AudioCodec = ReadIndex(ini, "AEncoder", acMp3, AudioCodecs.size());
    o.BurnSubtitles = ini.ReadBool(S, "Sub", false);
    o.ExportScript = ini.ReadBool(S, "Script", false);
    o.TwoPass = ini.ReadBool(S, "TwoPass", false);
    o.OutputFolder = ini.ReadString(S, "Out", documentsFolder);
    c.LastDir = ini.ReadString(S, "LastDir", userDocuments);
    o.Encoder = ReadIndex(ini, "Encoder", enMEncoder, Encoders.size());
    c.ProfileIndex = ini.ReadInteger(S, "Profile", 866);
    o.UseSourceFolder = ini.ReadBool(S, "Source", false);
    // A stored true means that trimming is off, in spite of the key's name.
    c.NoTrim = ini.ReadBool("options", "trim", false);
    c.ConvertDownloaded = ini.ReadBool("options", "convertdownloaded", true);
    c.DvdPostEncode = ini.ReadInteger("dvd", "postencode", 0);
    c.CheckUpdates = ini.ReadBool(S, "Update", true);
}

// NoTrim and CheckUpdates are loaded but not written back: the copy held here may be older than
// the stored value, and writing it would undo a change made in the Settings window.
void SaveMainWindowState(TIniFile &ini, const ConversionOptions &o, const TMainWindowChoices &c) {
    const QString S = "Options";
    ini.BeginUpdate();
    ini.WriteInteger(S, "VEncoder", o.VideoCodec);
    ini.WriteInteger(S, "AEncoder", o.AudioCodec);
    ini.WriteInteger(S, "Container", o.Container);
    ini.WriteBool(S, "Sub", o.BurnSubtitles);
    ini.WriteBool(S, "Script", o.ExportScript);
    ini.WriteBool(S, "TwoPass", o.TwoPass);
    ini.WriteString(S, "Out", o.OutputFolder);
    ini.WriteString(S, "LastDir", c.LastDir);
    ini.WriteInteger(S, "Encoder", o.Encoder);
    ini.WriteInteger(S, "Profile", c.ProfileIndex);
    ini.WriteBool(S, "Source", o.UseSourceFolder);
    ini.WriteBool("options", "convertdownloaded", c.ConvertDownloaded);
    ini.WriteInteger("dvd", "postencode", c.DvdPostEncode);
    ini.EndUpdate();
}

} // namespace MainState
