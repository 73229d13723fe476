/*
 * Turns one name and password pair into three matching pieces: tool arguments, shown text and
 * standard input. Each is empty unless both values are given, so they switch on and off together.
 */
#include "credentials.h"

namespace Credentials {

TCommandArgs RunArguments(const TUserPass &pass) {
    if (!pass.IsSet())
        return {};
    return {QStringLiteral("--config-locations"), QStringLiteral("-")};
}

QString DisplayFragment(const TUserPass &pass) {
    if (!pass.IsSet())
        return {};
    // The mask has a fixed length, so it does not reveal the password's.
    return QStringLiteral(" -u ") + pass.UserName + QStringLiteral(" -p ") +
           QStringLiteral("********");
}

// A single quote closes the quoted part, is added inside double quotes, and reopens it: it's
// becomes 'it'"'"'s'. Line breaks become blanks.
QString ConfigQuoted(const QString &value) {
    QString out = QStringLiteral("'");
    for (const QChar c : value) {
        if (c == QLatin1Char('\''))
            out += QStringLiteral("'\"'\"'");
        else if (c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            out += QLatin1Char(' ');
        else
            out += c;
    }
    return out + QLatin1Char('\'');
}

QString StdinConfig(const TUserPass &pass) {
    if (!pass.IsSet())
        return {};
    return QStringLiteral("--username ") + ConfigQuoted(pass.UserName) +
           QStringLiteral("\n--password ") + ConfigQuoted(pass.Password) + QLatin1Char('\n');
}

} // namespace Credentials
