/*
 * Builds small pieces of command text from numbers, falling back to a neutral text when the input
 * gives nothing useful.
 */
#include "threadcmd.h"

#include <cmath>

QString ThreadCMD(int EncoderIndex, int ProcessorCount, int ItemCount, int ProcessCount) {
    const QString none = EncoderIndex == 0 ? QString() : QStringLiteral(" ");
    const int p = ProcessorCount;
    const int n = ItemCount;
    const int k = ProcessCount;
    int threads = 0;
    // With 8 processors, 10 items and 2 processes each process gets 8 / 2 = 4 threads; 5 processes
    // give 1, so no option.
    if (n >= p) {
        if (k > 0 && k < p && p / k > 1)
            threads = p / k;
    } else if (n > 0 && p / n > 1) {
        // Fewer items than processors: 16 processors and 1 item give 16, capped to 8.
        threads = qMin(p / n, 8);
    }
    if (threads <= 1)
        return none;
    if (EncoderIndex == 0)
        return QStringLiteral(":threads=") + QString::number(threads);
    return QStringLiteral(" -threads ") + QString::number(threads) + QStringLiteral(" ");
}

QString DecimalText(double Value) {
    if (!std::isfinite(Value))
        return QStringLiteral("0");
    // QString::number never uses the user's locale; 'f' avoids exponents.
    QString text = QString::number(Value, 'f', 10);
    // Zeros are trimmed only after a point, so 100 becomes "100." and then "100", not "1".
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    // A tiny negative value rounds to "-0.0000000000" and is trimmed to "-0".
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return text;
}

QString PointDecimal(const QString &Text) {
    QString out = Text;
    const qsizetype comma = out.indexOf(QLatin1Char(','));
    if (comma >= 0)
        out[comma] = QLatin1Char('.');
    return out;
}
