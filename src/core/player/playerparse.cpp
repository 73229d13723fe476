/*
 * Reads MPlayer's output one line at a time, giving the playback position, a font cache notice or
 * the displayed picture size. ParsePlayerLine finds the position by comparing where markers stand
 * in the line, using 1-based positions so that 0 can mean "absent". Neither function keeps state
 * between lines.
 */
#include "playerparse.h"

#include <QRegularExpression>

namespace {
// 1-based position of the first occurrence, 0 when absent.
qsizetype pos(const QString &line, QLatin1String marker) {
    return line.indexOf(marker) + 1;
}

// The text after the first marker up to the second; an absent first marker (0) starts
// at the line's second character.
QString between(const QString &line, qsizetype first, qsizetype markerLength, qsizetype second) {
    const qsizetype from = first == 0 ? 1 : first - 1 + markerLength;
    const qsizetype to = second - 1; // 0-based index of the second marker
    if (to <= from)
        return {};
    return line.mid(from, to - from);
}
} // namespace

TPlayerLineKind ParsePlayerLine(const QString &line, int *seconds) {
    if (line.startsWith(QLatin1String("Scanning dir")) ||
        line.startsWith(QLatin1String("Scanning file")))
        return TPlayerLineKind::FontCache;
    if (line.isEmpty())
        return TPlayerLineKind::Other;
    const QLatin1String v("V:"), av("A-V:"), a("A:"), paren("("), slash("0/");
    const qsizetype pv = pos(line, v), pav = pos(line, av), pa = pos(line, a),
                    pparen = pos(line, paren), pslash = pos(line, slash);
    QString text;
    // The order of the tests tells the line types apart. In "A:   0.1 (00.0)" both V: and A-V: are
    // 0, so the first test fails; A: at 1 lies before the parenthesis at 10 and the text between
    // is "0.1".
    if (pv < pav)
        text = between(line, pv, 2, pav);
    else if (pa < pparen)
        text = between(line, pa, 2, pparen);
    else if (pv < pslash)
        text = between(line, pv, 2, pslash);
    else
        return TPlayerLineKind::Other;
    text = text.trimmed();
    // Drops the point and the tenths: "1.9" becomes "1".
    text.chop(2);
    if (text.isEmpty())
        return TPlayerLineKind::Other;
    // toInt would accept a sign, so the digits are checked first; a negative position such as
    // "-0.1" is thereby Other.
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return TPlayerLineKind::Other;
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok)
        return TPlayerLineKind::Other;
    if (seconds)
        *seconds = value;
    return TPlayerLineKind::Position;
}

QSize ParsePlayerVideoSize(const QString &line) {
    if (!line.startsWith(QLatin1String("VO: [")))
        return {};
    // At most five digits per side keep toInt in range, and the closing group refuses a longer
    // number instead of cutting it short.
    static const QRegularExpression size(
        QStringLiteral("^VO: \\[[^\\]]*\\] +\\d+x\\d+ +=> +(\\d{1,5})x(\\d{1,5})(\\s|$)"));
    const QRegularExpressionMatch m = size.match(line);
    if (!m.hasMatch())
        return {};
    const int w = m.captured(1).toInt(), h = m.captured(2).toInt();
    if (w <= 0 || h <= 0)
        return {};
    return QSize(w, h);
}
