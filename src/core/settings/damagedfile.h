#pragma once

#include <QByteArray>
#include <QString>

// The INI files the program keeps for itself (info.dat, profiles) can be damaged
// from outside: cut short, overwritten with other data, edited by hand. A damaged
// file is never read as it is and never silently overwritten: it is renamed beside
// itself and its readable part takes its place, so that the program starts with
// what can still be read and defaults for the rest.
struct TIniDamage {
    bool Damaged = false;
    QString Reason;   // what is wrong, for the log
    QString Readable; // the lines that can be read, as INI text
};

// Looks at the bytes of an INI file. Damage: binary data (control characters other
// than tab, carriage return and line feed), a line longer than MaxLineLength, a line
// that is neither blank, a comment, a section nor a key with a value (as a file cut
// short in a name leaves it), or a file larger than MaxFileSize.
TIniDamage CheckIniBytes(const QByteArray &data);

// When the file at path is damaged: renames it to "<name>.damaged" (or
// "<name>.damaged-2", ... when that is taken) and writes its readable part in its
// place. Returns the text for the log, empty when the file is missing or sound.
// what names the file in that text ("Settings file", "Profile file").
QString SetAsideDamagedIni(const QString &path, const QString &what);

constexpr qsizetype MaxIniLineLength = 64 * 1024;
constexpr qsizetype MaxIniFileSize = 4 * 1024 * 1024;
