/*
 * Edits a trim range by clicks, one-second steps or typed times. Given a valid range at
 * construction, which is not checked there, the moves keep 0 <= start < end <= maximum. Typed
 * times go through ParseTime and then the same setters as clicks.
 */
#include "rangeedit.h"

#include "media/timetext.h"

#include <QStringList>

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
    // Start 9 with end 10 is refused, since the range would become empty.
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

// Sets both ends directly, as the setters would check each against the other's old value. The
// range is valid only for a maximum of at least 1.
void TRangeEdit::Reset() {
    FStart = 0;
    FEnd = FMaximum;
}

int TRangeEdit::ParseTime(const QString &text) {
    // Empty text still splits into one empty field, which the loop refuses.
    const QStringList fields = text.trimmed().split(QLatin1Char(':'));
    if (fields.isEmpty() || fields.size() > 3)
        return -1;
    qint64 total = 0;
    for (int i = 0; i < fields.size(); ++i) {
        const QString &f = fields.at(i);
        if (f.isEmpty() || f.size() > 6)
            return -1;
        for (const QChar c : f)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return -1;
        const int value = f.toInt();
        if (i > 0 && value >= 60)
            return -1;
        // Each further field shifts the sum by 60: "1:02:03" runs 1, 62, 3723. Three six-digit
        // fields can exceed an int, hence the qint64.
        total = total * 60 + value;
    }
    // "99:00:00" is the largest time accepted; one second more gives -1.
    return total > 99 * 3600 ? -1 : int(total);
}

bool TRangeEdit::TypeStart(const QString &text, QString *error) {
    const int value = ParseTime(text);
    if (value >= 0 && SetStartAt(value))
        return true;
    if (error)
        *error = QStringLiteral("The start must be a time from 00:00:00 to ") +
                 IntegerToTime(FEnd - 1) +
                 QStringLiteral(" (hh:mm:ss), one second before the end.");
    return false;
}

bool TRangeEdit::TypeEnd(const QString &text, QString *error) {
    const int value = ParseTime(text);
    if (value >= 0 && SetEndAt(value))
        return true;
    if (error)
        *error = QStringLiteral("The end must be a time from ") + IntegerToTime(FStart + 1) +
                 QStringLiteral(" to ") + IntegerToTime(FMaximum) +
                 QStringLiteral(" (hh:mm:ss), after the start.");
    return false;
}
