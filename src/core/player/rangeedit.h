#pragma once

#include <QString>

// The range being edited in the Trim window, in whole seconds: start, end, the
// playback position and the bars' maximum (the item's full duration). Every move
// keeps the start at least one second before the end; a refused move changes
// nothing and returns false.
class TRangeEdit {
public:
    TRangeEdit(int start, int end, int maximum) : FStart(start), FEnd(end), FMaximum(maximum) {}

    int Start() const { return FStart; }
    int End() const { return FEnd; }
    int Maximum() const { return FMaximum; }

    bool SetStartAt(int value); // a click on the start bar
    bool SetEndAt(int value);   // a click on the end bar
    bool StartBack();           // "-1 sec" on the start
    bool StartForward();        // "+1 sec" on the start
    bool EndBack();             // "-1 sec" on the end
    bool EndForward();          // "+1 sec" on the end
    void Reset();               // the whole file

    // A time typed into the start or end box, within the same limits as the buttons:
    // the start from 0 to one second before the end, the end from one second after
    // the start to the maximum. False, with *error saying why, changes nothing.
    bool TypeStart(const QString &text, QString *error = nullptr);
    bool TypeEnd(const QString &text, QString *error = nullptr);

    // "hh:mm:ss", "mm:ss" or plain seconds ("1:05" is 65; minutes and seconds after
    // the first field below 60); -1 for anything else.
    static int ParseTime(const QString &text);

private:
    int FStart;
    int FEnd;
    int FMaximum;
};
