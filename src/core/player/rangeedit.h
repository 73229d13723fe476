#pragma once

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

private:
    int FStart;
    int FEnd;
    int FMaximum;
};
