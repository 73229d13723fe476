/*
 * Turns the text of a hosts list into host records and translates local paths into a host's own.
 * Each line that is neither blank nor a "#" comment is read either as a folder mapping or as a
 * login. A mapping is attached to the host accepted before it, so line order matters. A bad line
 * adds an error and is left out while the reading goes on. The mappings are stored without
 * trailing slashes, and the path lookup relies on that form.
 */
#include "remotehost.h"

#include "external/commandline.h"

#include <QRegularExpression>

namespace {

constexpr int MaxSlotsPerHost = 64;

// The first character cannot be "-", so a host name can never reach ssh looking like an option.
bool ValidHost(const QString &host) {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9._:-]*$"));
    return re.match(host).hasMatch();
}

bool ValidUser(const QString &user) {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9._-]*$"));
    return re.match(user).hasMatch();
}

// Reads "[user@]host" into the host; false with *error when it is not one.
bool ReadDestination(const QString &text, TRemoteHost *host, QString *error) {
    // Without "@" the index is -1, so the user is empty and mid(0) takes the whole text as the
    // host. With several, the last one splits: "a@b@c" gives the user "a@b", which ValidUser
    // refuses.
    const int at = int(text.lastIndexOf(QLatin1Char('@')));
    const QString user = at >= 0 ? text.left(at) : QString();
    const QString name = text.mid(at + 1);
    if (at >= 0 && !ValidUser(user)) {
        *error = QStringLiteral("\"%1\" is not a user name").arg(user);
        return false;
    }
    if (!ValidHost(name)) {
        *error = QStringLiteral("\"%1\" is not a host name").arg(name);
        return false;
    }
    if (at >= 0)
        host->User = user;
    host->Host = name;
    return true;
}

// Port 0 is refused because a Port of 0 stands for "none given" in Name() and in the ssh
// arguments. On failure *port keeps its value.
bool ReadPort(const QString &text, int *port) {
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < 1 || value > 65535)
        return false;
    *port = value;
    return true;
}

// The part after "ssh": options, then the destination as the last word.
bool ReadSshCommand(const QStringList &words, TRemoteHost *host, QString *error) {
    QString destination;
    for (int i = 1; i < words.size(); ++i) {
        const QString &word = words.at(i);
        if (!destination.isEmpty()) {
            *error = QStringLiteral("\"%1\" after the host; a remote command cannot be given here")
                         .arg(word);
            return false;
        }
        if (!word.startsWith(QLatin1Char('-'))) {
            destination = word;
            continue;
        }
        // Only the separate form is known: "-p 2222" is read, "-p2222" is refused as unsupported.
        // Each option here takes a value, which the code below counts on.
        static const QStringList withValue = {"-p", "-l", "-i", "-F", "-o"};
        if (!withValue.contains(word)) {
            *error = QStringLiteral("the ssh option %1 is not supported here").arg(word);
            return false;
        }
        if (i + 1 >= words.size()) {
            *error = QStringLiteral("the ssh option %1 needs a value").arg(word);
            return false;
        }
        // Steps over the value, so that the loop does not take it for the destination.
        const QString value = words.at(++i);
        if (word == QLatin1String("-p")) {
            if (!ReadPort(value, &host->Port)) {
                *error = QStringLiteral("\"%1\" is not a port number").arg(value);
                return false;
            }
        } else if (word == QLatin1String("-l")) {
            if (!ValidUser(value)) {
                *error = QStringLiteral("\"%1\" is not a user name").arg(value);
                return false;
            }
            host->User = value;
        } else {
            host->SshOptions << word << value;
        }
    }
    if (destination.isEmpty()) {
        *error = QStringLiteral("no host after ssh");
        return false;
    }
    // ReadDestination overwrites User when the destination has an "@", so the -l name is kept for
    // comparison. "-l bob host" keeps bob, "-l bob bob@host" passes and "-l bob amy@host" is
    // refused.
    const QString userFromOption = host->User;
    if (!ReadDestination(destination, host, error))
        return false;
    if (!userFromOption.isEmpty() && destination.contains(QLatin1Char('@')) &&
        host->User != userFromOption) {
        *error = QStringLiteral("two different user names");
        return false;
    }
    return true;
}

bool ReadHostLine(const QString &line, TRemoteHost *host, QString *error) {
    // "4/ssh -p 2222 box" gives the count 4 and the login "ssh -p 2222 box". Without the prefix,
    // Slots keeps its default.
    static const QRegularExpression slotsRe(QStringLiteral("^(\\d+)/(.*)$"));
    QString login = line;
    const QRegularExpressionMatch m = slotsRe.match(line);
    if (m.hasMatch()) {
        bool ok = false;
        const int count = m.captured(1).toInt(&ok);
        // toInt also fails on a digit string too long for an int, so such a count gets the same
        // message.
        if (!ok || count < 1 || count > MaxSlotsPerHost) {
            *error = QStringLiteral("the number of jobs must be 1 to %1").arg(MaxSlotsPerHost);
            return false;
        }
        host->Slots = count;
        login = m.captured(2).trimmed();
    }
    if (login == QLatin1String(":")) {
        *error = QStringLiteral("\":\" (this computer) is set by the number of processes, not "
                                "in the hosts list");
        return false;
    }
    QStringList words;
    QString splitError;
    if (!SplitCommandLine(login, &words, &splitError) || words.isEmpty()) {
        *error = splitError.isEmpty() ? QStringLiteral("no host") : splitError;
        return false;
    }
    host->Login = login;
    if (words.first() == QLatin1String("ssh"))
        return ReadSshCommand(words, host, error);
    if (words.size() > 1) {
        *error = QStringLiteral("one host a line; write \"ssh -p PORT user@host\" for options");
        return false;
    }
    return ReadDestination(words.first(), host, error);
}

// The line must contain "=", which the caller has checked. The first one splits, so the remote
// folder may contain "=" but the local one may not.
bool ReadPathMap(const QString &line, TPathMap *map, QString *error) {
    const int eq = int(line.indexOf(QLatin1Char('=')));
    QString local = line.left(eq).trimmed();
    QString remote = line.mid(eq + 1).trimmed();
    if (!local.startsWith(QLatin1Char('/')) || !remote.startsWith(QLatin1Char('/'))) {
        *error = QStringLiteral("a folder mapping is \"/local/folder = /remote/folder\"");
        return false;
    }
    // MapRemotePath expects a "/" right after the local folder's name, so "/data/" is stored as
    // "/data". The size test keeps the root "/" from becoming empty.
    while (local.size() > 1 && local.endsWith(QLatin1Char('/')))
        local.chop(1);
    while (remote.size() > 1 && remote.endsWith(QLatin1Char('/')))
        remote.chop(1);
    map->Local = local;
    map->Remote = remote;
    return true;
}

} // namespace

QString TRemoteHost::Name() const {
    QString name = User.isEmpty() ? Host : User + QLatin1Char('@') + Host;
    if (Port != 0)
        name += QLatin1Char(':') + QString::number(Port);
    return name;
}

QList<TRemoteHost> ParseHostList(const QStringList &lines, QStringList *errors) {
    QList<TRemoteHost> hosts;
    bool lastHostRead = false; // a mapping belongs to the host line right above it
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        QString error;
        // An ssh line may hold "=" in an option, as in "2/ssh -o Compression=yes box"; this keeps
        // it from being read as a mapping.
        static const QRegularExpression sshLine(QStringLiteral("^(\\d+/)?\\s*ssh\\s"));
        if (line.contains(QLatin1Char('=')) && !sshLine.match(line).hasMatch()) {
            TPathMap map;
            // Nothing to do here: ReadPathMap has already set the error, which is reported below.
            if (!ReadPathMap(line, &map, &error)) {
            } else if (hosts.isEmpty() || !lastHostRead) {
                error = QStringLiteral("a folder mapping must follow its host's line");
            } else {
                hosts.last().PathMaps.append(map);
            }
        } else {
            TRemoteHost host;
            host.LineNumber = i + 1;
            // A refused host line clears the flag, so the mappings under it are reported instead
            // of going to the host before it.
            lastHostRead = ReadHostLine(line, &host, &error);
            if (lastHostRead)
                hosts.append(host);
        }
        if (!error.isEmpty() && errors)
            errors->append(QStringLiteral("line %1: %2").arg(i + 1).arg(error));
    }
    return hosts;
}

QList<TRemoteHost> ParseHostList(const QString &text, QStringList *errors) {
    return ParseHostList(text.split(QLatin1Char('\n')), errors);
}

// The longest matching local folder wins, whatever the order of the mappings; of two equal ones
// the first is kept. A path that no mapping covers comes back unchanged.
QString MapRemotePath(const QList<TPathMap> &maps, const QString &localPath) {
    const TPathMap *best = nullptr;
    for (const TPathMap &map : maps) {
        // Only whole folder names match: "/data" covers "/data/a.mkv" but not "/database/a.mkv".
        // The at() stays in range because a path that starts with the folder and differs from it
        // is longer.
        const bool covers =
            localPath == map.Local || (localPath.startsWith(map.Local) &&
                                       (map.Local == QLatin1String("/") ||
                                        localPath.at(map.Local.size()) == QLatin1Char('/')));
        if (covers && (!best || map.Local.size() > best->Local.size()))
            best = &map;
    }
    if (!best)
        return localPath;
    // The path already starts with the "/" that is the local folder, so it is appended whole:
    // "/a.mkv" under "/mnt" becomes "/mnt/a.mkv".
    if (best->Local == QLatin1String("/"))
        return best->Remote == QLatin1String("/") ? localPath : best->Remote + localPath;
    // With "/data = /srv/media", "/data/in/a.mkv" leaves "/in/a.mkv" and gives
    // "/srv/media/in/a.mkv".
    QString rest = localPath.mid(best->Local.size());
    // The rest brings its own slash, so adding the root would give "//in". An empty rest, the
    // mapped folder itself, falls through and gives "/".
    if (best->Remote == QLatin1String("/") && !rest.isEmpty())
        return rest;
    return best->Remote + rest;
}
