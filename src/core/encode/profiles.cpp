/*
 * Keeps conversion presets as ini files and carries them into the options. PathOf turns a name
 * into a path, ReadProfile fills a TProfileValues from that file and ApplyValues copies it into a
 * ConversionOptions; WriteProfile goes the other way, from values to disk. List positions are
 * checked in ReadProfile, which logs a replacement, and again in ApplyValues, which can be given
 * values that came from no file.
 */
#include "encode/profiles.h"

#include "app/services.h"
#include "app/userinterface.h"
#include "encode/optionstore.h"
#include "logs/logs.h"
#include "settings/damagedfile.h"
#include "settings/inifile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace OptionLists;
using OptionStore::IndexInRange;
using OptionStore::IsPlainNumber;

namespace {

// Lets the callers append a name directly; an empty folder text becomes "/".
QString WithSlash(const QString &dir) {
    return dir.endsWith('/') ? dir : dir + '/';
}

QStringList PdoNames(const QString &folder) {
    QStringList names;
    const QFileInfoList files =
        QDir(folder).entryInfoList({"*.pdo"}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &f : files) {
        // completeBaseName drops only the last suffix: "a.b.pdo" is listed as "a.b", and PathOf
        // gets back to the file by adding ".pdo".
        if (f.suffix().compare("pdo", Qt::CaseInsensitive) == 0)
            names << f.completeBaseName();
    }
    return names;
}

const QString kMain = "Main";

} // namespace

TProfiles::TProfiles(const QString &installDir, const QString &appDataFolder)
    : FInstallDir(WithSlash(installDir)), FAppDataFolder(WithSlash(appDataFolder)) {}

QString TProfiles::ProfilesFolder() const {
    return FInstallDir + "Profiles/";
}

QString TProfiles::UserFolder() const {
    return FAppDataFolder;
}

bool TProfiles::LoadProfiles(QStringList &names) const {
    if (!QFileInfo(ProfilesFolder()).isDir())
        return false;
    // Only the installation's folder is required. A user folder that does not exist lists as empty
    // and adds no names.
    names = PdoNames(ProfilesFolder()) + PdoNames(UserFolder());
    return true;
}

QString TProfiles::PathOf(const QString &name) const {
    // The empty path is the refusal: ReadProfile, WriteProfile and DeleteProfile each return false
    // on it before touching a file.
    if (name.isEmpty() || name.contains('/') || name.contains('\\') || name == "." || name == "..")
        return QString();
    // The comparison is case-sensitive, and the prefix stays in the file name: "[User] a" is
    // "[User] a.pdo" in the user folder, while "[user] a" is looked for among the built-in
    // profiles.
    if (name.left(6) == "[User]")
        return UserFolder() + name + ".pdo";
    return ProfilesFolder() + name + ".pdo";
}

QString TProfiles::StripPal(QString text) {
    return text.remove("(PAL)", Qt::CaseInsensitive);
}

bool TProfiles::ReadProfile(const QString &path, TProfileValues &v) {
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return false;
    // Must come before TIniFile opens the path. Reading goes on whatever the outcome, and keys
    // that are then missing take their defaults.
    const QString damage = SetAsideDamagedIni(path, QStringLiteral("Profile file"));
    if (!damage.isEmpty())
        AddToLog(TLogs::MainLogId, damage);
    const TIniFile ini(path);
    // A list position outside its list starts with the key's default, and says so.
    const QString source =
        QStringLiteral("Profile \"") + QFileInfo(path).completeBaseName() + QLatin1Char('"');
    // ReadCheckedIndex takes inclusive bounds, hence count - 1: a list of 8 items allows 0 to 7.
    const auto index = [&](const char *key, int def, qsizetype count) {
        return OptionStore::ReadCheckedIndex(ini, source, kMain, QLatin1String(key), def, 0,
                                             int(count) - 1);
    };
    v.VCodec = index("VCodec", 2, VideoCodecs.size());
    v.VBitrate = ini.ReadString(kMain, "VBitrate", "1024");
    v.VideoSize = StripPal(ini.ReadString(kMain, "VideoSize", "512x384"));
    v.Width = StripPal(ini.ReadString(kMain, "Width", "512"));
    v.Height = StripPal(ini.ReadString(kMain, "Height", "320"));
    v.FPS = ini.ReadString(kMain, "FPS", "25");
    v.VAR = index("VAR", 1, Aspects.size());
    v.ACodec = index("ACodec", 1, AudioCodecs.size());
    v.ABitrate = ini.ReadString(kMain, "ABitrate", "128");
    v.ASR = index("ASR", 5, SampleRates.size());
    v.AChan = index("AChan", 1, Channels.size());
    v.Encoder = index("Encoder", 1, Encoders.size());
    v.Container = index("Container", 2, Containers.size());
    v.CustomAudio = ini.ReadString(kMain, "CustomAudio", "");
    v.CustomVideo = ini.ReadString(kMain, "CustomVideo", "");
    return true;
}

bool TProfiles::WriteProfile(const QString &path, const TProfileValues &v) {
    if (path.isEmpty())
        return false;
    TIniFile ini(path);
    ini.BeginUpdate();
    ini.WriteInteger(kMain, "VCodec", v.VCodec);
    ini.WriteString(kMain, "VBitrate", v.VBitrate);
    ini.WriteString(kMain, "VideoSize", v.VideoSize);
    ini.WriteString(kMain, "Width", v.Width);
    ini.WriteString(kMain, "Height", v.Height);
    ini.WriteString(kMain, "FPS", v.FPS);
    ini.WriteInteger(kMain, "VAR", v.VAR);
    ini.WriteInteger(kMain, "ACodec", v.ACodec);
    ini.WriteString(kMain, "ABitrate", v.ABitrate);
    ini.WriteInteger(kMain, "ASR", v.ASR);
    ini.WriteInteger(kMain, "AChan", v.AChan);
    ini.WriteInteger(kMain, "Encoder", v.Encoder);
    ini.WriteInteger(kMain, "Container", v.Container);
    ini.WriteString(kMain, "CustomAudio", v.CustomAudio);
    ini.WriteString(kMain, "CustomVideo", v.CustomVideo);
    // New keys belong before this call: LastWriteFailed is asked once, after the group of writes
    // is closed, and decides the return value.
    ini.EndUpdate();
    return !ini.LastWriteFailed();
}

void TProfiles::ApplyValues(const TProfileValues &v, ConversionOptions &o) {
    o.VideoCodec = IndexInRange(v.VCodec, VideoCodecs.size(), vcXvid);
    o.VideoBitrate = v.VBitrate;
    // The size list first, then the edits, which leave the list alone.
    o.SizeIndex = VideoSizes.indexOf(StripPal(v.VideoSize));
    // Trimming after StripPal matters: "576 (PAL)" becomes "576 " and then "576", which passes the
    // digits-only test. An empty text, "-1" or "51.2" gives the fixed default instead.
    const QString w = StripPal(v.Width).trimmed();
    const QString h = StripPal(v.Height).trimmed();
    o.Width = IsPlainNumber(w) ? w : QStringLiteral("512");
    o.Height = IsPlainNumber(h) ? h : QStringLiteral("320");
    // The match is on the exact text, so a rate written differently from its list item goes to the
    // branch for typed rates.
    const int fps = FrameRates.indexOf(v.FPS);
    if (fps >= 0) {
        o.SetFpsIndex(fps);
    } else {
        // A typed rate that is no list item is kept when it is a plain number,
        // so that the builders still have a text to write.
        bool ok = false;
        const double rate = v.FPS.trimmed().toDouble(&ok);
        if (ok && rate > 0 && !v.FPS.contains('e', Qt::CaseInsensitive)) {
            o.FpsIndex = -1;
            o.FpsText = v.FPS.trimmed();
        } else {
            o.SetFpsIndex(0);
        }
    }
    o.AspectIndex = IndexInRange(v.VAR, Aspects.size(), 1);
    o.AudioCodec = IndexInRange(v.ACodec, AudioCodecs.size(), acMp3);
    o.AudioBitrate = v.ABitrate;
    o.SetSampleRateIndex(IndexInRange(v.ASR, SampleRates.size(), 5));
    o.ChannelsIndex = IndexInRange(v.AChan, Channels.size(), 1);
    o.Encoder = IndexInRange(v.Encoder, Encoders.size(), enFFmpeg);
    o.Container = IndexInRange(v.Container, Containers.size(), ctMP4);
    // An encoder position outside the list has become enFFmpeg above and takes this branch too, so
    // the texts follow the encoder chosen. The other encoder's texts keep what they held.
    if (v.Encoder != enMEncoder) {
        o.FFmpegCustomAudioText = v.CustomAudio;
        o.FFmpegCustomVideoText = v.CustomVideo;
    } else {
        o.MEncoderCustomAudioText = v.CustomAudio;
        o.MEncoderCustomVideoText = v.CustomVideo;
    }
    // Stays last, after the encoder and the custom texts have been set.
    o.SyncCustomArgs();
}

bool TProfiles::ApplyProfile(const QString &name, ConversionOptions &o) const {
    TProfileValues v;
    // The values go into a local first, so o is untouched when reading fails. A name that PathOf
    // refuses ends in the same message as a missing file.
    if (!ReadProfile(PathOf(name), v)) {
        Services::ui().showMessage("Error", "Cannot find profile file!", TMsgKind::Error);
        return false;
    }
    ApplyValues(v, o);
    return true;
}

bool TProfiles::DeleteProfile(const QString &name) const {
    const QString path = PathOf(name);
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return false;
    return QFile::remove(path);
}

bool TProfiles::IsValidProfileName(const QString &name) {
    if (name.isEmpty() || name == "." || name == "..")
        return false;
    for (const QChar c : name) {
        // Codes below 32 are control characters such as tab and newline; a space is 32 and passes.
        if (QStringLiteral("\"*/:<>?\\|").contains(c) || c.unicode() < 32)
            return false;
    }
    return true;
}

// star is the mask position of the last "*" and mark the place in name up to which it has taken
// text. On a mismatch the mask returns to just after the star, which takes one more character.
// With "*b" and "abb", the star first takes "a" and "b" matches, but a "b" is left over; the star
// then takes "ab" and the last "b" completes the match.
bool TProfiles::WildcardMatch(const QString &mask, const QString &name) {
    // Iterative matching with backtracking to the last "*".
    qsizetype m = 0, n = 0, star = -1, mark = 0;
    while (n < name.size()) {
        if (m < mask.size() &&
            (mask.at(m) == '?' ||
             (mask.at(m) != '*' && QString::compare(QString(mask.at(m)), QString(name.at(n)),
                                                    Qt::CaseInsensitive) == 0))) {
            ++m;
            ++n;
        } else if (m < mask.size() && mask.at(m) == '*') {
            star = m++;
            mark = n;
        } else if (star >= 0) {
            m = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    // Stars left at the end match nothing and may be skipped; any other mask character left means
    // that name was too short.
    while (m < mask.size() && mask.at(m) == '*')
        ++m;
    return m == mask.size();
}

int TProfiles::FindProfile(const QStringList &names, const QString &searchText) {
    if (searchText.trimmed().isEmpty())
        return -1;
    QString mask = "*" + searchText + "*";
    // "ab cd" becomes "*ab*cd*", so the words must occur in the order typed, with any text between
    // them. A "*" or "?" typed by the user works as a wildcard too.
    mask.replace(' ', '*');
    for (int i = 0; i < names.size(); ++i) {
        if (WildcardMatch(mask, names.at(i)))
            return i;
    }
    return -1;
}
