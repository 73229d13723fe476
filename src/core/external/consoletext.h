#pragma once

#include <QString>
#include <QStringList>

// Turns a tool's console output into lines the way a console window shows them:
// a line feed ends the current line, a carriage return moves back to its start so
// the following text overwrites it, a backspace moves back one place, a tab expands
// to the next multiple of eight, NUL and BEL show as blanks.
//
// After each chunk the unfinished current line is delivered as well; in the kept
// list it replaces its earlier state, so a status line rewritten with carriage
// returns gives one delivered line per update and one kept line.
class TConsoleText {
public:
    // Feeds one chunk of decoded output; returns the lines to deliver, in order.
    QStringList feed(QStringView chunk);
    // The output has ended: delivers the unfinished line, if any.
    QStringList finish();

    const QStringList &lines() const { return FLines; }
    void clear();

private:
    void put(QChar c);
    void keepCurrent();

    QString FCurrent;
    qsizetype FPos = 0;
    bool FDirty = false;       // current line changed since last delivered
    bool FCurrentKept = false; // current line already holds an entry in FLines
    QStringList FLines;
};
