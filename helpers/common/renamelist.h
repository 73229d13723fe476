#pragma once

#include <QString>
#include <QStringList>

// The renaming list files the program writes for its renaming steps: UTF-8 text,
// usually with a byte-order mark, one path per line, CR LF line ends.
namespace RenameList {

// Reads the paths of a list file. A byte-order mark, CR LF or LF line ends and
// trailing empty lines are accepted; an empty line between paths is not.
// Returns false and sets *error when the file cannot be read or holds no path.
bool read(const QString &listFile, QStringList *paths, QString *error);

// Puts the file `replacement` in place of `target`: afterwards `target` holds what
// `replacement` held and `replacement` is gone. `target` is swapped in one step
// (never missing in between), also across file systems. Nothing is touched when
// `replacement` is missing, empty or not a plain file, and an existing target is
// kept whenever the swap fails. Returns false and sets *error on failure.
bool replace(const QString &target, const QString &replacement, QString *error);

// Writes "<tool>: <message>" to standard error.
void reportError(const char *tool, const QString &message);

} // namespace RenameList
