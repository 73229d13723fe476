// "vantri --download LINKS.txt": the links of a file downloaded without the window,
// progress on the terminal, and the exit status.
#include "localsite.h"
#include "testutil.h"

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

namespace {

// Runs the built vantri program as a child process on a file of links, then checks its terminal
// text, its exit status and the files it leaves. writeLinks prepares the input; run waits for the
// end and returns a Result, while start leaves the process with the caller, so a test can send
// SIGINT halfway. downloaded then searches the private folders for what arrived. One local site
// serves the whole suite, but every test gets its own ScopedUserFolders. An exitCode of -1 means
// that the run timed out or did not end normally.
struct Result {
    int exitCode = -1;
    QString out;
};

// Truncate lets a test write several lists to the same path, one after the other.
void writeLinks(const QString &path, const QStringList &lines) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(lines.join("\n").toUtf8() + "\n");
}

// Matches on the folder name anywhere in the path, so unfinished .part files and converted copies
// are listed too; callers narrow the list with filter().
QStringList downloaded(const QString &root) {
    QStringList files;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        if (f.contains("/Downloaded/") || f.contains("/Converted/"))
            files << f;
    }
    return files;
}

class HeadlessDownloadTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_site = std::make_unique<testutil::LocalSite>(); }
    static void TearDownTestSuite() { s_site.reset(); }

    // ASSERT_TRUE needs a void function, so the process comes in by reference and the caller keeps
    // it alive for as long as it must run.
    void start(QProcess &p, const QStringList &args) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        p.setStandardInputFile(QProcess::nullDevice());
        p.start(testutil::installDir() + "/vantri", args);
        ASSERT_TRUE(p.waitForStarted());
    }
    Result run(const QStringList &args) {
        QProcess p;
        start(p, args);
        Result r;
        // After ten minutes the run is given up: the Result keeps -1 and an empty text, which no
        // expected status matches.
        if (!p.waitForFinished(600000)) {
            p.kill();
            p.waitForFinished(2000);
            return r;
        }
        // exitCode() means something only after a normal exit, so a crash is reported as -1.
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        return r;
    }

    testutil::ScopedUserFolders folders;
    static inline std::unique_ptr<testutil::LocalSite> s_site;
};

} // namespace

TEST_F(HeadlessDownloadTest, EveryLinkArrivesOrTheStatusSaysSo) {
    ASSERT_TRUE(s_site->ok());
    const QString links = folders.root() + "/links.txt";
    // The empty entry adds a blank line at the end of the file, which must not count as a link
    // that failed.
    writeLinks(links, {s_site->url("page.html"), ""});
    const Result ok = run({"--download", links});
    EXPECT_EQ(ok.exitCode, 0) << ok.out.toStdString();
    EXPECT_TRUE(ok.out.contains("Done")) << ok.out.toStdString();
    EXPECT_TRUE(ok.out.contains("All files arrived."));
    const QStringList files = downloaded(folders.root());
    // The converted copy is in the list as well, so only the Downloaded folder is counted.
    EXPECT_EQ(files.filter("/Downloaded/").size(), 1) << files.join(" ").toStdString();

    // A link that cannot be added and one that is not a web link: status 1.
    writeLinks(links,
               {s_site->url("missing.html"), "--exec=touch /tmp/x", s_site->url("clip.mp4")});
    // Of the three entries two fail and clip.mp4 remains, so the message counts 2 and the status
    // is 1, not 2.
    const Result some = run({"--download", links});
    EXPECT_EQ(some.exitCode, 1) << some.out.toStdString();
    EXPECT_TRUE(some.out.contains("Couldn't find any formats")) << some.out.toStdString();
    EXPECT_TRUE(some.out.contains("Not a web link"));
    EXPECT_TRUE(some.out.contains("2 links could not be added."));

    // Nothing usable at all: status 2.
    writeLinks(links, {"not a link"});
    EXPECT_EQ(run({"--download", links}).exitCode, 2);
    EXPECT_EQ(run({"--download", folders.root() + "/no-such-file.txt"}).exitCode, 2);
}

TEST_F(HeadlessDownloadTest, CtrlCStopsCleanly) {
    ASSERT_TRUE(s_site->ok());
    const QString links = folders.root() + "/links.txt";
    writeLinks(links, {s_site->url("slow/clip.mp4")});
    QProcess p;
    start(p, {"--download", links});
    QString out;
    ASSERT_TRUE(testutil::waitFor(
        [&] {
            // Each read empties the process's buffer, so the pieces are collected; a word cut
            // between two reads is still found in the whole text.
            out += QString::fromUtf8(p.readAllStandardOutput());
            return out.contains("Inspecting");
        },
        120000))
        << out.toStdString();
    QThread::msleep(1000);
    ::kill(pid_t(p.processId()), SIGINT);
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitCode(), 3);
    // No downloader is left behind.
    QThread::msleep(500);
    bool left = false;
    for (const QString &pid : QDir("/proc").entryList(QDir::Dirs)) {
        // Folders of /proc that are not processes have no cmdline file and are skipped. The link
        // identifies a downloader by its arguments, whatever its program is called; vantri itself
        // was given only the path of the list.
        QFile f("/proc/" + pid + "/cmdline");
        if (f.open(QIODevice::ReadOnly) && f.readAll().contains("slow/clip.mp4"))
            left = true;
    }
    EXPECT_FALSE(left);
}

TEST_F(HeadlessDownloadTest, CtrlCThenDownloadingAgainContinuesTheFile) {
    ASSERT_TRUE(s_site->ok());
    const QString links = folders.root() + "/links.txt";
    writeLinks(links, {s_site->url("ranged/clip.mp4?rate=8")});
    QProcess p;
    start(p, {"--download", links});
    QString out;
    // Stopped once part of the file has arrived.
    ASSERT_TRUE(testutil::waitFor(
        [&] {
            out += QString::fromUtf8(p.readAllStandardOutput());
            // More than 16384 bytes in a .part file means that the second run has something to
            // continue from.
            for (const QString &f : downloaded(folders.root()))
                if (f.endsWith(".part") && QFileInfo(f).size() > 16 * 1024)
                    return true;
            return false;
        },
        600000)) // the downloads run at idle priority: slow on a busy machine
        << out.toStdString();
    ::kill(pid_t(p.processId()), SIGINT);
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitCode(), 3);
    const QStringList parts = downloaded(folders.root()).filter(QRegularExpression("\\.part$"));
    ASSERT_EQ(parts.size(), 1);
    EXPECT_TRUE(parts[0].endsWith("/clip.mp4.part")) << parts[0].toStdString();

    // The same list and the same private folders are used again, so this run finds the .part file
    // of the first.
    Result again = run({"--download", links});
    EXPECT_EQ(again.exitCode, 0) << again.out.toStdString();
    EXPECT_TRUE(again.out.contains("Resuming")) << again.out.toStdString();
    // One whole download, nothing partial (the default conversion goes to Converted).
    const QStringList files = downloaded(folders.root()).filter("/Downloaded/");
    ASSERT_EQ(files.size(), 1) << files.join(" ").toStdString();
    EXPECT_TRUE(files[0].endsWith("/Downloaded/clip.mp4"));
    // Comparing the contents, not just the sizes, also shows a wrong join at the point where the
    // download went on.
    EXPECT_EQ(testutil::readFile(files[0]), testutil::readFile(s_site->dir() + "/clip.mp4"));
}
