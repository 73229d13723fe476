#pragma once

#include <QString>

// The longest base name, in UTF-8 bytes, of a file the program names after something
// from outside (a source file, a DVD folder, a video title). The file system takes
// 255 bytes; the rest is room for "_N", "_temp", the tools' pass-log endings
// ("-0.log.mbtree.temp") and the longest extension.
constexpr qsizetype kMaxOutputBaseBytes = 200;

// Text cut to at most MaxBytes bytes of UTF-8, never inside a character.
QString CutToUtf8Bytes(const QString &Text, qsizetype MaxBytes);

// A base name cut to at most MaxBytes bytes of UTF-8 for naming an output: never
// inside a character, and the blanks and dots a cut leaves at the end are dropped
// (unless nothing would remain). A name that fits is returned unchanged.
QString CutBaseName(const QString &Base, qsizetype MaxBytes = kMaxOutputBaseBytes);
