#pragma once

#include <QString>
#include <QStringList>

// Splits an argument text the way the command texts are written: double quotes
// group, blanks separate, nothing else is interpreted. No shell is involved.
//
// A text that cannot be split without guessing is refused: an unterminated quote,
// or a closing quote followed directly by something other than a blank (what a path
// holding a double quote looks like). Returns false and sets *error then.
bool SplitCommandLine(const QString &text, QStringList *args, QString *error = nullptr);

// Encloses a path in double quotes for a command text. Paths holding a double
// quote cannot be expressed in such a text; check with IsQuotablePath first.
QString Quoted(const QString &path);
bool IsQuotablePath(const QString &path);
