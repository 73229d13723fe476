/*
 * Replays console output on one editable line, with FPos as the cursor, and hands out its state
 * after each chunk.
 */
#include "consoletext.h"

// FPos never exceeds the line's length, so a character either overwrites or extends it by one.
void TConsoleText::put(QChar c) {
    if (FPos < FCurrent.size())
        FCurrent[FPos] = c;
    else
        FCurrent.append(c);
    ++FPos;
    FDirty = true;
}

void TConsoleText::keepCurrent() {
    if (FCurrentKept)
        FLines.last() = FCurrent;
    else
        FLines.append(FCurrent);
    FCurrentKept = true;
}

QStringList TConsoleText::feed(QStringView chunk) {
    QStringList out;
    for (QChar c : chunk) {
        switch (c.unicode()) {
        case u'\n':
            keepCurrent();
            // Delivered even if an earlier chunk already delivered the same text.
            out.append(FCurrent);
            FCurrent.clear();
            FPos = 0;
            FDirty = false;
            FCurrentKept = false;
            break;
        case u'\r':
            // The old text stays until overwritten: "abc", a return and "X" show "Xbc".
            FPos = 0;
            break;
        case u'\b':
            if (FPos > 0)
                --FPos;
            break;
        case u'\t':
            // Runs at least once, so a tab at column 8 moves on to 16.
            do {
                put(QLatin1Char(' '));
            } while (FPos % 8 != 0);
            break;
        case 0:
        case 7:
            put(QLatin1Char(' '));
            break;
        default:
            put(c);
        }
    }
    if (FDirty && !FCurrent.isEmpty()) {
        keepCurrent();
        out.append(FCurrent);
        FDirty = false;
    }
    return out;
}

QStringList TConsoleText::finish() {
    QStringList out;
    if (FDirty && !FCurrent.isEmpty()) {
        keepCurrent();
        out.append(FCurrent);
    }
    FCurrent.clear();
    FPos = 0;
    FDirty = false;
    FCurrentKept = false;
    return out;
}

void TConsoleText::clear() {
    FLines.clear();
    // The list is now empty, so the next keepCurrent must append instead of replacing the last
    // entry.
    FCurrentKept = false;
}
