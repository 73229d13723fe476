// The remote command and the host check against a private sshd on 127.0.0.1.
#include "run/remotecommand.h"
#include "run/remotehost.h"

#include "privatesshd.h"
#include "testutil.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

using namespace testutil;

namespace {

// Builds local ssh command lines from a host line and a tool step or check request, runs them as
// real processes against the fixture's sshd, and judges the exit code, the output and the files
// left behind. The host line goes through ParseHostList; the output of a check goes on to
// ParseRemoteCheck together with the exit code. Client and server share one machine, so the tests
// can look at the remote side's files and processes directly. Commands that end by themselves go
// through RunLocal, while the stop and lost-host tests keep their own QProcess to act while the
// tool runs.
TRemoteHost HostFrom(const QString &line) {
    QStringList errors;
    const QList<TRemoteHost> hosts = ParseHostList(QStringList{line}, &errors);
    EXPECT_EQ(hosts.size(), 1) << errors.join("; ").toStdString();
    // value(0) gives a default host when the line was refused, where an index would be out of
    // range. The expectation above has already failed the test by then.
    return hosts.value(0);
}

// Runs a local command to its end; returns the merged output.
QString RunLocal(const TLocalCommand &cmd, int *exitCode, int timeoutMs = 120000) {
    QProcess p;
    // ssh reports its own errors on stderr; merged, they reach the caller in the same text as the
    // tool's output.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(cmd.Program, cmd.Arguments);
    // False means a timeout or a program that did not start. Both end as -1, which no normal exit
    // code can equal, and the second wait reaps the killed process.
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        *exitCode = -1;
    } else {
        *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
    return QString::fromUtf8(p.readAll());
}

TRemoteCheckResult Check(const TRemoteHost &host, const TRemoteCheckRequest &request) {
    int code = -1;
    const QString out = RunLocal(RemoteCheckCommand(host, request, TSshSettings()), &code);
    return ParseRemoteCheck(request, out.split('\n', Qt::SkipEmptyParts), code);
}

class RemoteSsh : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Sshd.ok())
            GTEST_SKIP() << Sshd.skipReason().toStdString();
    }
    // GoogleTest makes a new fixture for each test, so a test may kill its sshd without harm to
    // the next one.
    PrivateSshd Sshd;
    QTemporaryDir Dir;
};

TEST_F(RemoteSsh, HostCheckLogsInFindsToolsAndRefusesWhatItMust) {
    TRemoteCheckRequest request;
    // The local folder of a tool does not matter on the host: this path is reported below as plain
    // "ffmpeg:".
    request.Tools = {"/somewhere/local/ffmpeg", "mencoder"};
    request.ReadFolders = {Dir.path()};
    request.WriteFolders = {Dir.path()};

    TRemoteCheckResult good = Check(HostFrom(Sshd.hostLine()), request);
    EXPECT_TRUE(good.Ok) << good.Reason.toStdString() << Sshd.log().toStdString();
    ASSERT_EQ(good.Versions.size(), 2);
    EXPECT_TRUE(good.Versions[0].startsWith("ffmpeg: ffmpeg version"));
    EXPECT_TRUE(good.Versions[1].startsWith("mencoder: MEncoder"))
        << good.Versions[1].toStdString();

    const TRemoteCheckResult wrongKey = Check(HostFrom(Sshd.hostLine(1, true)), request);
    EXPECT_FALSE(wrongKey.Ok);
    EXPECT_TRUE(wrongKey.Reason.contains("Host key verification failed"))
        << wrongKey.Reason.toStdString();

    TRemoteHost closed = HostFrom(Sshd.hostLine());
    // Only the port changes after parsing, so key and user still fit and the refusal comes from
    // the connection itself.
    closed.Port = closedPort();
    const TRemoteCheckResult refused = Check(closed, request);
    EXPECT_FALSE(refused.Ok);
    EXPECT_TRUE(refused.Reason.startsWith("cannot log in:")) << refused.Reason.toStdString();
    EXPECT_TRUE(refused.Reason.contains("refused")) << refused.Reason.toStdString();

    // Seen through a mapping that leads nowhere on the host.
    TRemoteHost mapped = HostFrom(Sshd.hostLine());
    mapped.PathMaps = {{Dir.path(), "/nonexistent/share"}};
    const TRemoteCheckResult unseen = Check(mapped, request);
    // The reason names the local folder, not the mapped /nonexistent/share, since that is the name
    // the user knows.
    EXPECT_EQ(unseen.Reason, "cannot see the folder " + Dir.path());
}

// A host key that does not match: the tool never runs.
TEST_F(RemoteSsh, WrongHostKeySendsNoJob) {
    TToolStep step;
    step.Program = "touch";
    step.Arguments.AddPath(Dir.filePath("ran"));
    // Starts at 0 so that the expected 255 can only come from the run.
    int code = 0;
    const QString out =
        RunLocal(RemoteStepCommand(HostFrom(Sshd.hostLine(1, true)), step, TSshSettings()), &code);
    EXPECT_EQ(code, SshConnectionLost);
    EXPECT_TRUE(out.contains("Host key verification failed")) << out.toStdString();
    EXPECT_FALSE(QFile::exists(Dir.filePath("ran")));
}

// Source names that a shell would read as code go through as names.
TEST_F(RemoteSsh, AwkwardNamesAreConvertedAndNothingRuns) {
    // Covers both kinds of quote, command substitution, a command separator, double blanks,
    // letters outside ASCII and a leading dash.
    const QStringList names = {"say \"hi\".mkv",       "it's.mkv",           "$(touch pwned).mkv",
                               "a;touch pwned2;b.mkv", "`touch pwned3`.mkv", "two  blanks .mkv",
                               "Grüße ☃ ø.mkv",        "-dash.mkv"};
    const QString shared = Dir.filePath("share");
    const QString remoteView = Dir.filePath("remote view");
    QDir().mkpath(shared);
    // The host sees the shared folder under another name.
    QFile::link(shared, remoteView);
    TRemoteHost host = HostFrom(Sshd.hostLine());
    // The mapped folder has a blank in its own name. Both names lead to the same files, so the
    // output can be probed under its local path.
    host.PathMaps = {{shared, remoteView}};
    for (const QString &name : names) {
        const QString source = shared + "/" + name;
        ASSERT_TRUE(QFile::copy(clipSmall(), source));
        TToolStep step;
        step.Program = "/usr/bin/ffmpeg";
        step.Arguments.Add({"-nostdin", "-y", "-i"}).AddPath(source).Add({"-c", "copy"});
        // The output keeps the awkward name as its stem, so each name is tried for reading and for
        // writing.
        step.Arguments.AddPath(source + ".out.mkv");
        int code = -1;
        const QString out = RunLocal(RemoteStepCommand(host, step, TSshSettings()), &code);
        EXPECT_EQ(code, 0) << name.toStdString() << out.toStdString();
        const Probe p = probe(source + ".out.mkv");
        EXPECT_EQ(p.videoStreams, 1) << name.toStdString();
        EXPECT_EQ(p.audioStreams, 1) << name.toStdString();
    }
    // The touch commands in the names use relative paths, so a file they made would land in the
    // shell's working folder, for an ssh log-in the home folder. The temporary folder itself must
    // hold no file at all, only the share and the link to it.
    const QStringList stray = QDir(Dir.path()).entryList(QDir::Files) +
                              QDir(shared).entryList({"pwned*"}) +
                              QDir(QDir::homePath()).entryList({"pwned*"});
    EXPECT_TRUE(stray.isEmpty()) << stray.join(", ").toStdString();
}

// Starts a remote tool that runs for minutes; its command line carries marker.
TToolStep LongStep(const QString &output) {
    TToolStep step;
    step.Program = "ffmpeg";
    // With -re the generated picture is read at its own speed, so -t 600 lasts about ten minutes.
    // A tool that is gone within the 30-second waits below did not simply finish.
    step.Arguments
        .Add({"-nostdin", "-y", "-re", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=5", "-t",
              "600", "-c:v", "mpeg4"})
        .AddPath(output);
    return step;
}

// Stop ends the local ssh's process group, as the slot does; the remote tool ends too.
TEST_F(RemoteSsh, StoppingTheLocalSshEndsTheRemoteTool) {
    const QString output = Dir.filePath("stopped marker.avi");
    const TLocalCommand cmd =
        RemoteStepCommand(HostFrom(Sshd.hostLine()), LongStep(output), TSshSettings());
    QProcess ssh;
    ssh.setProcessChannelMode(QProcess::MergedChannels);
    // Runs in the child before ssh starts and makes it the leader of a new process group, whose id
    // is its pid. The negative pid given to kill below then reaches that group and not the test
    // program.
    ssh.setChildProcessModifier([] { setpgid(0, 0); });
    ssh.start(cmd.Program, cmd.Arguments);
    ASSERT_TRUE(ssh.waitForStarted());
    // A matching command line alone does not prove that the tool is at work; the output file does.
    ASSERT_TRUE(waitFor(
        [&] { return processesMentioning(output).size() >= 1 && QFile::exists(output); }, 60000))
        << QString::fromUtf8(ssh.readAll()).toStdString();
    ::kill(-pid_t(ssh.processId()), SIGTERM);
    EXPECT_TRUE(ssh.waitForFinished(30000));
    EXPECT_TRUE(waitFor([&] { return processesMentioning(output).isEmpty(); }, 30000))
        << "left running: " << processesMentioning(output).size();
}

// The host goes down mid-job: ssh says 255 and no tool is left behind.
TEST_F(RemoteSsh, LostHostEndsSshWith255AndLeavesNoTool) {
    const QString output = Dir.filePath("lost marker.avi");
    const TLocalCommand cmd =
        RemoteStepCommand(HostFrom(Sshd.hostLine()), LongStep(output), TSshSettings());
    QProcess ssh;
    ssh.setProcessChannelMode(QProcess::MergedChannels);
    ssh.start(cmd.Program, cmd.Arguments);
    ASSERT_TRUE(waitFor(
        [&] { return processesMentioning(output).size() >= 1 && QFile::exists(output); }, 60000));
    Sshd.kill();
    // The exit code means something only once ssh has ended, so a timeout must stop the test here.
    ASSERT_TRUE(ssh.waitForFinished(60000));
    EXPECT_EQ(ssh.exitCode(), SshConnectionLost);
    EXPECT_TRUE(waitFor([&] { return processesMentioning(output).isEmpty(); }, 30000))
        << "left running: " << processesMentioning(output).size();
}

} // namespace
