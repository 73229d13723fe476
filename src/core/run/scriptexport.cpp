/*
 * Turns job steps into shell command lines and saves them as an executable script. ScriptLines()
 * walks slots, jobs and steps and gets each line from EncodeScriptLine(), which leaves all but one
 * special case to ScriptLine(). IsReadAsWritten() chooses between the command's usual text and a
 * form with every word in single quotes. ScriptFileName() finds an unused path for
 * WriteScriptFile().
 */
#include "scriptexport.h"

#include "encode/processtype.h"
#include "external/commandline.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSaveFile>

namespace {

// Characters the shell takes literally outside quotes.
bool IsPlainShellChar(QChar c) {
    // Letters and digits beyond ASCII count too, so "é" needs no quotes.
    if (c.isLetterOrNumber())
        return true;
    // The space is in this set although it separates words; IsPlainWord() excludes it itself.
    return QStringLiteral(" _-+=:,./@%^").contains(c);
}

QString SingleQuoted(const QString &arg) {
    QString s = arg;
    // Nothing can be escaped inside single quotes, so the quote is closed, an escaped one added
    // and a new one opened: it's becomes 'it'\''s'.
    s.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

// Inside double quotes the shell still expands $ and `, and takes \ and " specially.
bool IsSafeInDoubleQuotes(const QString &text) {
    for (const QChar c : text)
        if (c == QLatin1Char('$') || c == QLatin1Char('`') || c == QLatin1Char('\\') ||
            c == QLatin1Char('"'))
            return false;
    return true;
}

// An option the shell takes as one word, literally, without quotes.
bool IsPlainWord(const QString &text) {
    // Without quotes an empty argument would vanish from the line and shift the ones after it.
    if (text.isEmpty())
        return false;
    for (const QChar c : text)
        if (c == QLatin1Char(' ') || !IsPlainShellChar(c))
            return false;
    return true;
}

bool IsReadAsWritten(const QString &program, const TCommandArgs &args) {
    if (!IsSafeInDoubleQuotes(program))
        return false;
    // A path is judged as text in double quotes, any other argument as a bare word: a space passes
    // in a path and fails in an option.
    for (int i = 0; i < args.Size(); ++i)
        if (args.IsPath(i) ? !IsSafeInDoubleQuotes(args.At(i)) : !IsPlainWord(args.At(i)))
            return false;
    return true;
}

QString AllSingleQuoted(const QString &program, const TCommandArgs &args) {
    QStringList parts{SingleQuoted(program)};
    for (const QString &a : args.Values())
        parts.append(SingleQuoted(a));
    return parts.join(QLatin1Char(' '));
}

} // namespace

QString ScriptLine(const QString &program, const TCommandArgs &args) {
    if (IsReadAsWritten(program, args))
        return Quoted(program) + QLatin1Char(' ') + args.Text();
    return AllSingleQuoted(program, args);
}

QString EncodeScriptLine(const TToolStep &step) {
    // Unlike ScriptLine(), this adds no blank between program and text. A line that needs single
    // quotes takes the common way below.
    if (step.Kind == int(TProcessType::renametool) && IsReadAsWritten(step.Program, step.Arguments))
        return Quoted(step.Program) + step.Arguments.Text();
    return ScriptLine(step.Program, step.Arguments);
}

QStringList ScriptLines(const QList<QList<TToolJob>> &slotJobs) {
    QStringList lines{QStringLiteral("#!/bin/sh")};
    for (const QList<TToolJob> &jobs : slotJobs)
        for (const TToolJob &job : jobs)
            for (const TToolStep &step : job.Steps)
                lines.append(EncodeScriptLine(step));
    return lines;
}

QString StripForFileName(const QString &text) {
    QString s = text;
    for (const QChar c : {QLatin1Char(' '), QLatin1Char('/'), QLatin1Char(':'), QLatin1Char('\\')})
        s.remove(c);
    return s.isEmpty() ? text : s;
}

QString ScriptFileName(const QString &scriptFolder, bool mencoder, const QDateTime &started) {
    QString folder = scriptFolder;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    // The short date follows the system's locale and may hold slashes, which would name folders:
    // "31/12/24 18:05:09" is stripped to "311224180509".
    const QString stamp = QLocale::system().toString(started.date(), QLocale::ShortFormat) +
                          QLatin1Char(' ') + started.time().toString(QStringLiteral("HH:mm:ss"));
    const QString base = folder +
                         (mencoder ? QStringLiteral("(Mencoder)") : QStringLiteral("(FFMpeg)")) +
                         StripForFileName(stamp);
    // Two runs started in the same second keep both records.
    QString path = base + QStringLiteral(".sh");
    // Tries the plain name, then "_1", "_2" and so on until no such file exists.
    for (int n = 1; QFile::exists(path); ++n)
        path = base + QStringLiteral("_%1.sh").arg(n);
    return path;
}

bool WriteScriptFile(const QString &path, const QStringList &lines, QString *error) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // The result is not looked at here, because commit() fails after a write error and then leaves
    // an existing file at path as it was.
    file.write(lines.join(QLatin1Char('\n')).toUtf8() + '\n');
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // Comes after commit(), since only then is the new file at path. The execute bits are added to
    // the permissions it already has.
    QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner | QFile::ExeUser |
                                    QFile::ExeGroup | QFile::ExeOther);
    return true;
}
