#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// A tool's arguments: the canonical form of every command the program runs. The
// process gets Values() as they are (no shell, no splitting), so any file name works,
// a double quote in it too. The command text shown in logs and compared by tests is
// rendered from the list (Text()): arguments added as paths are enclosed in double
// quotes there, the others are written as they are. Scripts get ShellText(), quoted
// for a POSIX shell.
class TCommandArgs {
public:
    TCommandArgs() = default;
    TCommandArgs(std::initializer_list<QString> plain);

    // An option or value, written as it is in the command text.
    TCommandArgs &Add(const QString &arg);
    TCommandArgs &Add(const QStringList &plain);
    // A file name or other outside text, written in double quotes in the command text.
    TCommandArgs &AddPath(const QString &path);
    TCommandArgs &Append(const TCommandArgs &other);
    // Splits a text the user typed (a profile's extra options) with SplitCommandLine and
    // appends its pieces as plain arguments. False (nothing appended) when it cannot be
    // split; *error says why.
    bool AddText(const QString &text, QString *error = nullptr);

    const QStringList &Values() const { return FValues; }
    bool IsEmpty() const { return FValues.isEmpty(); }
    int Size() const { return int(FValues.size()); }
    QString At(int index) const { return FValues.value(index); }
    bool IsPath(int index) const { return FPaths.value(index, false); }
    int IndexOf(const QString &value, int from = 0) const { return int(FValues.indexOf(value, from)); }
    // Replaces one argument's value, keeping how it is written.
    void Set(int index, const QString &value);

    // The command text: every argument preceded by one blank (" -i \"a.mkv\" -y").
    QString Text() const;
    // The arguments quoted for a POSIX shell, each preceded by one blank.
    QString ShellText() const;

    bool operator==(const TCommandArgs &other) const = default;

private:
    QStringList FValues;
    QList<bool> FPaths;
};

// One argument quoted for a POSIX shell: left as it is when it holds only characters
// no shell treats specially, otherwise in single quotes ('\'' for a single quote).
QString ShellQuoted(const QString &arg);
// A program and its arguments as one POSIX shell command line.
QString ShellCommand(const QString &program, const QStringList &args);
