#include "rangeedit.h"

bool TRangeEdit::SetStartAt(int value) {
    if (value < 0 || value >= FEnd)
        return false;
    FStart = value;
    return true;
}

bool TRangeEdit::SetEndAt(int value) {
    if (value <= FStart || value > FMaximum)
        return false;
    FEnd = value;
    return true;
}

bool TRangeEdit::StartBack() {
    if (FStart <= 0)
        return false;
    --FStart;
    return true;
}

bool TRangeEdit::StartForward() {
    if (FStart + 1 >= FEnd)
        return false;
    ++FStart;
    return true;
}

bool TRangeEdit::EndBack() {
    if (FStart >= FEnd - 1)
        return false;
    --FEnd;
    return true;
}

bool TRangeEdit::EndForward() {
    if (FEnd >= FMaximum)
        return false;
    ++FEnd;
    return true;
}

void TRangeEdit::Reset() {
    FStart = 0;
    FEnd = FMaximum;
}
