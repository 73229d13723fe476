#pragma once

// Shared pieces of the fuzz harnesses.

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// A broken promise of the code under test: reported like a crash, so that libFuzzer
// keeps the input.
#define FUZZ_CHECK(cond)                                                                           \
    do {                                                                                           \
        if (!(cond)) {                                                                             \
            std::fprintf(stderr, "FUZZ_CHECK failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__);    \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)

// The input as text the way the program reads tool output and files: UTF-8, with
// whatever is not valid UTF-8 replaced.
inline QString FuzzText(const uint8_t *data, size_t size) {
    return QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
}

// The input as console lines (line feed ends a line, a carriage return before it
// is dropped), as the process runner hands them over.
inline QStringList FuzzLines(const uint8_t *data, size_t size) {
    QStringList lines = FuzzText(data, size).split(QLatin1Char('\n'));
    for (QString &line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    return lines;
}

// True when every character is a digit 0-9 (and there is at least one).
inline bool FuzzIsDigits(const QString &text) {
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}
