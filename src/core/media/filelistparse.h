#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// One entry of a media list file.
struct TFileListLine {
    int Line = 0; // 1-based line number in the file
    QString Path; // as written (invalid bytes shown as U+FFFD)
    // False when the line is not valid UTF-8 text or holds a NUL: no file this
    // program can open has such a name, so the entry is refused, never guessed.
    bool ValidText = true;

    bool operator==(const TFileListLine &) const = default;
};

// A list file: one path a line, UTF-8. A carriage return before the line feed is
// dropped; blank lines are skipped; blanks around a path belong to it.
QList<TFileListLine> ParseFileList(const QByteArray &data);
