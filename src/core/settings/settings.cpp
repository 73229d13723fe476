/*
 * Holds the program's option values in memory, fills them from an INI file and writes them back. A
 * load reads each stored key with a fixed default, corrects values out of range, collects notes
 * about some of these corrections, and signals only when the fields are filled; a save writes the
 * same keys as one batch. The fields are public and may be changed directly, so range checks sit
 * in the load and in a few methods. Fonts and settings can be loaded in either order, because both
 * loads check FontIndex. Stored indexes are positions in the item lists, which ties the order and
 * length of those lists to the limits used on loading.
 */
#include "settings/settings.h"

#include "settings/inifile.h"

#include <QRegularExpression>
#include <QThread>

#include <algorithm>

namespace {

int GProcessorCountOverride = 0;

// KOptions and Koptions reach the same section, because TIniFile ignores letter case in section
// names. The spelling only matters when the section is first created: a save begins with KOptions,
// so a new file gets "Options".
const QString KOptions = QStringLiteral("Options");
const QString Koptions = QStringLiteral("options");
// Settings of runs left alone (new keys live in their own section).
const QString KRun = QStringLiteral("run");

// A stored list position outside the list falls back to the default (and says so
// in notes).
int ReadIndex(const TIniFile &ini, const QString &section, const QString &key, int def, int low,
              int high, QStringList *notes) {
    // A missing or unreadable key yields def, which passes the range check as long as def itself
    // lies within low..high, so no note is made for it.
    const int v = ini.ReadInteger(section, key, def);
    if (v >= low && v <= high)
        return v;
    // Clamping would pick an unrelated list entry, so the default is used instead: LangID = 30
    // with the range 0 to 24 becomes 0, not 24.
    notes->append(QStringLiteral("Settings: %1 = %2 is out of range (%3 to %4); %5 is used.")
                      .arg(key)
                      .arg(v)
                      .arg(low)
                      .arg(high)
                      .arg(def));
    return def;
}

// A number outside its range is brought to the nearest end (and says so in notes).
int ReadClamped(const TIniFile &ini, const QString &section, const QString &key, int def, int low,
                int high, QStringList *notes) {
    const int v = ini.ReadInteger(section, key, def);
    // Suits quantities, where the nearest end is still close to what was stored: SubPos = 150
    // becomes 100 and -5 becomes 0. std::clamp requires low <= high.
    const int c = std::clamp(v, low, high);
    if (c != v)
        notes->append(QStringLiteral("Settings: %1 = %2 is out of range (%3 to %4); %5 is used.")
                          .arg(key)
                          .arg(v)
                          .arg(low)
                          .arg(high)
                          .arg(c));
    return c;
}

// Blank parts are dropped both before and after trimming: " eng ; ;en;" gives "eng" and "en". An
// empty text gives an empty list.
QStringList SplitLanguages(const QString &text) {
    QStringList out;
    for (const QString &part : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString t = part.trimmed();
        if (!t.isEmpty())
            out << t;
    }
    return out;
}

} // namespace

TSettings::TSettings(QObject *parent) : QObject(parent) {
    // The default depends on the machine, so it replaces the field's initial 0 here. A processor
    // count override must be set before construction to influence this value; later it takes
    // effect through Reset, ResetThreads or a load that falls back to the default.
    ProcessNumber = DefaultProcessNumber();
}

TSettings &TSettings::Instance() {
    // Built on the first call and shared by later ones; it holds defaults until LoadSettingsFile
    // is called on it.
    static TSettings settings;
    return settings;
}

int TSettings::ProcessorCount() {
    if (GProcessorCountOverride > 0)
        return GProcessorCountOverride;
    // The lower bound of 1 keeps the count usable even if the system reports less.
    return std::max(1, QThread::idealThreadCount());
}

void TSettings::SetProcessorCountOverride(int count) {
    GProcessorCountOverride = count;
}

int TSettings::DefaultProcessNumber() {
    // With 8 processors the index is 7, meaning 8 processes; with 32 it is cut from 31 to 15,
    // meaning 16 processes; with 1 it is 0.
    return std::clamp(ProcessorCount() - 1, 0, 15);
}

void TSettings::LoadFontList(const QStringList &folders) {
    Fonts = ListTrueTypeFonts(folders);
    // LoadSettingsFile cannot check the upper end while no fonts are listed, so a stored index
    // that is too large is caught here. An empty list also sets the index to 0, and a later save
    // would store that.
    if (FontIndex >= Fonts.size())
        FontIndex = 0;
    emit Changed();
}

QString TSettings::SubFontPath() const {
    // FontIndex can be set directly to a value outside the list, so it is checked again before use
    // and the first font stands in. SubFontName follows the same rule, which keeps name and file
    // from the same entry.
    if (FontIndex >= 0 && FontIndex < Fonts.size())
        return Fonts.at(FontIndex).FontFilePath;
    return Fonts.isEmpty() ? QString() : Fonts.first().FontFilePath;
}

QString TSettings::SubFontName() const {
    if (FontIndex >= 0 && FontIndex < Fonts.size())
        return Fonts.at(FontIndex).FontName;
    return Fonts.isEmpty() ? QString() : Fonts.first().FontName;
}

QStringList TSettings::DefaultAudioLanguages() const {
    return SplitLanguages(defaud);
}

QStringList TSettings::DefaultSubtitleLanguages() const {
    return SplitLanguages(defsub);
}

// LangID stores a position in this list, so inserting or reordering entries changes the meaning of
// saved files. The 25 entries match the limit 0 to 24 in LoadSettingsFile; a change in length must
// be made there too.
QStringList TSettings::LangIdItems() {
    return {QStringLiteral("Unicode (Unicode)"),
            QStringLiteral("UTF-8 (UTF-8)"),
            QStringLiteral("Western European Languages (ISO-8859-1)"),
            QStringLiteral("Western European Languages with Euro (ISO-8859-15)"),
            QStringLiteral("Slavic/Central European Languages (ISO-8859-2)"),
            QStringLiteral("Turkish, Esperanto, Galician, Maltese (ISO-8859-3)"),
            QStringLiteral("Old Baltic Charset (ISO-8859-4)"),
            QStringLiteral("Cyrillic (ISO-8859-5)"),
            QStringLiteral("Arabic (ISO-8850-6)"),
            QStringLiteral("Modern Greek (ISO-8859-7)"),
            QStringLiteral("Turkish (ISO-8859-9)"),
            QStringLiteral("Baltic (ISO-8859-13)"),
            QStringLiteral("Celtic (ISO-8859-14)"),
            QStringLiteral("Herbew (ISO-8859-8)"),
            QStringLiteral("Russian (KO18-R)'"),
            QStringLiteral("Ukrainian, Belarusian (KO18-U/RU)"),
            QStringLiteral("Simplified Chinese Charset (CP936)"),
            QStringLiteral("Traditional Chinese Charset (BIG5)"),
            QStringLiteral("Japanese Charset (SHIFT-JIS)"),
            QStringLiteral("Korean Charset (CP949)"),
            QStringLiteral("Thai Charset (CP874)"),
            QStringLiteral("Cyrillic Windows (CP1251)"),
            QStringLiteral("Slavic/Central European Languages Windows (CP1250)"),
            QStringLiteral("Arabic Windows (CP1256)"),
            QStringLiteral("None")};
}

// Positions are stored as Autoscale, with 0 to 3 accepted on loading; the default 3 is the
// diagonal entry.
QStringList TSettings::AutoScaleItems() {
    return {QStringLiteral("No Autoscale"), QStringLiteral("Proportinal to video height"),
            QStringLiteral("Proportinal to video width"),
            QStringLiteral("Proportinal to video diagonal")};
}

QStringList TSettings::NumberOfThreadsItems() {
    QStringList items;
    for (int i = 1; i <= 16; ++i)
        items << QString::number(i);
    return items;
}

// The length of this list is the upper limit in SetPostEncodeAction, and entry 0 must remain the
// harmless "Nothing" because invalid indexes fall back to it.
QStringList TSettings::PostEncodeItems() {
    return {QStringLiteral("Nothing"),
            QStringLiteral("Close"),
            QStringLiteral("Open Output Folder"),
            QStringLiteral("Shutdown PC"),
            QStringLiteral("Log Off"),
            QStringLiteral("Restart")};
}

QStringList TSettings::OverwriteItems() {
    return {QStringLiteral("Add index"), QStringLiteral("Skip")};
}

bool TSettings::IsValidScale(const QString &text) {
    // Digits are needed on both sides of a point: "15" and "4.5" pass, while "", ".5", "5.", "-1"
    // and "1,5" do not. The expression is static so that it is built once.
    static const QRegularExpression number(QStringLiteral("^[0-9]+(\\.[0-9]+)?$"));
    return number.match(text).hasMatch();
}

// A text of several lines as one settings value: "\\" for a backslash, "\n" for a
// line break.
QString TSettings::EscapeLines(const QString &text) {
    QString out;
    for (const QChar c : text) {
        // Backslashes are doubled so that a typed backslash followed by n does not come back as a
        // line break: C:\new is stored as C:\\new. Carriage returns are dropped, so Windows line
        // ends come back as plain line feeds.
        if (c == QLatin1Char('\\'))
            out += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\n");
        else if (c != QLatin1Char('\r'))
            out += c;
    }
    return out;
}

QString TSettings::UnescapeLines(const QString &value) {
    QString out;
    for (int i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c == QLatin1Char('\\') && i + 1 < value.size()) {
            // Taking the next character here and stepping past it decodes the text in one pass, so
            // a doubled backslash followed by n yields a backslash and an n, not a line break.
            // Other escaped characters stand for themselves, and a lone backslash at the end is
            // kept.
            const QChar next = value.at(++i);
            out += next == QLatin1Char('n') ? QChar(QLatin1Char('\n')) : next;
        } else {
            out += c;
        }
    }
    return out;
}

// Defaults come from the literals below, not from the current fields, so loading again resets a
// key that is absent from the file. Fields without a key, such as PostEncodeAction, keep their
// value.
void TSettings::LoadSettingsFile(const QString &infoDatPath) {
    FFileName = infoDatPath;
    const TIniFile ini(infoDatPath);
    FLoadNotes.clear();

    Update = ini.ReadBool(KOptions, QStringLiteral("Update"), true);
    defaud = ini.ReadString(Koptions, QStringLiteral("defaud"), QStringLiteral("english;eng;en"));
    defsub = ini.ReadString(Koptions, QStringLiteral("defsub"), QStringLiteral("english;eng;en"));

    LangID = ReadIndex(ini, KOptions, QStringLiteral("LangID"), 0, 0, 24, &FLoadNotes);
    FontIndex = ini.ReadInteger(KOptions, QStringLiteral("FontIndex"), 0);
    // The upper end can only be checked once fonts are listed; until then a large index is kept
    // for LoadFontList to judge.
    if (FontIndex < 0 || (!Fonts.isEmpty() && FontIndex >= Fonts.size()))
        FontIndex = 0;
    Autoscale = ReadIndex(ini, KOptions, QStringLiteral("Autoscale"), 3, 0, 3, &FLoadNotes);
    DefScale = ini.ReadString(KOptions, QStringLiteral("DefScale"), QStringLiteral("15")).trimmed();
    if (!IsValidScale(DefScale))
        DefScale = QStringLiteral("15");
    SubPos = ReadClamped(ini, KOptions, QStringLiteral("SubPos"), 100, 0, 100, &FLoadNotes);
    SubSSA = ini.ReadBool(KOptions, QStringLiteral("SubSSA"), true);

    // An index out of range gives the machine's default, not the nearest end: 20 on an 8-processor
    // computer becomes 7.
    ProcessNumber = ReadIndex(ini, KOptions, QStringLiteral("ProcessNumber"),
                              DefaultProcessNumber(), 0, 15, &FLoadNotes);
    UseThreads = ini.ReadBool(KOptions, QStringLiteral("UseThreads"), false);
    Unfinished = ini.ReadBool(KOptions, QStringLiteral("Unfinished"), true);
    x264 = ini.ReadBool(KOptions, QStringLiteral("x264"), true);
    // The key is "FolderStruct" but a true value means that no folder structure is created; "trim"
    // likewise stores NoTrim, so 1 turns trimming off.
    NoFolderStructure = ini.ReadBool(KOptions, QStringLiteral("FolderStruct"), false);
    copydate = ini.ReadBool(KOptions, QStringLiteral("copydate"), false);
    const bool oldTrim = NoTrim;
    NoTrim = ini.ReadBool(Koptions, QStringLiteral("trim"), false);
    playsound = ini.ReadBool(Koptions, QStringLiteral("playsound"), true);
    remotehosts = UnescapeLines(ini.ReadString(Koptions, QStringLiteral("remotehosts"), QString()));

    downloadformat = ini.ReadString(Koptions, QStringLiteral("downloadformat"),
                                    QStringLiteral("mp4, 1920x1080, DASH, video"));
    downloadcount =
        ReadClamped(ini, Koptions, QStringLiteral("downloadcount"), 1, 1, 8, &FLoadNotes);
    doubledownload = ini.ReadBool(Koptions, QStringLiteral("doubledownload"), true);
    noimg = ini.ReadBool(Koptions, QStringLiteral("noimg"), false);
    watchhost = ini.ReadString(Koptions, QStringLiteral("watchhost"),
                               QStringLiteral("https://www.youtube.com"));

    holdsleep = ini.ReadBool(KRun, QStringLiteral("holdsleep"), true);
    diskcheck = ini.ReadBool(KRun, QStringLiteral("diskcheck"), true);
    // A negative number is raised to 0, which switches the limit off.
    stallseconds =
        ReadClamped(ini, KRun, QStringLiteral("stallseconds"), 120, 0, 86400, &FLoadNotes);
    finishcommand = ini.ReadString(KRun, QStringLiteral("finishcommand"), QString());

    // Signals wait until the fields are filled, so listeners never see a half-loaded state. NoTrim
    // was set directly, hence the comparison with its old value to announce a real change.
    emit Changed();
    if (oldTrim != NoTrim)
        emit TrimChanged(NoTrim);
}

void TSettings::SaveSettingsFile(const QString &infoDatPath) const {
    // A path given here serves this save only; FFileName still names the last loaded file. With
    // neither path the call does nothing.
    const QString path = infoDatPath.isEmpty() ? FFileName : infoDatPath;
    if (path.isEmpty())
        return;
    TIniFile ini(path);
    // Without the batch each write below would replace the file on its own. Keys must match those
    // in LoadSettingsFile, or a value would return to its default at the next load.
    ini.BeginUpdate();
    ini.WriteInteger(KOptions, QStringLiteral("ProcessNumber"), ProcessNumber);
    ini.WriteInteger(KOptions, QStringLiteral("LangID"), LangID);
    ini.WriteInteger(KOptions, QStringLiteral("FontIndex"), FontIndex);
    ini.WriteInteger(KOptions, QStringLiteral("Autoscale"), Autoscale);
    ini.WriteString(KOptions, QStringLiteral("DefScale"), DefScale);
    ini.WriteInteger(KOptions, QStringLiteral("SubPos"), SubPos);
    ini.WriteBool(KOptions, QStringLiteral("SubSSA"), SubSSA);
    ini.WriteBool(KOptions, QStringLiteral("x264"), x264);
    ini.WriteBool(KOptions, QStringLiteral("Update"), Update);
    ini.WriteBool(KOptions, QStringLiteral("UseThreads"), UseThreads);
    ini.WriteBool(KOptions, QStringLiteral("Unfinished"), Unfinished);
    ini.WriteBool(KOptions, QStringLiteral("FolderStruct"), NoFolderStructure);
    ini.WriteBool(KOptions, QStringLiteral("copydate"), copydate);
    ini.WriteBool(Koptions, QStringLiteral("trim"), NoTrim);
    ini.WriteBool(Koptions, QStringLiteral("playsound"), playsound);
    ini.WriteString(Koptions, QStringLiteral("remotehosts"), EscapeLines(remotehosts));
    ini.WriteString(Koptions, QStringLiteral("downloadformat"), downloadformat);
    ini.WriteInteger(Koptions, QStringLiteral("downloadcount"), downloadcount);
    ini.WriteBool(Koptions, QStringLiteral("doubledownload"), doubledownload);
    ini.WriteBool(Koptions, QStringLiteral("noimg"), noimg);
    ini.WriteString(Koptions, QStringLiteral("watchhost"), watchhost);
    ini.WriteString(Koptions, QStringLiteral("defaud"), defaud);
    ini.WriteString(Koptions, QStringLiteral("defsub"), defsub);
    ini.WriteBool(KRun, QStringLiteral("holdsleep"), holdsleep);
    ini.WriteBool(KRun, QStringLiteral("diskcheck"), diskcheck);
    ini.WriteInteger(KRun, QStringLiteral("stallseconds"), stallseconds);
    ini.WriteString(KRun, QStringLiteral("finishcommand"), finishcommand);
    ini.EndUpdate();
}

void TSettings::Reset() {
    ProcessNumber = DefaultProcessNumber();
    UseThreads = false;
    Update = true;
    LangID = 0;
    FontIndex = 0;
    DefScale = QStringLiteral("15");
    SubPos = 100;
    emit Changed();
    // Goes through the setter so that PostEncodeActionChanged is sent, but only if the action was
    // not already 0.
    SetPostEncodeAction(0);
}

void TSettings::ResetThreads() {
    ProcessNumber = DefaultProcessNumber();
    emit Changed();
}

void TSettings::SetPostEncodeAction(int index) {
    if (index < 0 || index >= PostEncodeItems().size())
        index = 0;
    // Stopping on an equal value keeps a listener that passes the index back from causing an
    // endless exchange of signals. The field is set before the signal, so listeners can read it.
    if (index == PostEncodeAction)
        return;
    PostEncodeAction = index;
    emit PostEncodeActionChanged(index);
}

// The argument has the sense of NoTrim: true means trimming is not used.
void TSettings::SetTrim(bool on) {
    if (on == NoTrim)
        return;
    NoTrim = on;
    emit TrimChanged(on);
}

void TSettings::ClearTempFolder() {
    // The handler is optional; calling an empty std::function would throw.
    if (ClearTempFolderHandler)
        ClearTempFolderHandler();
}
