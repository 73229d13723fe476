/*
 * Checks how a tool's argument list is built and turned into text, and how a job of several steps
 * reports its end. One argument list has two text forms: Text() puts plain double quotes around
 * paths, while ShellText() quotes so that a real shell gives back the same values. The job tests
 * set step fields by hand and start no process.
 */
#include "external/commandargs.h"
#include "external/toolstep.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(CommandArgs, RendersPathsQuotedAndKeepsValuesAsTheyAre)
{
    TCommandArgs args;
    args.Add("-y").Add("-i").AddPath("/tmp/say \"hi\".mkv").Add({"-c:v", "copy"});
    args.AddPath("out.mkv");
    // Text() does not escape the quotes inside the name, so it cannot be split back into the same
    // values. Values() keeps each argument exact.
    EXPECT_EQ(args.Text(), " -y -i \"/tmp/say \"hi\".mkv\" -c:v copy \"out.mkv\"");
    EXPECT_EQ(args.Values(),
              QStringList({"-y", "-i", "/tmp/say \"hi\".mkv", "-c:v", "copy", "out.mkv"}));
    EXPECT_TRUE(args.IsPath(2));
    EXPECT_FALSE(args.IsPath(3));
    QString error;
    // The text is split by blanks and quotes and appended, so the list grows from 6 to 8 values.
    EXPECT_TRUE(args.AddText(" -preset  \"very fast\"", &error));
    EXPECT_EQ(args.Values().mid(6), QStringList({"-preset", "very fast"}));
    EXPECT_FALSE(args.AddText("-x \"open", &error));
    // Still 8: text with an open quote adds nothing, not even the "-x" before it.
    EXPECT_EQ(args.Size(), 8);
}

// Whatever a name holds, the shell text gives the shell back the same arguments.
TEST(CommandArgs, ShellTextRoundTripsThroughARealShell)
{
    const QStringList names = {"plain.mkv",  "say \"hi\".mkv", "it's.mkv", "$(touch x)",
                               "a;b`c`.mkv", "tab\there",      "",         "-dash",
                               "Grüße ☃.ogg", "back\\slash",   "~home",    "*.mkv"};
    QTemporaryDir dir;
    TCommandArgs args;
    for (const QString &name : names)
        args.Add(name);
    QProcess sh;
    sh.setWorkingDirectory(dir.path());
    // Each argument is printed with a NUL behind it, the one character an argument cannot hold, so
    // names with blanks, tabs or quotes stay apart.
    sh.start("sh", {"-c", "for a in" + args.ShellText() + "; do printf '%s\\0' \"$a\"; done"});
    ASSERT_TRUE(sh.waitForFinished(10000));
    QStringList got = QString::fromUtf8(sh.readAllStandardOutput()).split(QChar(0));
    // The last NUL leaves an empty piece after the split, which is not an argument. The empty name
    // in the list is kept.
    got.removeLast();
    EXPECT_EQ(got, names);
    // The file x would appear if the shell had run the $(touch x) name as a command.
    EXPECT_FALSE(QFile::exists(dir.filePath("x")));
    EXPECT_EQ(ShellQuoted("a-b_c.d/e:f=g"), "a-b_c.d/e:f=g");
    EXPECT_EQ(ShellCommand("ffmpeg", {"-i", "a b"}), "ffmpeg -i 'a b'");
}

TEST(ToolJob, DoneOnlyWhenEveryStepIsDone)
{
    TToolJob job;
    // A job without steps is not done, and it has no failed step either.
    EXPECT_FALSE(job.Done());
    EXPECT_EQ(job.FailedStep(), -1);
    job.Steps.resize(2);
    job.Steps[0].Done = true;
    job.Steps[0].End = TJobEnd::Exited;
    EXPECT_FALSE(job.Done());
    EXPECT_EQ(job.FailedStep(), -1);
    job.Steps[1].End = TJobEnd::Exited;
    job.Steps[1].ExitStatus = 1;
    // Step 1 has exited with status 1 and is not marked done, so its index is reported. Before it
    // had ended the result was -1.
    EXPECT_EQ(job.FailedStep(), 1);
    EXPECT_EQ(StepEndText(job.Steps[1]), "exit code 1");
    job.Steps[1].Done = true;
    EXPECT_TRUE(job.Done());
}

} // namespace
