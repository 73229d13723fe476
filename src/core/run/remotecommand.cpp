#include "remotecommand.h"

#include <QFileInfo>

namespace {

// Runs "$@" in a session of its own, so that its whole process group can be ended.
// The shell's standard input is the session's channel, which the local ssh keeps open
// and never writes: it ends when the local ssh ends, the connection breaks or, on a
// shared connection, the session's channel is closed. A watcher blocked on reading it
// then ends the tool's group: ssh without a terminal sends no hangup of its own, and
// the login's sshd process (the shell's parent) outlives the channel on a shared
// connection. The tool gets neither the channel nor a terminal input. The watcher holds
// no output stream, so the connection closes as soon as the tool ends. A tool's own
// 255 is passed back as 254: 255 is ssh's "connection lost".
const char ToolScript[] = "exec 3<&0 </dev/null\n"
                          "setsid \"$@\" 3<&- &\n"
                          "p=$!\n"
                          "( while read -r _ <&3; do :; done\n"
                          "  kill -TERM -- \"-$p\" 2>/dev/null || kill -TERM \"$p\"\n"
                          "  sleep 2\n"
                          "  kill -KILL -- \"-$p\" 2>/dev/null ) >/dev/null 2>&1 &\n"
                          "k=$!\n"
                          "exec 3<&-\n"
                          "wait \"$p\"\n"
                          "s=$?\n"
                          "kill \"$k\" 2>/dev/null\n"
                          "[ \"$s\" -eq 255 ] && s=254\n"
                          "exit \"$s\"\n";

// Pairs of kind and value: t (a tool: found by name, its version's first line), s (a
// program that must only be there), r (a folder to read), w (a folder to write).
// Answers by position, so that no name has to fit into an output line.
const char CheckScript[] =
    "echo vantri-check-begin\n"
    "i=0\n"
    "while [ $# -ge 2 ]; do\n"
    "  k=$1; v=$2; shift 2\n"
    "  case $k in\n"
    "  t) if p=$(command -v \"$v\"); then\n"
    "       echo \"tool $i found $(\"$p\" -version 2>&1 </dev/null | head -n 1)\"\n"
    "     else echo \"tool $i missing\"; fi ;;\n"
    "  s) if command -v \"$v\" >/dev/null 2>&1; then echo \"tool $i found\";\n"
    "     else echo \"tool $i missing\"; fi ;;\n"
    "  r) if [ -d \"$v\" ] && [ -r \"$v\" ] && [ -x \"$v\" ]; then echo \"folder $i ok\";\n"
    "     else echo \"folder $i missing\"; fi ;;\n"
    "  w) if [ ! -d \"$v\" ]; then echo \"folder $i missing\";\n"
    "     elif [ -w \"$v\" ] && [ -x \"$v\" ]; then echo \"folder $i ok\";\n"
    "     else echo \"folder $i readonly\"; fi ;;\n"
    "  esac\n"
    "  i=$((i+1))\n"
    "done\n"
    "echo vantri-check-end\n";

const char SessionProgram[] = "setsid";

// "exec sh -c SCRIPT NAME ARGS...": the login shell (whatever it is) reads only quoted
// words and hands them to a POSIX sh, which gets the arguments as "$@".
QString ShellScriptCommand(const QString &script, const QString &name, const QStringList &args) {
    QString text =
        QStringLiteral("exec sh -c ") + ShellQuoted(script) + QLatin1Char(' ') + ShellQuoted(name);
    for (const QString &arg : args)
        text += QLatin1Char(' ') + ShellQuoted(arg);
    return text;
}

} // namespace

QStringList SshFixedOptions(const TSshSettings &settings) {
    return {QStringLiteral("-o"), QStringLiteral("BatchMode=yes"),
            QStringLiteral("-o"), QStringLiteral("StrictHostKeyChecking=yes"),
            QStringLiteral("-o"), QStringLiteral("ConnectTimeout=%1").arg(settings.ConnectTimeout),
            QStringLiteral("-o"), QStringLiteral("ServerAliveInterval=10"),
            QStringLiteral("-o"), QStringLiteral("ServerAliveCountMax=3")};
}

namespace {

QStringList HostOptions(const TRemoteHost &host) {
    QStringList args;
    if (host.Port != 0)
        args << QStringLiteral("-p") << QString::number(host.Port);
    args << host.SshOptions;
    return args;
}

QString Destination(const TRemoteHost &host) {
    return host.User.isEmpty() ? host.Host : host.User + QLatin1Char('@') + host.Host;
}

} // namespace

namespace {

// ssh expands "%" in the path; %C is a hash of this computer, the host, port and user.
QString ControlPath(const TSshSettings &settings) {
    QString folder = settings.ControlFolder;
    folder.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return QStringLiteral("ControlPath=") + folder + QStringLiteral("/%C");
}

} // namespace

QStringList SshArguments(const TRemoteHost &host, const QString &remoteCommand,
                         const TSshSettings &settings) {
    QStringList args{QStringLiteral("-T")};
    args << SshFixedOptions(settings);
    // The master connection when it is up; a connection of its own otherwise.
    if (!settings.ControlFolder.isEmpty())
        args << QStringLiteral("-o") << QStringLiteral("ControlMaster=no") << QStringLiteral("-o")
             << ControlPath(settings);
    args << HostOptions(host) << Destination(host) << QStringLiteral("--") << remoteCommand;
    return args;
}

TLocalCommand SshMasterCommand(const TRemoteHost &host, const TSshSettings &settings) {
    QStringList args{QStringLiteral("-N"), QStringLiteral("-T")};
    args << SshFixedOptions(settings);
    // In the foreground, as this program's child: it ends with the run.
    args << QStringLiteral("-o") << QStringLiteral("ControlMaster=yes") << QStringLiteral("-o")
         << QStringLiteral("ControlPersist=no") << QStringLiteral("-o") << ControlPath(settings);
    args << HostOptions(host) << Destination(host);
    return {settings.Program, args};
}

QString RemoteToolCommand(const QString &program, const QStringList &args) {
    return ShellScriptCommand(QString::fromLatin1(ToolScript), QStringLiteral("vantri-remote"),
                              QStringList{program} + args);
}

QString RemoteToolName(const QString &program) {
    QString name = QFileInfo(program).fileName();
    if (name.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        name.chop(4);
    return name;
}

TLocalCommand RemoteStepCommand(const TRemoteHost &host, const TToolStep &step,
                                const TSshSettings &settings) {
    QStringList args;
    const TCommandArgs &local = step.Arguments;
    for (int i = 0; i < local.Size(); ++i)
        args << (local.IsPath(i) ? MapRemotePath(host.PathMaps, local.At(i)) : local.At(i));
    const QString command = RemoteToolCommand(RemoteToolName(step.Program), args);
    return {settings.Program, SshArguments(host, command, settings)};
}

TLocalCommand RemoteCheckCommand(const TRemoteHost &host, const TRemoteCheckRequest &request,
                                 const TSshSettings &settings) {
    QStringList args;
    for (const QString &tool : request.Tools)
        args << QStringLiteral("t") << RemoteToolName(tool);
    args << QStringLiteral("s") << QString::fromLatin1(SessionProgram);
    for (const QString &folder : request.ReadFolders)
        args << QStringLiteral("r") << MapRemotePath(host.PathMaps, folder);
    for (const QString &folder : request.WriteFolders)
        args << QStringLiteral("w") << MapRemotePath(host.PathMaps, folder);
    const QString command =
        ShellScriptCommand(QString::fromLatin1(CheckScript), QStringLiteral("vantri-check"), args);
    return {settings.Program, SshArguments(host, command, settings)};
}

TRemoteCheckResult ParseRemoteCheck(const TRemoteCheckRequest &request, const QStringList &lines,
                                    int exitStatus) {
    TRemoteCheckResult result;
    const int begin = int(lines.indexOf(QStringLiteral("vantri-check-begin")));
    const int end = int(lines.indexOf(QStringLiteral("vantri-check-end")));
    if (begin < 0 || end < begin) {
        // ssh says why on its last line ("Permission denied (publickey).",
        // "Host key verification failed.", "connect to host ... Connection refused").
        QString said;
        for (int i = int(lines.size()) - 1; i >= 0 && said.isEmpty(); --i)
            said = lines.at(i).trimmed();
        result.Reason =
            exitStatus == SshConnectionLost
                ? QStringLiteral("cannot log in: %1")
                      .arg(said.isEmpty() ? QStringLiteral("no answer") : said)
                : QStringLiteral("the check did not run (exit status %1)").arg(exitStatus);
        return result;
    }
    const int toolCount = int(request.Tools.size()) + 1;
    const int readCount = int(request.ReadFolders.size());
    const int total = toolCount + readCount + int(request.WriteFolders.size());
    QList<bool> answered(total, false);
    for (int i = begin + 1; i < end; ++i) {
        const QString &line = lines.at(i);
        const QStringList words = line.split(QLatin1Char(' '));
        if (words.size() < 3)
            continue;
        bool ok = false;
        const int index = words.at(1).toInt(&ok);
        if (!ok || index < 0 || index >= total)
            continue;
        answered[index] = true;
        const QString &state = words.at(2);
        if (words.at(0) == QLatin1String("tool") && index < toolCount) {
            const QString name = index < toolCount - 1 ? RemoteToolName(request.Tools.at(index))
                                                       : QString::fromLatin1(SessionProgram);
            if (state != QLatin1String("found")) {
                if (result.Reason.isEmpty())
                    result.Reason = QStringLiteral("%1 not found").arg(name);
            } else if (index < toolCount - 1) {
                result.Versions << name + QStringLiteral(": ") +
                                       words.mid(3).join(QLatin1Char(' '));
            }
        } else if (words.at(0) == QLatin1String("folder") && index >= toolCount) {
            const int f = index - toolCount;
            const QString folder =
                f < readCount ? request.ReadFolders.at(f) : request.WriteFolders.at(f - readCount);
            if (state == QLatin1String("missing") && result.Reason.isEmpty())
                result.Reason = QStringLiteral("cannot see the folder %1").arg(folder);
            else if (state == QLatin1String("readonly") && result.Reason.isEmpty())
                result.Reason = QStringLiteral("cannot write to the folder %1").arg(folder);
        }
    }
    if (result.Reason.isEmpty() && answered.contains(false))
        result.Reason = QStringLiteral("the check ended early");
    if (result.Reason.isEmpty() && exitStatus != 0)
        result.Reason = QStringLiteral("the check ended with exit status %1").arg(exitStatus);
    result.Ok = result.Reason.isEmpty();
    return result;
}

QString SshLoginLine(const TRemoteHost &host, const TSshSettings &settings) {
    QStringList words{settings.Program};
    words << SshFixedOptions(settings) << HostOptions(host) << Destination(host);
    QString text = QString::number(host.Slots) + QLatin1Char('/');
    for (int i = 0; i < words.size(); ++i)
        text += (i ? QStringLiteral(" ") : QString()) + ShellQuoted(words.at(i));
    return text;
}
