/*
 * Splits a command text into arguments in one pass over its characters, and supplies the quoting
 * that goes with it.
 */
#include "commandline.h"

namespace {
bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') ||
           c == QLatin1Char('\r');
}
} // namespace

bool SplitCommandLine(const QString &text, QStringList *args, QString *error)
{
    QStringList out;
    QString current;
    // Kept apart from current being empty, so that "" yields an empty argument while a run of
    // blanks yields none.
    bool inToken = false;
    bool inQuotes = false;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (inQuotes) {
            if (c == QLatin1Char('"')) {
                inQuotes = false;
                // A closing quote must end the argument: "a"b is refused at position 2, counted
                // from 0. An opening quote may follow other text, so -x"a b" becomes -xa b.
                if (i + 1 < n && !isBlank(text.at(i + 1))) {
                    // The text is filled in last, so a "%1" inside it is not taken for a
                    // placeholder.
                    if (error)
                        *error = QStringLiteral("Ambiguous double quote at position %1 in: %2")
                                     .arg(i)
                                     .arg(text);
                    return false;
                }
            } else {
                current.append(c);
            }
        } else if (c == QLatin1Char('"')) {
            inQuotes = true;
            inToken = true;
        } else if (isBlank(c)) {
            if (inToken)
                out.append(current);
            current.clear();
            inToken = false;
        } else {
            current.append(c);
            inToken = true;
        }
    }
    if (inQuotes) {
        if (error)
            *error = QStringLiteral("Unterminated double quote in: %1").arg(text);
        return false;
    }
    if (inToken)
        out.append(current);
    // Written only on success; a null args just checks the text.
    if (args)
        *args = out;
    return true;
}

QString Quoted(const QString &path)
{
    return QLatin1Char('"') + path + QLatin1Char('"');
}

bool IsQuotablePath(const QString &path)
{
    return !path.contains(QLatin1Char('"'));
}
