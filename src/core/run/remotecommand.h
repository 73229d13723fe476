#pragma once

#include "remotehost.h"

#include "external/toolstep.h"

#include <QString>
#include <QStringList>

// A command to start locally: the program and its argument list.
struct TLocalCommand {
    QString Program;
    QStringList Arguments;
    bool operator==(const TLocalCommand &) const = default;
};

// How every connection to a remote host is made.
struct TSshSettings {
    static constexpr int DefaultConnectTimeout = 10;
    QString Program = QStringLiteral("ssh");
    int ConnectTimeout = DefaultConnectTimeout; // seconds
    // A private folder (mode 0700) for the sockets of shared connections: the commands
    // use a host's master connection (SshMasterCommand) while it is up and connect on
    // their own otherwise. Empty: every command connects on its own.
    QString ControlFolder;
};

// The exit status ssh gives when the connection failed or broke; the remote side
// never passes it on from a tool (a tool's 255 comes back as 254).
constexpr int SshConnectionLost = 255;

// The options every connection gets, before the host's own (ssh keeps the first
// value it is given): key-based login only, host keys checked against the known
// hosts, a connect timeout, a broken connection noticed.
QStringList SshFixedOptions(const TSshSettings &settings);

// ssh's arguments for running remoteCommand (a text for the remote shell) on the host:
// -T, the fixed options, the shared connection's options, the host's port, user and own
// options, the host, "--" and the command.
QStringList SshArguments(const TRemoteHost &host, const QString &remoteCommand,
                         const TSshSettings &settings);

// The longest control folder name that leaves room for a socket name in it (a Unix
// socket's path has a small limit).
constexpr int MaxControlFolderLength = 60;

// The local ssh command that holds the host's master connection, which the commands
// of SshArguments share while it runs (settings.ControlFolder must be set). It logs in
// with the same options, runs nothing and ends when it is ended or the connection
// breaks.
TLocalCommand SshMasterCommand(const TRemoteHost &host, const TSshSettings &settings);

// The remote command text that runs program with args on the host: every word quoted
// for the remote shell, the tool in a process group of its own that ends (TERM, then
// KILL after two seconds) when the command's standard input ends (the local ssh was
// stopped, the connection broke), and the tool's exit status passed back. The local
// ssh's standard input must stay open, unwritten, while the tool runs.
QString RemoteToolCommand(const QString &program, const QStringList &args);

// The local ssh command that runs the step on the host: the tool found by its name on
// the host, every path argument mapped through the host's folder mappings.
TLocalCommand RemoteStepCommand(const TRemoteHost &host, const TToolStep &step,
                                const TSshSettings &settings);

// The remote name of the step's tool: its file name.
QString RemoteToolName(const QString &program);

// What a host check asks: the tools that must be found by name, the folders that must
// be there (Read) and be writable (Write), all as local paths.
struct TRemoteCheckRequest {
    QStringList Tools;
    QStringList ReadFolders;
    QStringList WriteFolders;
};

// The local ssh command that checks a host: it logs in, looks for "setsid" and each
// tool (printing the first line of its version text) and for each folder through the
// host's mappings. Prints lines read by ParseRemoteCheck.
TLocalCommand RemoteCheckCommand(const TRemoteHost &host, const TRemoteCheckRequest &request,
                                 const TSshSettings &settings);

struct TRemoteCheckResult {
    bool Ok = false;
    QString Reason;       // why the host is left out
    QStringList Versions; // "ffmpeg: ffmpeg version 5.1 ..." per tool
};

// Reads a check's output and ssh's exit status.
TRemoteCheckResult ParseRemoteCheck(const TRemoteCheckRequest &request, const QStringList &lines,
                                    int exitStatus);

// One host line for GNU parallel's --sshloginfile: the slot count and the ssh command
// with the fixed options and the host's own.
QString SshLoginLine(const TRemoteHost &host, const TSshSettings &settings);
