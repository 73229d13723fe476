/*
 * Follows a command from its text to the output of a real child process. The text is split into
 * arguments, the runner starts the program without a shell, and the console rules turn its raw
 * output into lines. Lines are delivered by signal while the child runs and are also kept in
 * lines(), where a rewritten line appears once. Text that cannot be split is refused by start()
 * and gives no finished signal, while a program that cannot be started still ends with one.
 */
#include "external/commandline.h"
#include "external/consoletext.h"
#include "external/processrunner.h"
#include "testutil.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace {

struct SplitCase {
    const char *text;
    QStringList expected;
};

// Only double quotes group words. Single quotes and backslashes are ordinary characters, so 'c d'
// becomes two arguments, and a pair of double quotes with nothing between them is one empty
// argument.
TEST(CommandLine, SplitsByQuotesAndBlanks) {
    const SplitCase cases[] = {
        {" -y -i \"a b.mp4\"  -c:v copy \"out.mkv\"",
         {"-y", "-i", "a b.mp4", "-c:v", "copy", "out.mkv"}},
        {"", {}},
        {"   ", {}},
        {"\"\"", {""}},
        {"-vf scale=320:-1", {"-vf", "scale=320:-1"}},
        {"\"/tmp/ünïcødé ファイル.mkv\" x", {"/tmp/ünïcødé ファイル.mkv", "x"}},
        {"title=\"a b\" c", {"title=a b", "c"}},
        {"\"-leading dash.mp4\"", {"-leading dash.mp4"}},
        {"a\\b 'c d'", {"a\\b", "'c", "d'"}},
        {"tab\tsep", {"tab", "sep"}},
    };
    for (const auto &c : cases) {
        QStringList args;
        QString error;
        ASSERT_TRUE(SplitCommandLine(QString::fromUtf8(c.text), &args, &error))
            << c.text << " " << error.toStdString();
        EXPECT_EQ(args, c.expected) << c.text;
    }
}

TEST(CommandLine, RefusesAmbiguousQuotes) {
    // The first text has four quotes, so an even count is not enough: its second quote closes and
    // is followed at once by more text. The others have an odd count and leave a quote open.
    for (const char *text :
         {" -i \"my \"quoted\" file.mp4\"", " -i \"a\"b.mp4\"", " \"open", " -i \"x\" -y.mp4\""}) {
        // The list is filled beforehand to show that a refused text leaves the caller's arguments
        // as they were.
        QStringList args{"untouched"};
        QString error;
        EXPECT_FALSE(SplitCommandLine(QString::fromUtf8(text), &args, &error)) << text;
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(args, QStringList{"untouched"});
    }
    EXPECT_FALSE(IsQuotablePath("a\"b"));
    EXPECT_TRUE(IsQuotablePath("a b"));
}

TEST(ConsoleText, ConsoleRules) {
    // One object is used throughout, so each feed goes on from the cursor and the unfinished line
    // the one before left.
    TConsoleText t;
    // Carriage return rewrites, every chunk delivers the unfinished line once.
    EXPECT_EQ(t.feed(u"frame=1 time=00:00:01\r"), QStringList{"frame=1 time=00:00:01"});
    EXPECT_EQ(t.feed(u"frame=2 time=00:00:02\r"), QStringList{"frame=2 time=00:00:02"});
    EXPECT_EQ(t.lines(), QStringList{"frame=2 time=00:00:02"});
    // A shorter rewrite keeps the tail, as a console shows it.
    EXPECT_EQ(t.feed(u"xy\n"), QStringList{"xyame=2 time=00:00:02"});
    // The backspace puts c over b, giving "ac", and the tab moves from column 2 to column 8, which
    // makes six blanks before Z.
    EXPECT_EQ(t.feed(u"ab\bc\tZ\n"), QStringList{"ac      Z"});
    // The length is given because the literal holds a NUL. The six characters are n, NUL, u, bell,
    // l and line feed, and both control characters show as blanks.
    EXPECT_EQ(t.feed(QStringView(u"n\0u\al\n", 6)), QStringList{"n u l"});
    // A line split over chunks is one kept entry.
    EXPECT_EQ(t.feed(u"hal"), QStringList{"hal"});
    // The rest of "half" completes the kept entry, and "next" is delivered although its line is
    // still open.
    EXPECT_EQ(t.feed(u"f\nnext"), (QStringList{"half", "next"}));
    // Already delivered at the end of its chunk: nothing new at the end.
    EXPECT_TRUE(t.finish().isEmpty());
    EXPECT_EQ(t.lines(),
              (QStringList{"xyame=2 time=00:00:02", "ac      Z", "n u l", "half", "next"}));
    t.clear();
    EXPECT_TRUE(t.lines().isEmpty());
    // An empty line counts as a line and is delivered.
    EXPECT_TRUE(t.feed(u"\n").size() == 1);
}

class RunnerTest : public ::testing::Test {
protected:
    // Runs the child to its end and returns the lines in the order they were signalled. The
    // connections are made before start() so that early output or an early end is not missed. They
    // hold references to this call's locals, so use a new runner for each run.
    QStringList runToEnd(TProcessRunner &r, int *code = nullptr) {
        QStringList delivered;
        QObject::connect(&r, &TProcessRunner::lineRead,
                         [&](const QString &l) { delivered.append(l); });
        bool ended = false;
        QObject::connect(&r, &TProcessRunner::finished, [&](int c) {
            ended = true;
            // By the time finished is signalled the runner must already count as idle, so a
            // handler can rely on its state.
            EXPECT_FALSE(r.isRunning());
            EXPECT_EQ(r.processId(), 0);
            if (code)
                *code = c;
        });
        EXPECT_TRUE(r.start()) << r.errorString().toStdString();
        EXPECT_TRUE(testutil::waitFor([&] { return ended; }, 20000));
        return delivered;
    }
};

TEST_F(RunnerTest, RealChildConsoleOutput) {
    TProcessRunner r;
    r.setProgram("/usr/bin/printf");
    // The doubled backslashes leave the escapes for printf itself, and the quotes make them one
    // argument. "two" covers "one" after the carriage return, and the NUL and the bell around x
    // come out as blanks.
    r.setArguments(" \"one\\rtwo\\nab\\bc\\td\\n\\0x\\a\\ndone\"");
    int code = -5;
    runToEnd(r, &code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(r.lines(), (QStringList{"two", "ac      d", " x ", "done"}));
}

// Output that keeps coming is read on the runner's interval, output after a quiet
// spell wakes it at once; either way every line arrives once and in order, and a
// status line rewritten many times between two reads is delivered once per read.
TEST_F(RunnerTest, StreamingAndQuietOutputArriveWholeAndInOrder) {
    // The script has four parts: 30 lines about 10 ms apart, a quiet spell of 0.4 s, 30 lines in
    // one burst, and one status line rewritten 100 times. The bare echo then ends the status line,
    // so its last state is what is kept.
    const QString script = QStringLiteral(
        "i=1; while [ $i -le 30 ]; do echo line$i; sleep 0.01; i=$((i+1)); done; "
        "sleep 0.4; i=31; while [ $i -le 60 ]; do echo line$i; i=$((i+1)); done; "
        "i=1; while [ $i -le 100 ]; do printf 'status %d\\r' $i; sleep 0.005; i=$((i+1)); "
        "done; echo; echo end");
    QStringList expected;
    for (int i = 1; i <= 60; ++i)
        expected << QStringLiteral("line%1").arg(i);
    expected << QStringLiteral("status 100") << QStringLiteral("end");
    // Both a short and a long wait between reads must give the same lines. Only the number of
    // status deliveries may differ.
    for (const int interval : {TProcessRunner::DefaultReadIntervalMs, 300}) {
        SCOPED_TRACE(interval);
        TProcessRunner r;
        r.setReadInterval(interval);
        r.setProgram(QStringLiteral("/bin/sh"));
        r.setArgumentList({QStringLiteral("-c"), script});
        QElapsedTimer clock;
        clock.start();
        int code = -5;
        const QStringList delivered = runToEnd(r, &code);
        const qint64 elapsed = clock.elapsed();
        EXPECT_EQ(code, 0);
        EXPECT_EQ(r.lines(), expected);
        // Status lines are counted apart, since how many of the 100 states are seen depends on
        // timing. The other lines must match exactly.
        QStringList whole;
        int statusDeliveries = 0;
        for (const QString &line : delivered) {
            if (line.startsWith(QStringLiteral("status")))
                ++statusDeliveries;
            else
                whole << line;
        }
        // The status line is taken out for this comparison and put back at index 60, behind the 60
        // numbered lines, so the next interval starts with the full list.
        expected.removeAll(QStringLiteral("status 100"));
        EXPECT_EQ(whole, expected);
        expected.insert(60, QStringLiteral("status 100"));
        EXPECT_GE(statusDeliveries, 1);
        // At most one delivery of the status line per read.
        EXPECT_LE(statusDeliveries, elapsed / (interval * 9 / 10) + 3) << elapsed << " ms";
    }
}

TEST_F(RunnerTest, EmptyProgramTakesFirstPieceAndArgumentsStayWhole) {
    QTemporaryDir dir;
    const QString weird = dir.path() + "/-x ünï €.txt";
    TProcessRunner r;
    r.setProgram(QString());
    // With no program set, the first piece of the text is taken as the program. No shell is
    // involved, so $HOME and '*' reach echo as they stand, single quotes included.
    r.setArguments("\"/bin/echo\" \"" + weird + "\" \"$HOME\" '*'");
    runToEnd(r);
    ASSERT_EQ(r.lines().size(), 1);
    EXPECT_EQ(r.lines().first(), weird + " $HOME '*'");
}

TEST_F(RunnerTest, AmbiguousTextIsRefusedWithoutStarting) {
    TProcessRunner r;
    r.setProgram("/bin/echo");
    r.setArguments(" \"a\"b\" c");
    // The spy is connected before start() so that a finished signal sent from inside it would be
    // counted.
    QSignalSpy ended(&r, &TProcessRunner::finished);
    EXPECT_FALSE(r.start());
    EXPECT_FALSE(r.errorString().isEmpty());
    EXPECT_FALSE(r.isRunning());
    EXPECT_EQ(ended.count(), 0);
}

// Unlike refused text, a missing program lets start() succeed, which runToEnd() checks. The
// failure then arrives as exit code -1 with a "Cannot start" line, so a caller that waits for
// finished is not left hanging.
TEST_F(RunnerTest, MissingProgramStillEnds) {
    TProcessRunner r;
    r.setProgram("/nonexistent/tool");
    r.setArguments(" -v");
    int code = 0;
    runToEnd(r, &code);
    EXPECT_EQ(code, -1);
    ASSERT_FALSE(r.lines().isEmpty());
    EXPECT_TRUE(r.lines().first().startsWith("Cannot start"));
}

TEST_F(RunnerTest, NoTerminalInputAndStdinWhenAsked) {
    TProcessRunner r;
    r.setProgram("/bin/cat");
    r.setArguments("");
    runToEnd(r); // ends at once: input is the null device
    EXPECT_TRUE(r.lines().isEmpty());

    TProcessRunner p;
    p.setProgram("/bin/sh");
    p.setArguments(" -c \"read a; echo got $a\"");
    // Without this the child gets the null device, as cat did above, and its read would find the
    // end of input at once.
    p.setKeepStdinOpen(true);
    bool ended = false;
    QObject::connect(&p, &TProcessRunner::finished, [&](int) { ended = true; });
    ASSERT_TRUE(p.start());
    // The shell's read waits for a line end, and the text passed here has none of its own.
    EXPECT_TRUE(p.writeLine("hello"));
    EXPECT_TRUE(testutil::waitFor([&] { return ended; }, 10000));
    EXPECT_EQ(p.lines(), QStringList{"got hello"});
}

// An orphan that was killed may stay a zombie where nobody reaps it: gone all the same.
bool pidAlive(qint64 pid) {
    return testutil::processAlive(pid);
}

TEST_F(RunnerTest, KillTakesTheWholeProcessGroup) {
    QTemporaryDir dir;
    const QString pidFile = dir.path() + "/child.pid";
    TProcessRunner r;
    r.setProgram("/bin/sh");
    // The double quotes are for the runner's splitter and the single quotes are left for the
    // shell, around the path. $! is the process number of the sleep, and wait keeps the shell
    // alive as its parent.
    r.setArguments(" -c \"sleep 30 & echo $! > '" + pidFile + "'; wait\"");
    bool ended = false;
    QObject::connect(&r, &TProcessRunner::finished, [&](int) { ended = true; });
    ASSERT_TRUE(r.start());
    // The shell creates the file before echo writes to it, so the test waits for content and not
    // just for the file.
    ASSERT_TRUE(testutil::waitFor([&] { return QFileInfo(pidFile).size() > 0; }, 10000));
    QFile f(pidFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const qint64 grandchild = f.readAll().trimmed().toLongLong();
    ASSERT_GT(grandchild, 0);
    EXPECT_TRUE(r.isRunning());
    r.terminate(500);
    EXPECT_TRUE(testutil::waitFor([&] { return ended; }, 10000));
    // The sleep is a child of the shell and not of the runner. Ending the shell alone would leave
    // it running.
    EXPECT_TRUE(testutil::waitFor([&] { return !pidAlive(grandchild); }, 30000));
}

TEST_F(RunnerTest, IdlePriorityReachesTheChild) {
    TProcessRunner r;
    r.setProgram("/bin/sh");
    // Field 19 of the stat file is the nice value. /proc/self is cut itself, which inherits the
    // value from the shell the runner started, and its name has no blank that would shift the
    // fields.
    r.setArguments(" -c \"cut -d' ' -f19 /proc/self/stat\"");
    r.setIdlePriority(true);
    runToEnd(r);
    ASSERT_EQ(r.lines().size(), 1);
    EXPECT_EQ(r.lines().first().trimmed(), "19");

    TProcessRunner normal;
    normal.setProgram("/bin/sh");
    normal.setArguments(" -c \"cut -d' ' -f19 /proc/self/stat\"");
    runToEnd(normal);
    ASSERT_EQ(normal.lines().size(), 1);
    // The test may itself run with a changed priority, so the child is compared with this process
    // and not with 0.
    EXPECT_EQ(normal.lines().first().trimmed(), QString::number(::getpriority(PRIO_PROCESS, 0)));
}

} // namespace
