#pragma once

#include <QString>
#include <QStringList>
#include <vector>

// A classic INI file: "[Section]" lines open sections, "Key=Value" lines set values.
// Section and key names compare without regard to letter case; the spelling of the
// first writer is kept. Every write goes to the file at once and replaces it
// atomically (a temporary file renamed over the old one), so the file on disk is
// always either the old or the new version. Reads see changes other instances (or
// other programs) made to the file since the last read.
//
// Values: integers are written as decimal text and read as decimal or "0x"
// hexadecimal text; booleans are integers (non-zero is true); a value wrapped in
// double quotes loses them when read. Anything unreadable gives the default.
class TIniFile {
public:
    explicit TIniFile(const QString &path);
    // An INI text held in memory only (no file behind it; writes change the copy).
    static TIniFile FromText(const QString &text);

    const QString &FileName() const { return FPath; }

    QString ReadString(const QString &section, const QString &key, const QString &def) const;
    int ReadInteger(const QString &section, const QString &key, int def) const;
    bool ReadBool(const QString &section, const QString &key, bool def) const;

    void WriteString(const QString &section, const QString &key, const QString &value);
    void WriteInteger(const QString &section, const QString &key, int value);
    void WriteBool(const QString &section, const QString &key, bool value);

    bool SectionExists(const QString &section) const;
    bool ValueExists(const QString &section, const QString &key) const;
    // Key names of a section, in file order.
    QStringList ReadSection(const QString &section) const;
    // Section names, in file order.
    QStringList ReadSections() const;

    // Batching: writes between BeginUpdate and the matching EndUpdate are saved once,
    // at EndUpdate. Calls nest.
    void BeginUpdate();
    void EndUpdate();

    // The text a save writes: what is on disk after the next save.
    QString Text() const { return Serialize(); }

    // True when the last save failed (the old file is left in place).
    bool LastWriteFailed() const { return FWriteFailed; }

    // The reading rules, usable on any text.
    static int ParseInteger(const QString &text, int def, bool *ok = nullptr);
    static QString StripQuotes(const QString &text);

private:
    struct TEntry {
        QString Key; // empty for a line kept as it is (comment, stray text)
        QString Value;
        QString Raw;
    };
    struct TSection {
        QString Name;
        std::vector<TEntry> Entries;
    };
    struct TStamp {
        bool Exists = false;
        qint64 Inode = 0;
        qint64 Size = 0;
        qint64 MTimeNs = 0;
        bool operator==(const TStamp &) const = default;
    };
    struct TPending {
        QString Section, Key, Value;
    };

    TStamp CurrentStamp() const;
    void Refresh() const;
    void Load() const;
    void Parse(const QString &text) const;
    void Apply(const QString &section, const QString &key, const QString &value) const;
    bool Save();
    QString Serialize() const;
    const TSection *FindSection(const QString &section) const;
    const TEntry *FindEntry(const QString &section, const QString &key) const;

    QString FPath;
    bool FInMemory = false;
    mutable std::vector<QString> FPreamble; // lines before the first section
    mutable std::vector<TSection> FSections;
    mutable TStamp FStamp;
    mutable bool FLoaded = false;
    int FUpdateLevel = 0;
    std::vector<TPending> FPending;
    bool FWriteFailed = false;
};
