// The export for GNU parallel, run with parallel against a private sshd on 127.0.0.1.
#include "run/parallelexport.h"
#include "run/remotehost.h"

#include "privatesshd.h"
#include "testutil.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace testutil;

namespace {

// Builds real two-step ffmpeg jobs, exports them, writes the job and host files to a temporary
// folder and lets a shell run the exported command. Success is judged by the exit code, by probing
// each output and by the server's log, which must show a login. SetUp has to succeed first, since
// it makes the output folder that Job and RunExport use. The last test needs neither server nor
// tools: it compares the generated text for one hand-made job, with a shared folder and with file
// transfer.
class ParallelExport : public ::testing::Test {
protected:
    // GTEST_SKIP returns from SetUp and keeps the test body from running, so a machine without the
    // server or the tool reports a skip instead of a failure.
    void SetUp() override {
        if (!Sshd.ok())
            GTEST_SKIP() << Sshd.skipReason().toStdString();
        if (QStandardPaths::findExecutable("parallel").isEmpty())
            GTEST_SKIP() << "needs GNU parallel (Debian's parallel, installed by scripts/setup.sh)";
        Out = Dir.filePath("out");
        QDir().mkpath(Out);
    }

    // Two steps: a copy into an intermediate, then a conversion of it.
    TToolJob Job(const QString &name) {
        const QString source = Dir.filePath(name + ".mkv");
        // QFile::copy does not overwrite, so the names within one test have to differ.
        QFile::copy(clipSmall(), source);
        const QString middle = Dir.filePath(name + ".mid.mkv");
        TToolJob job;
        job.Caption = name;
        job.SourceFileName = source;
        TToolStep copy;
        copy.Program = "/usr/bin/ffmpeg";
        // With -nostdin ffmpeg leaves standard input alone, and -y lets it replace an existing
        // file without asking, as nobody is there to answer.
        copy.Arguments.Add({"-nostdin", "-y", "-i"})
            .AddPath(source)
            .Add({"-c", "copy"})
            .AddPath(middle);
        // Reads what the first step wrote, so the exported line has to keep the two steps in order
        // on the same host.
        TToolStep convert;
        convert.Program = "/usr/bin/ffmpeg";
        convert.Arguments.Add({"-nostdin", "-y", "-i"})
            .AddPath(middle)
            .Add({"-c:v", "mpeg4", "-c:a", "mp2"});
        // The same path RunExport probes afterwards, built from the job's name.
        convert.CheckFile = Out + "/" + name + ".avi";
        convert.Arguments.AddPath(convert.CheckFile);
        job.Steps << copy << convert;
        return job;
    }

    void RunExport(bool shared, const QStringList &names) {
        Names = names;
        QStringList errors;
        const QList<TRemoteHost> hosts = ParseHostList(QStringList{Sshd.hostLine(2)}, &errors);
        QList<TToolJob> jobs;
        for (const QString &name : Names)
            jobs << Job(name);
        const QString jobFile = Dir.filePath("jobs");
        const QString hostsFile = Dir.filePath("hosts");
        const TParallelExport e =
            ExportForParallel(jobs, hosts, shared, jobFile, hostsFile, TSshSettings());
        // A job that can't be exported is left out with a note, so notes here mean lost jobs.
        EXPECT_TRUE(e.Notes.isEmpty()) << e.Notes.join("\n").toStdString();
        ASSERT_EQ(e.JobLines.size(), Names.size());
        QFile j(jobFile), h(hostsFile);
        ASSERT_TRUE(j.open(QIODevice::WriteOnly) && h.open(QIODevice::WriteOnly));
        j.write((e.JobLines.join("\n") + "\n").toUtf8());
        h.write((e.HostLines.join("\n") + "\n").toUtf8());
        // Closing flushes both files; the command below reads them from disk.
        j.close();
        h.close();
        QProcess p;
        // A relative name touched by a local shell lands in this folder, where the check for stray
        // files looks.
        p.setWorkingDirectory(Dir.path());
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start("sh", {"-c", e.Command});
        ASSERT_TRUE(p.waitForFinished(600000));
        const QString output = QString::fromUtf8(p.readAll());
        EXPECT_EQ(p.exitCode(), 0) << e.Command.toStdString() << "\n" << output.toStdString();
        for (const QString &name : Names) {
            const Probe probed = probe(Out + "/" + name + ".avi");
            EXPECT_EQ(probed.videoStreams, 1) << name.toStdString() << output.toStdString();
            EXPECT_EQ(probed.audioStreams, 1) << name.toStdString();
        }
        // Had a shell executed part of a file name, its touch would have left a pwned file, either
        // in the working folder or in the home folder where a remote login starts.
        const QStringList stray =
            QDir(Dir.path()).entryList({"pwned*"}) + QDir(QDir::homePath()).entryList({"pwned*"});
        EXPECT_TRUE(stray.isEmpty());
        // Shows that the work went through ssh and was not just run locally.
        EXPECT_GE(Sshd.log().count("Accepted publickey"), 1);
    }

    PrivateSshd Sshd;
    QTemporaryDir Dir;
    QString Out;
    QStringList Names;
    // Quotes, command substitution, a command separator, a double blank and non-ASCII letters:
    // each breaks if a layer of quoting is missing.
    const QStringList AwkwardNames = {"plain", "it's \"quoted\"", "$(touch pwned)",
                                      "a;touch pwned2", "Grüße  ☃"};
};

TEST_F(ParallelExport, SharedFolderJobFileRunsOnTheHost) {
    RunExport(true, AwkwardNames);
}

// Uses plain names, because a quote in a source name gets a job left out of the transfer export.
TEST_F(ParallelExport, TransferJobFileSendsSourcesAndFetchesOutputs) {
    const QString work = QDir::homePath() + "/.parallel/tmp";
    // Taken before the run, so folders left there by other runs don't fail the comparison.
    const QStringList before = QDir(work).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    RunExport(false, {"first", "second-2", "third_3"});
    // The host's work folder of the run is gone again.
    EXPECT_EQ(QDir(work).entryList(QDir::Dirs | QDir::NoDotAndDotDot), before);
}

TEST(ParallelExportLines, CommandAndLinesAreExact) {
    TRemoteHost host;
    host.Host = "beta";
    host.Slots = 3;
    // Applies to the shared export, where /srv/out/a.avi becomes /mnt/out/a.avi; the transfer
    // lines keep /srv.
    host.PathMaps = {{"/srv", "/mnt"}};
    TToolJob job;
    job.Caption = "x";
    job.SourceFileName = "/srv/a b.mkv";
    TToolStep step;
    step.Program = "/opt/tools/ffmpeg";
    step.Arguments.Add("-i").AddPath("/srv/a b.mkv").AddPath("/srv/out/a.avi");
    step.CheckFile = "/srv/out/a.avi";
    job.Steps << step;
    TParallelExport shared =
        ExportForParallel({job}, {host}, true, "jobs", "my hosts", TSshSettings());
    EXPECT_EQ(shared.JobLines, QStringList{"ffmpeg -i '/mnt/a b.mkv' /mnt/out/a.avi"});
    EXPECT_EQ(shared.Command, "parallel --sshloginfile 'my hosts' --jobs 100% :::: jobs");
    EXPECT_EQ(shared.HostLines.size(), 1);
    EXPECT_TRUE(shared.HostLines.first().startsWith("3/ssh -o BatchMode=yes"));
    job.SourceFileName = "/srv/a.mkv";
    // Index 1 is the input path, after -i at index 0; it has to follow the changed source name.
    job.Steps.first().Arguments.Set(1, "/srv/a.mkv");
    TParallelExport transfer =
        ExportForParallel({job}, {host}, false, "jobs", "hosts", TSshSettings());
    // Three columns split by tabs: the file to send, the file to fetch and the command, which the
    // {1}, {2} and {3} below pick up. The command names the files relative to the part after /./.
    EXPECT_EQ(transfer.JobLines,
              QStringList{"/srv/./a.mkv\t/srv/out/./a.avi\tffmpeg -i a.mkv a.avi"});
    EXPECT_EQ(transfer.Command,
              "parallel --sshloginfile hosts --jobs 100% --workdir ... --colsep '\t' "
              "--transferfile '{1}' --return '{2}' --cleanup sh -c '{3}' :::: jobs");
    job.SourceFileName = "/srv/it's.mkv";
    transfer = ExportForParallel({job}, {host}, false, "jobs", "hosts", TSshSettings());
    EXPECT_TRUE(transfer.JobLines.isEmpty());
    EXPECT_EQ(transfer.Notes.size(), 1);
    // The \t is a real tab inside the folder name; written to the line it would shift the columns.
    job.SourceFileName = "/srv/tab\there/a.mkv";
    transfer = ExportForParallel({job}, {host}, false, "jobs", "hosts", TSshSettings());
    EXPECT_TRUE(transfer.JobLines.isEmpty());
    EXPECT_EQ(transfer.Notes, QStringList{"x left out: a name holds a tab or a line break."});
}

} // namespace
