#include "scriptexport.h"

#include "external/commandline.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSaveFile>

namespace {

// Characters the shell takes literally outside quotes.
bool IsPlainShellChar(QChar c) {
    if (c.isLetterOrNumber())
        return true;
    return QStringLiteral(" _-+=:,./@%^").contains(c);
}

// True when the shell splits text into the same arguments as SplitCommandLine and
// expands nothing in it.
bool IsShellSafe(const QString &text) {
    bool inQuote = false;
    for (const QChar c : text) {
        if (c == QLatin1Char('"')) {
            inQuote = !inQuote;
            continue;
        }
        if (inQuote) {
            if (c == QLatin1Char('$') || c == QLatin1Char('`') || c == QLatin1Char('\\'))
                return false;
        } else if (!IsPlainShellChar(c)) {
            return false;
        }
    }
    return !inQuote;
}

QString SingleQuoted(const QString &arg) {
    QString s = arg;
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

QString ScriptLine(const TEncodeJob &job) {
    if (!job.Program.isEmpty()) {
        // The renaming tool's command text begins with the tool itself.
        if (job.ProcessPath.isEmpty() && IsReadAsWritten(job.Program, job.Arguments))
            return Quoted(job.Program) + job.Arguments.Text();
        return ScriptLine(job.Program, job.Arguments);
    }
    const QString program = job.ProcessPath;
    if (IsShellSafe(job.CommandLine) && IsShellSafe(Quoted(program))) {
        if (program.isEmpty())
            return job.CommandLine.trimmed();
        return Quoted(program) + QLatin1Char(' ') + job.CommandLine;
    }
    QStringList args;
    if (!SplitCommandLine(job.CommandLine, &args))
        return QStringLiteral("# not exportable: ") +
               QString(job.CommandLine).replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (!program.isEmpty())
        args.prepend(program);
    QStringList parts;
    for (const QString &a : args)
        parts.append(SingleQuoted(a));
    return parts.join(QLatin1Char(' '));
}

QStringList ScriptLines(const QList<TEncodeJobList> &slotJobs) {
    QStringList lines{QStringLiteral("#!/bin/sh")};
    for (const TEncodeJobList &jobs : slotJobs)
        for (const TEncodeJob &job : jobs)
            lines.append(ScriptLine(job));
    return lines;
}

QStringList ScriptLines(const QList<QList<TToolJob>> &slotJobs) {
    QStringList lines{QStringLiteral("#!/bin/sh")};
    for (const QList<TToolJob> &jobs : slotJobs)
        for (const TToolJob &job : jobs)
            for (const TToolStep &step : job.Steps)
                lines.append(ScriptLine(step.Program, step.Arguments));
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
    const QString stamp = QLocale::system().toString(started.date(), QLocale::ShortFormat) +
                          QLatin1Char(' ') + started.time().toString(QStringLiteral("HH:mm:ss"));
    const QString base = folder +
                         (mencoder ? QStringLiteral("(Mencoder)") : QStringLiteral("(FFMpeg)")) +
                         StripForFileName(stamp);
    // Two runs started in the same second keep both records.
    QString path = base + QStringLiteral(".sh");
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
    file.write(lines.join(QLatin1Char('\n')).toUtf8() + '\n');
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner | QFile::ExeUser |
                                    QFile::ExeGroup | QFile::ExeOther);
    return true;
}
