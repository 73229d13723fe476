/*
 * Collects arguments in two parallel lists, the values and a flag telling which of them are paths,
 * and renders them as display text or POSIX shell text. Only the display text looks at the flags;
 * the shell form decides the quoting from each argument's characters.
 */
#include "commandargs.h"

#include "commandline.h"

TCommandArgs::TCommandArgs(std::initializer_list<QString> plain) {
    for (const QString &arg : plain)
        Add(arg);
}

// Both lists must grow together, because Text() reads the flag at the same index as the value.
TCommandArgs &TCommandArgs::Add(const QString &arg) {
    FValues.append(arg);
    FPaths.append(false);
    return *this;
}

TCommandArgs &TCommandArgs::Add(const QStringList &plain) {
    for (const QString &arg : plain)
        Add(arg);
    return *this;
}

TCommandArgs &TCommandArgs::AddPath(const QString &path) {
    FValues.append(path);
    FPaths.append(true);
    return *this;
}

TCommandArgs &TCommandArgs::Append(const TCommandArgs &other) {
    FValues.append(other.FValues);
    FPaths.append(other.FPaths);
    return *this;
}

// The pieces are split into a local list first, so a refused text leaves the arguments untouched.
bool TCommandArgs::AddText(const QString &text, QString *error) {
    QStringList pieces;
    if (!SplitCommandLine(text, &pieces, error))
        return false;
    return Add(pieces), true;
}

// An index outside the list is ignored; the path flag stays as it was.
void TCommandArgs::Set(int index, const QString &value) {
    if (index >= 0 && index < FValues.size())
        FValues[index] = value;
}

QString TCommandArgs::Text() const {
    QString text;
    for (int i = 0; i < FValues.size(); ++i) {
        text += QLatin1Char(' ');
        text += FPaths.at(i) ? Quoted(FValues.at(i)) : FValues.at(i);
    }
    return text;
}

QString TCommandArgs::ShellText() const {
    QString text;
    for (const QString &arg : FValues)
        text += QLatin1Char(' ') + ShellQuoted(arg);
    return text;
}

QString ShellQuoted(const QString &arg) {
    // Without the quotes an empty argument would vanish from the shell's argument list.
    if (arg.isEmpty())
        return QStringLiteral("''");
    bool plain = true;
    for (const QChar c : arg) {
        const ushort u = c.unicode();
        // Anything not listed here forces quoting, including blanks, "~", "$" and non-ASCII
        // letters.
        const bool safe = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') ||
                          (u >= '0' && u <= '9') || u == '_' || u == '-' || u == '.' ||
                          u == '/' || u == ':' || u == '=' || u == '+' || u == ',' || u == '@' ||
                          u == '%';
        if (!safe) {
            plain = false;
            break;
        }
    }
    if (plain)
        return arg;
    QString quoted = arg;
    // A single quote cannot be escaped inside single quotes, so the string is closed, an escaped
    // quote added and the string reopened: it's becomes 'it'\''s'.
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString ShellCommand(const QString &program, const QStringList &args) {
    QString text = ShellQuoted(program);
    for (const QString &arg : args)
        text += QLatin1Char(' ') + ShellQuoted(arg);
    return text;
}
