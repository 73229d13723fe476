/*
 * Checks how the text of a host list becomes hosts, how a tool step becomes ssh arguments around
 * one quoted remote command, and how the answer of the remote check becomes a verdict. No server
 * is contacted: RunAsLoginShell hands the remote command, which is the last ssh argument, to a
 * local bash, so quoting and exit statuses are tried for real. Building the check script and
 * reading its answer need the same request, because the answer refers to tools and folders by
 * number. The script test also needs ffmpeg and mencoder on this machine.
 */
#include "run/remotecommand.h"
#include "run/remotehost.h"

#include "testutil.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct HostCase {
    const char *line;
    int jobs;
    const char *user;
    const char *host;
    int port;
    QStringList options;
};

TEST(HostList, ReadsParallelLoginLines) {
    // A count before the slash sets the slots, 1 without it. User and port end up in their own
    // fields whichever way they are written, and other options stay in order: "3/ssh -p 2222 -l me
    // beta" gives 3 slots, port 2222, user me, host beta and no options. Quotes keep "/home/me/my
    // key" one word.
    const QList<HostCase> cases = {
        {"alpha", 1, "", "alpha", 0, {}},
        {"4/alpha.example.org", 4, "", "alpha.example.org", 0, {}},
        {"2/me@10.0.0.7", 2, "me", "10.0.0.7", 0, {}},
        {"ssh -p 2222 me@beta", 1, "me", "beta", 2222, {}},
        {"3/ssh -p 2222 -l me beta", 3, "me", "beta", 2222, {}},
        {"  8/ssh -i \"/home/me/my key\" -o Compression=yes gamma  ",
         8,
         "",
         "gamma",
         0,
         {"-i", "/home/me/my key", "-o", "Compression=yes"}},
        {"ssh -F /tmp/cfg 127.0.0.1", 1, "", "127.0.0.1", 0, {"-F", "/tmp/cfg"}},
    };
    for (const HostCase &c : cases) {
        QStringList errors;
        const QList<TRemoteHost> hosts = ParseHostList(QStringList{c.line}, &errors);
        ASSERT_EQ(hosts.size(), 1) << c.line << " " << errors.join("; ").toStdString();
        EXPECT_TRUE(errors.isEmpty()) << c.line;
        const TRemoteHost &h = hosts.first();
        EXPECT_EQ(h.Slots, c.jobs) << c.line;
        EXPECT_EQ(h.User, QString(c.user)) << c.line;
        EXPECT_EQ(h.Host, QString(c.host)) << c.line;
        EXPECT_EQ(h.Port, c.port) << c.line;
        EXPECT_EQ(h.SshOptions, c.options) << c.line;
        EXPECT_EQ(h.LineNumber, 1);
    }
}

TEST(HostList, SkipsCommentsKeepsMappingsAndNamesBadLines) {
    const QString text = "# render farm\n"
                         "\n"
                         "2/alpha\n"
                         "/srv/media = /mnt/media/\n"
                         "/home/me/out=/data/out\n"
                         "0/beta\n"              // 6: no slots
                         "/srv/x = /y\n"         // 7: its host was refused
                         "ssh -p 99999 gamma\n"  // 8
                         "ssh -t gamma\n"        // 9
                         "ssh gamma uptime\n"    // 10
                         "-oProxyCommand=evil\n" // 11
                         "me;rm@host\n"          // 12
                         ":\n"                   // 13
                         "delta\n"
                         "relative = /x\n" // 15
                         "alpha beta\n"    // 16
                         "ssh -p\n";       // 17
    QStringList errors;
    const QList<TRemoteHost> hosts = ParseHostList(text, &errors);
    ASSERT_EQ(hosts.size(), 2);
    EXPECT_EQ(hosts[0].Host, "alpha");
    EXPECT_EQ(hosts[0].LineNumber, 3);
    EXPECT_EQ(hosts[0].PathMaps,
              (QList<TPathMap>{{"/srv/media", "/mnt/media"}, {"/home/me/out", "/data/out"}}));
    EXPECT_EQ(hosts[1].Host, "delta");
    EXPECT_TRUE(hosts[1].PathMaps.isEmpty());
    QStringList lineNumbers;
    for (const QString &e : errors)
        lineNumbers << e.section(':', 0, 0);
    EXPECT_EQ(lineNumbers,
              QStringList({"line 6", "line 7", "line 8", "line 9", "line 10", "line 11", "line 12",
                           "line 13", "line 15", "line 16", "line 17"}))
        << errors.join("\n").toStdString();
    EXPECT_EQ(errors.at(8), "line 15: a folder mapping is \"/local/folder = /remote/folder\"");
    EXPECT_EQ(errors.at(1), "line 7: a folder mapping must follow its host's line");
}

TEST(HostList, RefusesZeroSlots) {
    QStringList errors;
    EXPECT_TRUE(ParseHostList(QStringList{"0/beta"}, &errors).isEmpty());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().startsWith("line 1: the number of jobs"))
        << errors.first().toStdString();
}

TEST(PathMapping, LongestWholeFolderPrefixWins) {
    // The shorter /srv stands first, so taking the first match would fail. A prefix must end at a
    // folder boundary: /srv/mediax doesn't match /srv/media and falls back to /srv, giving
    // /net/srv/mediax. Mapping to "/" must not double the slash, so /home/me/x.mkv becomes /x.mkv.
    const QList<TPathMap> maps = {
        {"/srv", "/net/srv"}, {"/srv/media", "/mnt/m"}, {"/home/me", "/"}};
    const QList<QPair<QString, QString>> cases = {
        {"/srv/media/a b.mkv", "/mnt/m/a b.mkv"},
        {"/srv/media", "/mnt/m"},
        {"/srv/mediax/a.mkv", "/net/srv/mediax/a.mkv"},
        {"/srv/other/a.mkv", "/net/srv/other/a.mkv"},
        {"/home/me/x.mkv", "/x.mkv"},
        {"/home/meter/x.mkv", "/home/meter/x.mkv"},
        {"/tmp/a.mkv", "/tmp/a.mkv"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MapRemotePath(maps, c.first), c.second) << c.first.toStdString();
    EXPECT_EQ(MapRemotePath({}, "/a/b"), "/a/b");
    // A local "/" takes in every absolute path, and the separator it swallows has to come back
    // between /remote and a/b.
    EXPECT_EQ(MapRemotePath({{"/", "/remote"}}, "/a/b"), "/remote/a/b");
}

// ssh keeps the first value it is given for an option, so the fixed StrictHostKeyChecking=yes wins
// over the host line's no only while it stands in front.
TEST(RemoteCommand, SshArgumentsCarryTheFixedOptionsFirst) {
    QStringList errors;
    const TRemoteHost host =
        ParseHostList(QStringList{"2/ssh -p 2200 -o StrictHostKeyChecking=no me@beta",
                                  "/srv/media = /mnt/media"},
                      &errors)
            .first();
    TToolStep step;
    step.Program = "/opt/vantri/tools/ffmpeg";
    // Words added with AddPath go through the folder mapping: the /srv/media file moves to
    // /mnt/media, while /tmp/o.mkv matches no mapping and stays as it is.
    step.Arguments.Add("-i").AddPath("/srv/media/it's $(x).mkv").Add("-y").AddPath("/tmp/o.mkv");
    TSshSettings settings;
    settings.ConnectTimeout = 7;
    const TLocalCommand cmd = RemoteStepCommand(host, step, settings);
    EXPECT_EQ(cmd.Program, "ssh");
    // -T asks for no terminal. ssh goes on looking for options after the host name, so -- ends
    // them and the remote command can't be taken for one.
    const QStringList expectedHead = {"-T",
                                      "-o",
                                      "BatchMode=yes",
                                      "-o",
                                      "StrictHostKeyChecking=yes",
                                      "-o",
                                      "ConnectTimeout=7",
                                      "-o",
                                      "ServerAliveInterval=10",
                                      "-o",
                                      "ServerAliveCountMax=3",
                                      "-p",
                                      "2200",
                                      "-o",
                                      "StrictHostKeyChecking=no",
                                      "me@beta",
                                      "--"};
    ASSERT_EQ(cmd.Arguments.size(), expectedHead.size() + 1);
    EXPECT_EQ(cmd.Arguments.mid(0, expectedHead.size()), expectedHead);
    EXPECT_EQ(cmd.Arguments.last(),
              RemoteToolCommand("ffmpeg", {"-i", "/mnt/media/it's $(x).mkv", "-y", "/tmp/o.mkv"}));
    EXPECT_EQ(SshLoginLine(host, settings),
              "2/ssh -o BatchMode=yes -o StrictHostKeyChecking=yes -o ConnectTimeout=7 -o "
              "ServerAliveInterval=10 -o ServerAliveCountMax=3 -p 2200 -o "
              "StrictHostKeyChecking=no me@beta");
    EXPECT_EQ(RemoteToolName("C:/tools/MEncoder.exe"), "MEncoder");
}

// Runs a remote command text the way sshd does: the login shell gets it with -c.
QString RunAsLoginShell(const QString &command, const QString &dir, int *exitCode) {
    QProcess sh;
    sh.setWorkingDirectory(dir);
    sh.setProcessChannelMode(QProcess::MergedChannels);
    sh.start("bash", {"-c", command});
    EXPECT_TRUE(sh.waitForFinished(30000));
    *exitCode = sh.exitCode();
    return QString::fromUtf8(sh.readAll());
}

TEST(RemoteCommand, RemoteShellGetsEveryWordBackAndTheExitStatus) {
    QTemporaryDir dir;
    const QStringList names = {"plain.mkv",
                               "say \"hi\".mkv",
                               "it's.mkv",
                               "$(touch pwned)",
                               "a;touch pwned2;b",
                               "`touch pwned3`",
                               "tab\tand  blanks",
                               "Grüße ☃.ogg",
                               "line\nbreak",
                               "-dash",
                               "*",
                               ""};
    int code = -1;
    // printf repeats its format until the arguments run out, so each word comes back in brackets
    // of its own. A word split in two would give extra brackets, and the empty name has to show as
    // [].
    const QString out = RunAsLoginShell(RemoteToolCommand("printf", QStringList{"[%s]\\n"} + names),
                                        dir.path(), &code);
    EXPECT_EQ(code, 0);
    QString expected;
    for (const QString &n : names)
        expected += "[" + n + "]\n";
    EXPECT_EQ(out, expected);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());

    // ssh uses 255 for its own failures, so a tool's 255 is passed on as 254 to keep the two
    // apart. A tool killed by a signal gives 128 plus the signal's number, 137 for signal 9.
    const QList<QPair<QString, int>> statuses = {
        {"exit 0", 0}, {"exit 3", 3}, {"exit 255", 254}, {"kill -9 $$", 128 + 9}};
    for (const auto &s : statuses) {
        RunAsLoginShell(RemoteToolCommand("sh", {"-c", s.first}), dir.path(), &code);
        EXPECT_EQ(code, s.second) << s.first.toStdString();
    }
    // The tool runs in a session of its own: its process group is its own pid.
    const QString ids = RunAsLoginShell(
        RemoteToolCommand("sh", {"-c", "echo $$ $(ps -o pgid= -p $$) $(ps -o sid= -p $$)"}),
        dir.path(), &code);
    // ps pads its numbers, so the blanks are collapsed before the split into pid, process group
    // and session. With all three equal, a signal to the group reaches the tool and not the shell
    // that started it.
    const QStringList parts = ids.simplified().split(' ');
    ASSERT_EQ(parts.size(), 3) << ids.toStdString();
    EXPECT_EQ(parts[0], parts[1]);
    EXPECT_EQ(parts[0], parts[2]);
}

TEST(RemoteCheck, ScriptFindsToolsAndFoldersByPosition) {
    QTemporaryDir dir;
    const QString readable = dir.filePath("src dir $(x)");
    const QString readOnly = dir.filePath("ro");
    QDir().mkpath(readable);
    QDir().mkpath(readOnly);
    TRemoteCheckRequest request;
    // The folder of the first tool is dropped: its version is expected under plain ffmpeg. The
    // second can't be found, which leaves one version in the list and makes that tool the reason.
    request.Tools = {"/usr/local/bin/ffmpeg", "surely-no-such-tool"};
    request.ReadFolders = {readable};
    request.WriteFolders = {readable};
    TRemoteHost host;
    host.Host = "localhost";
    const TLocalCommand cmd = RemoteCheckCommand(host, request, TSshSettings());
    int code = -1;
    QStringList lines =
        RunAsLoginShell(cmd.Arguments.last(), dir.path(), &code).split('\n', Qt::SkipEmptyParts);
    TRemoteCheckResult result = ParseRemoteCheck(request, lines, code);
    EXPECT_FALSE(result.Ok);
    EXPECT_EQ(result.Reason, "surely-no-such-tool not found");
    ASSERT_EQ(result.Versions.size(), 1);
    EXPECT_TRUE(result.Versions.first().startsWith("ffmpeg: ffmpeg version"))
        << result.Versions.first().toStdString();

    request.Tools = {"ffmpeg", "mencoder"};
    lines = RunAsLoginShell(RemoteCheckCommand(host, request, TSshSettings()).Arguments.last(),
                            dir.path(), &code)
                .split('\n', Qt::SkipEmptyParts);
    result = ParseRemoteCheck(request, lines, code);
    EXPECT_TRUE(result.Ok) << result.Reason.toStdString();
    EXPECT_EQ(result.Versions.size(), 2);

    request.ReadFolders = {dir.filePath("gone")};
    lines = RunAsLoginShell(RemoteCheckCommand(host, request, TSshSettings()).Arguments.last(),
                            dir.path(), &code)
                .split('\n', Qt::SkipEmptyParts);
    result = ParseRemoteCheck(request, lines, code);
    EXPECT_EQ(result.Reason, "cannot see the folder " + dir.filePath("gone"));
}

TEST(RemoteCheck, ReadsWhatSshSaysWhenTheLoginFails) {
    // The check asks for setsid after the requested tools, and one count runs through tools and
    // folders: ffmpeg is 0, setsid 1 and /out 2.
    TRemoteCheckRequest request;
    request.Tools = {"ffmpeg"};
    request.WriteFolders = {"/out"};
    struct Case {
        QStringList lines;
        int status;
        bool ok;
        QString reason;
    };
    // Status 255 without a begin marker is a failed log-in, explained by what ssh printed or by
    // "no answer" when it printed nothing. Between the markers each number needs an answer, so an
    // end marker after tool 0 alone means the check ended early. Lines before the begin marker,
    // such as a greeting, are ignored.
    const QList<Case> cases = {
        {{"Host key verification failed."},
         255,
         false,
         "cannot log in: Host key verification failed."},
        {{}, 255, false, "cannot log in: no answer"},
        {{"vantri-check-begin", "tool 0 found ffmpeg version 6", "tool 1 found",
          "folder 2 readonly", "vantri-check-end"},
         0,
         false,
         "cannot write to the folder /out"},
        {{"vantri-check-begin", "tool 0 found ffmpeg version 6", "tool 1 missing", "folder 2 ok",
          "vantri-check-end"},
         0,
         false,
         "setsid not found"},
        {{"vantri-check-begin", "tool 0 found ffmpeg version 6", "vantri-check-end"},
         0,
         false,
         "the check ended early"},
        {{"motd line", "vantri-check-begin", "tool 0 found ffmpeg version 6", "tool 1 found",
          "folder 2 ok", "vantri-check-end"},
         0,
         true,
         ""},
    };
    for (const Case &c : cases) {
        const TRemoteCheckResult r = ParseRemoteCheck(request, c.lines, c.status);
        EXPECT_EQ(r.Ok, c.ok) << c.lines.join("|").toStdString();
        EXPECT_EQ(r.Reason, c.reason) << c.lines.join("|").toStdString();
    }
}

} // namespace
