#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// A shared folder seen under another name on a remote host: a local path that begins
// with Local is the remote path that begins with Remote.
struct TPathMap {
    QString Local;
    QString Remote;
    bool operator==(const TPathMap &) const = default;
};

// One remote host of the hosts list: how to reach it with ssh, how many jobs it runs
// at a time and where it sees the local folders.
struct TRemoteHost {
    int Slots = 1;
    QString User;           // empty: ssh's default
    QString Host;           // name or address
    int Port = 0;           // 0: ssh's default
    QStringList SshOptions; // further ssh options given in the line (-i, -F, -o)
    QList<TPathMap> PathMaps;
    QString Login; // the line as written, without the slot count
    int LineNumber = 0;

    // "user@host:port" for messages.
    QString Name() const;
    bool operator==(const TRemoteHost &) const = default;
};

// Reads a hosts list, one host a line, in GNU parallel's --sshlogin form:
//   [N/]host   [N/]user@host   [N/]ssh [-p PORT] [-l USER] [-i KEY] [-F CONFIG] [-o OPT]
//   [user@]host
// N is the number of jobs the host runs at a time (1 when left out). A line of the form
// "LOCAL = REMOTE" (both absolute paths) maps a shared folder for the host above it.
// Blank lines and lines beginning with "#" are skipped. Lines that cannot be read are
// left out, each with one message in *errors ("line 3: ...").
QList<TRemoteHost> ParseHostList(const QStringList &lines, QStringList *errors);
QList<TRemoteHost> ParseHostList(const QString &text, QStringList *errors);

// The remote name of a local path: the mapping with the longest local prefix that
// covers the path (as a whole folder name), or the path itself when none does.
QString MapRemotePath(const QList<TPathMap> &maps, const QString &localPath);
