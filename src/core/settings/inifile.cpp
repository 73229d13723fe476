/*
 * Keeps an INI file as a list of sections and entries in memory and reloads it when the file on
 * disk has changed. Reads call Refresh, which compares the file's stamp with the one from the last
 * load, and then look names up without regard to case. A write loads the file afresh, applies the
 * one change and saves the whole text. Between BeginUpdate and EndUpdate, writes collect in
 * FPending instead and reach the disk in one save. Lines that are not settings are kept as raw
 * text, so comments survive a rewrite.
 */
#include "settings/inifile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringConverter>
#include <climits>
#include <sys/stat.h>

namespace {

bool SameName(const QString &a, const QString &b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A name or value must stay on its line: a line break inside would start new
// keys or sections in the file.
QString OneLine(const QString &text) {
    QString s = text;
    for (QChar &c : s)
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar(0))
            c = QLatin1Char(' ');
    return s;
}

} // namespace

TIniFile::TIniFile(const QString &path) : FPath(path) {
    Refresh();
}

TIniFile TIniFile::FromText(const QString &text) {
    TIniFile ini{QString()};
    // From here on Refresh, Load and Save leave the disk alone, so the parsed text stays the only
    // source.
    ini.FInMemory = true;
    ini.FPreamble.clear();
    ini.FSections.clear();
    ini.Parse(text);
    ini.FLoaded = true;
    return ini;
}

// Takes a decimal or 0x number with an optional sign; anything else, or a value outside int, gives
// def with *ok false. The whole text must be a number: "12px" gives def, not 12.
int TIniFile::ParseInteger(const QString &text, int def, bool *ok) {
    if (ok)
        *ok = false;
    QString s = text.trimmed();
    if (s.isEmpty())
        return def;
    bool negative = false;
    if (s.startsWith(QLatin1Char('-')) || s.startsWith(QLatin1Char('+'))) {
        negative = s.startsWith(QLatin1Char('-'));
        s.remove(0, 1);
    }
    int base = 10;
    if (s.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        s.remove(0, 2);
    }
    if (s.isEmpty())
        return def;
    // The digits are checked here so that a second sign or prefix, as in "--5" or "0x0x5", is
    // refused and not left for toULongLong to interpret.
    for (QChar c : s) {
        const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
        const bool hex = (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f'));
        if (!(digit || (base == 16 && hex)))
            return def;
    }
    bool good = false;
    const qulonglong magnitude = s.toULongLong(&good, base);
    if (!good)
        return def;
    qint64 value = 0;
    if (base == 16) {
        // Hexadecimal text names the 32-bit pattern: 0xFFFFFFFF is -1.
        if (magnitude > 0xFFFFFFFFull)
            return def;
        // "0x80000000" becomes -2147483648. With a minus sign in front it turns into 2147483648,
        // which the INT_MAX check below refuses.
        value = static_cast<qint32>(static_cast<quint32>(magnitude));
        if (negative)
            value = -value;
        if (value > INT_MAX)
            return def;
    } else {
        // One more than INT_MAX passes here because "-2147483648" is valid; without the sign, the
        // range check below refuses it.
        if (magnitude > 0x80000000ull)
            return def;
        value = negative ? -static_cast<qint64>(magnitude) : static_cast<qint64>(magnitude);
        if (value > INT_MAX || value < INT_MIN)
            return def;
    }
    if (ok)
        *ok = true;
    return static_cast<int>(value);
}

QString TIniFile::StripQuotes(const QString &text) {
    // Just one outer pair goes: ""a"" keeps its inner quotes, and a lone quote character is left
    // as it is.
    if (text.size() >= 2 && text.startsWith(QLatin1Char('"')) && text.endsWith(QLatin1Char('"')))
        return text.mid(1, text.size() - 2);
    return text;
}

TIniFile::TStamp TIniFile::CurrentStamp() const {
    TStamp stamp;
    struct stat st;
    const QByteArray native = QFile::encodeName(FPath);
    if (::stat(native.constData(), &st) != 0)
        return stamp;
    stamp.Exists = true;
    // QSaveFile puts a new file in place of the old one, so the inode can reveal a rewrite that
    // left size and time the same.
    stamp.Inode = static_cast<qint64>(st.st_ino);
    stamp.Size = static_cast<qint64>(st.st_size);
    stamp.MTimeNs = static_cast<qint64>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    return stamp;
}

void TIniFile::Refresh() const {
    if (FInMemory)
        return;
    // Inside a batch the in-memory copy is the truth until EndUpdate.
    if (FUpdateLevel > 0 && FLoaded)
        return;
    const TStamp now = CurrentStamp();
    // Equal stamps mean that nothing changed, which spares a read and parse on each lookup. This
    // also holds for a file that is still missing.
    if (FLoaded && now == FStamp)
        return;
    Load();
}

void TIniFile::Load() const {
    if (FInMemory)
        return;
    FPreamble.clear();
    FSections.clear();
    // Taken before the reading: if the file changes meanwhile, the stored stamp is the older one
    // and the next Refresh loads again.
    FStamp = CurrentStamp();
    FLoaded = true;
    if (!FStamp.Exists)
        return;
    QFile file(FPath);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray data = file.readAll();
    file.close();
    auto decoder = QStringDecoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder(data);
    if (decoder.hasError()) {
        // Not UTF-8: take the bytes as Latin-1 so nothing is lost on a rewrite.
        text = QString::fromLatin1(data);
    }
    Parse(text);
}

void TIniFile::Parse(const QString &text) const {
    QString body = text;
    // With the byte order mark left in, a section header on the first line would not begin with
    // "[" and would be missed.
    if (body.startsWith(QChar(0xFEFF)))
        body.remove(0, 1);
    const QStringList lines = body.split(QLatin1Char('\n'));
    TSection *current = nullptr;
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QString trimmed = line.trimmed();
        // Blank lines are dropped here; Serialize puts its own between sections.
        if (trimmed.isEmpty())
            continue;
        if (trimmed.startsWith(QLatin1Char('['))) {
            const qsizetype close = trimmed.indexOf(QLatin1Char(']'));
            if (close > 0) {
                // A section that appears twice is one section: its later lines
                // join the first one (and are saved there).
                const QString name = trimmed.mid(1, close - 1).trimmed();
                current = nullptr;
                for (TSection &s : FSections)
                    if (SameName(s.Name, name))
                        current = &s;
                if (!current) {
                    FSections.push_back({name, {}});
                    current = &FSections.back();
                }
                continue;
            }
        }
        TEntry entry;
        const qsizetype eq = trimmed.indexOf(QLatin1Char('='));
        const bool comment = trimmed.startsWith(QLatin1Char(';'));
        // A line with nothing before "=", without "=", or starting with ";" gets no Key. Lookups
        // pass over it, and Serialize writes it back from Raw.
        if (eq > 0 && !comment) {
            entry.Key = trimmed.left(eq).trimmed();
            // The split is at the first "=", so "a=b=c" gives the value "b=c". Quotes stay in
            // Value and come off when it is read.
            entry.Value = trimmed.mid(eq + 1).trimmed();
        }
        entry.Raw = line;
        // Lines ahead of the first section go to the preamble, where no lookup finds them but a
        // save keeps them.
        if (current)
            current->Entries.push_back(entry);
        else
            FPreamble.push_back(line);
    }
}

const TIniFile::TSection *TIniFile::FindSection(const QString &section) const {
    for (const TSection &s : FSections)
        if (SameName(s.Name, section))
            return &s;
    return nullptr;
}

// When a key appears twice, the first one counts, and Apply changes that same one. The pointer is
// valid only until the next load or change of the sections, so readers call Refresh before this
// and not after.
const TIniFile::TEntry *TIniFile::FindEntry(const QString &section, const QString &key) const {
    const TSection *s = FindSection(section);
    if (!s)
        return nullptr;
    for (const TEntry &e : s->Entries)
        if (!e.Key.isEmpty() && SameName(e.Key, key))
            return &e;
    return nullptr;
}

QString TIniFile::ReadString(const QString &section, const QString &key, const QString &def) const {
    Refresh();
    const TEntry *e = FindEntry(section, key);
    return e ? StripQuotes(e->Value) : def;
}

int TIniFile::ReadInteger(const QString &section, const QString &key, int def) const {
    Refresh();
    const TEntry *e = FindEntry(section, key);
    return e ? ParseInteger(StripQuotes(e->Value), def) : def;
}

// Goes through the integer reader: any number but 0 is true, while a word such as "yes" is no
// number and gives def.
bool TIniFile::ReadBool(const QString &section, const QString &key, bool def) const {
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

bool TIniFile::SectionExists(const QString &section) const {
    Refresh();
    return FindSection(section) != nullptr;
}

bool TIniFile::ValueExists(const QString &section, const QString &key) const {
    Refresh();
    return FindEntry(section, key) != nullptr;
}

QStringList TIniFile::ReadSection(const QString &section) const {
    Refresh();
    QStringList keys;
    if (const TSection *s = FindSection(section))
        for (const TEntry &e : s->Entries)
            if (!e.Key.isEmpty())
                keys << e.Key;
    return keys;
}

QStringList TIniFile::ReadSections() const {
    Refresh();
    QStringList names;
    for (const TSection &s : FSections)
        names << s.Name;
    return names;
}

void TIniFile::Apply(const QString &section, const QString &key, const QString &value) const {
    TSection *target = nullptr;
    for (TSection &s : FSections)
        if (SameName(s.Name, section)) {
            target = &s;
            break;
        }
    if (!target) {
        FSections.push_back({section, {}});
        target = &FSections.back();
    }
    for (TEntry &e : target->Entries)
        if (!e.Key.isEmpty() && SameName(e.Key, key)) {
            e.Value = value;
            // An empty Raw makes Serialize write the entry from Key and Value. The key keeps its
            // place and the file's spelling: "Width = 5" set to 7 through "width" becomes
            // "Width=7".
            e.Raw.clear();
            return;
        }
    target->Entries.push_back({key, value, {}});
}

void TIniFile::WriteString(const QString &section, const QString &key, const QString &value) {
    const QString s = OneLine(section).trimmed();
    const QString k = OneLine(key).trimmed();
    if (s.isEmpty() || k.isEmpty())
        return;
    // A name the reader would not find again is not written: a section name ends
    // at its first "]", a key at its first "=", and a line that begins with "[" or
    // ";" holds no key.
    if (s.contains(QLatin1Char(']')) || k.contains(QLatin1Char('=')) ||
        k.startsWith(QLatin1Char('[')) || k.startsWith(QLatin1Char(';')))
        return;
    // Blanks around a value do not survive a reading of the file, so the copy in
    // memory does not keep them either.
    const QString v = OneLine(value).trimmed();
    if (FUpdateLevel > 0) {
        // Applied at once so that reads inside the batch see the value, and queued because
        // EndUpdate loads the file again.
        Apply(s, k, v);
        FPending.push_back({s, k, v});
        return;
    }
    // Start from what is on disk now so that writes of other instances survive.
    Load();
    Apply(s, k, v);
    Save();
}

void TIniFile::WriteInteger(const QString &section, const QString &key, int value) {
    WriteString(section, key, QString::number(value));
}

void TIniFile::WriteBool(const QString &section, const QString &key, bool value) {
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TIniFile::BeginUpdate() {
    // Batches nest: only the outermost call loads the file and empties the queue.
    if (FUpdateLevel++ == 0) {
        Load();
        FPending.clear();
    }
}

void TIniFile::EndUpdate() {
    if (FUpdateLevel == 0)
        return;
    if (--FUpdateLevel > 0)
        return;
    // A batch without writes leaves the file untouched.
    if (FPending.empty())
        return;
    // The file is read again and the queued writes are replayed in order, so keys that other
    // instances saved during the batch survive. For a key written twice, the last value stands.
    Load();
    for (const TPending &p : FPending)
        Apply(p.Section, p.Key, p.Value);
    FPending.clear();
    Save();
}

// Rebuilds the whole text with one blank line before each section, except at the very start. A
// preamble ";x" and a section A holding k=1 give ";x", a blank line, "[A]" and "k=1". Since Parse
// drops blank lines, they do not pile up over repeated saves.
QString TIniFile::Serialize() const {
    QString out;
    for (const QString &line : FPreamble)
        out += line + QLatin1Char('\n');
    bool first = FPreamble.empty();
    for (const TSection &s : FSections) {
        if (!first)
            out += QLatin1Char('\n');
        first = false;
        out += QLatin1Char('[') + s.Name + QLatin1String("]\n");
        for (const TEntry &e : s.Entries) {
            if (e.Key.isEmpty() || !e.Raw.isEmpty())
                out += e.Raw;
            else
                out += e.Key + QLatin1Char('=') + e.Value;
            out += QLatin1Char('\n');
        }
    }
    return out;
}

bool TIniFile::Save() {
    if (FInMemory)
        return true;
    const QFileInfo info(FPath);
    QDir().mkpath(info.absolutePath());
    // The text goes to a temporary file that replaces the real one on commit, so a failed write
    // leaves the old contents in place.
    QSaveFile file(FPath);
    bool ok = file.open(QIODevice::WriteOnly);
    if (ok) {
        // The output is UTF-8, so a file that was read as Latin-1 is converted by its first save.
        const QByteArray data = Serialize().toUtf8();
        ok = file.write(data) == data.size();
        ok = ok && file.commit();
        if (!ok)
            file.cancelWriting();
    }
    FWriteFailed = !ok;
    // After a failed save the file, not the unsaved copy, is what reads see.
    if (!ok)
        FLoaded = false;
    // Taken after the commit, so that the next Refresh does not mistake this save for a change
    // from outside.
    FStamp = CurrentStamp();
    return ok;
}
