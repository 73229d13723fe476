// The in-memory logs, the encoder slot logs, the log files and the diagnostic ZIP.
#include "app/diagnosticreport.h"
#include "app/services.h"
#include "logs/diagnosticbundle.h"
#include "logs/encoderslotlog.h"
#include "logs/logfiles.h"
#include "logs/logs.h"
#include "run/jobslot.h"
#include "run/progresslist.h"
#include "run/slotlogsource.h"
#include "testutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <zip.h>

namespace {

// Checks the logs from single lines in memory up to the finished archive. Slot logs are built from
// command lines and console output, either given directly or taken from a job that really ran, and
// the archive tests pack such logs with a settings file and a picture. Files are written for real
// and read back, the archive through libzip. The archive tests share a fixture whose bundle()
// returns a filled description; Write() only creates the archive, while MakeDiagnosticBundle()
// also tells the user the outcome.
QByteArray readFile(const QString &path) {
    QFile f(path);
    // A missing file reads like an empty one, so tests that care about the difference ask
    // QFileInfo::exists().
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Creates the parent folders first, so callers can name a path in a folder that does not exist
// yet. Existing content is replaced.
void writeFile(const QString &path, const QByteArray &data) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

struct ZipEntry {
    QString name;
    QByteArray data;
    int method = -1;
};

// An archive that cannot be opened gives an empty list, which the callers' checks on the number of
// entries then report. Entries keep the order they have in the archive.
QList<ZipEntry> readZip(const QString &path) {
    QList<ZipEntry> entries;
    int err = 0;
    zip_t *za = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
    if (!za)
        return entries;
    const zip_int64_t count = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_index(za, i, 0, &st);
        ZipEntry e;
        // The name in st belongs to the archive and is gone after zip_close(), so it is copied
        // here.
        e.name = QString::fromUtf8(st.name);
        e.method = st.comp_method;
        zip_file_t *f = zip_fopen_index(za, i, 0);
        if (f) {
            // zip_fread() writes into raw memory, so the array must first have the full
            // uncompressed size.
            e.data.resize(static_cast<qsizetype>(st.size));
            zip_fread(f, e.data.data(), st.size);
            zip_fclose(f);
        }
        entries << e;
    }
    zip_close(za);
    return entries;
}

TEST(Logs, AddToLogStampsLinesOfTheTwoLogsOnly) {
    TLogs logs;
    int changes = 0;
    QObject::connect(&logs, &TLogs::logChanged, [&](int) { ++changes; });
    logs.AddToLog(0, QStringLiteral("Encoding took 00:01:05"));
    logs.AddToLog(0, QString());
    logs.AddToLog(6, QStringLiteral("Renaming command: \"x\""));
    // These numbers belong to neither log: the lines must be dropped without a signal.
    for (int other : {1, 3, 5, 7, -1})
        logs.AddToLog(other, QStringLiteral("nowhere"));

    ASSERT_EQ(logs.MainLog.size(), 2);
    // "[" date and time "] " message.
    const QRegularExpression stamped(
        QStringLiteral("^\\[[^\\]]*\\d[^\\]]*\\] Encoding took 00:01:05$"));
    // The pattern asks only for a digit inside the brackets, which leaves the date format open.
    EXPECT_TRUE(stamped.match(logs.MainLog.at(0)).hasMatch()) << logs.MainLog.at(0).toStdString();
    // An empty message stays an empty line, without a stamp.
    EXPECT_EQ(logs.MainLog.at(1), QString());
    ASSERT_EQ(logs.DVDCMDLog.size(), 1);
    EXPECT_TRUE(logs.DVDCMDLog.at(0).endsWith(QStringLiteral("] Renaming command: \"x\"")));
    EXPECT_TRUE(logs.MPlayerLogList.isEmpty());
    EXPECT_TRUE(logs.OtherLog.isEmpty());
    EXPECT_TRUE(logs.DVDLog.isEmpty());
    // Two lines for log 0 and one for log 6 make three signals; the five rejected calls add none.
    EXPECT_EQ(changes, 3);
}

TEST(Logs, EncoderSlotLogListsCommandLinesThenConsoleOutput) {
    // A slot the run did not use: the three headings and nothing else.
    EXPECT_EQ(
        EncoderSlotLog(3, {}, {}),
        (QStringList{QStringLiteral("Encoder 3 log"), QStringLiteral("Encoder 3 command lines:"),
                     QString(), QStringLiteral("Encoder 3 console outputs:")}));

    const QString first = QStringLiteral(" -y -i \"a.mkv\" \"a.mp4\"");
    const QString second = QStringLiteral(" -add \"a_.h264\" -new \"a.mp4\"");
    // Two headings, two commands, a blank line, the console heading and two output lines: eight in
    // all. The empty output line is kept.
    EXPECT_EQ(
        EncoderSlotLog(12, {first, second}, {QStringLiteral("frame=  10"), QString()}),
        (QStringList{QStringLiteral("Encoder 12 log"), QStringLiteral("Encoder 12 command lines:"),
                     first, second, QString(), QStringLiteral("Encoder 12 console outputs:"),
                     QStringLiteral("frame=  10"), QString()}));
}

TEST(Logs, SlotLogSourceReadsTheSlotsJobsAndOutput) {
    TJobSlot used;
    TToolJob job;
    TToolStep step;
    step.Program = QStringLiteral("/usr/bin/ffmpeg");
    step.Arguments.Add(QStringLiteral("-version"));
    job.Steps = {step};
    used.AddJob(job);
    ASSERT_TRUE(used.Start());
    // The job runs in its own process, so its output is complete only once the slot has stopped.
    ASSERT_TRUE(testutil::waitFor([&] { return !used.IsRunning(); }));
    TJobSlot idle;

    // Slots are counted from 1: source(1) reads the used slot and source(2) the idle one.
    const TEncoderSlotLogSource source = SlotLogSourceFor({&used, &idle});
    const QStringList first = source(1);
    // Two headings, one command, the blank line and the console heading fill indexes 0 to 4, so
    // the output starts at 5 and a size of 6 means at least one line of it.
    ASSERT_GE(first.size(), 6);
    // The command line is listed without the program path and starts with a blank.
    EXPECT_EQ(first.at(2), QStringLiteral(" -version"));
    EXPECT_TRUE(first.mid(5).join(QLatin1Char('\n')).contains(QStringLiteral("ffmpeg version")));
    EXPECT_EQ(source(2), EncoderSlotLog(2, {}, {}));
    EXPECT_EQ(source(16), EncoderSlotLog(16, {}, {})); // beyond the list
}

TEST(LogFiles, SaveEncoderAndDownloadLogs) {
    testutil::ScopedUserFolders folders;
    const QString logFolder = folders.root() + QStringLiteral("/data/Vantri/logs");
    // The callback is asked by slot number, and its text carries that number, so a log saved under
    // the wrong name is noticed.
    LogFiles::SaveEncoderLogs(logFolder, [](int n) {
        return QStringList{QStringLiteral("slot %1").arg(n), QStringLiteral("ünïcode")};
    });
    EXPECT_TRUE(QFileInfo(logFolder).isDir());
    for (int n = 1; n <= 16; ++n) {
        // These files go to the temporary folder, not to the log folder, as UTF-8 with a line feed
        // after every line.
        EXPECT_EQ(readFile(QDir::tempPath() + QStringLiteral("/Encoder%1.txt").arg(n)),
                  QStringLiteral("slot %1\nünïcode\n").arg(n).toUtf8());
    }

    // The older text is longer than the new one, so a file that was overwritten without being cut
    // would keep a tail of it.
    writeFile(logFolder + QStringLiteral("/3log.txt"), "older run, longer text\n");
    LogFiles::SaveDownloadLogs(
        logFolder, {{QStringLiteral("[download]  16.2% of 1MiB")}, {}, {QStringLiteral("third")}});
    EXPECT_EQ(readFile(logFolder + QStringLiteral("/1log.txt")),
              QByteArray("[download]  16.2% of 1MiB\n"));
    EXPECT_EQ(readFile(logFolder + QStringLiteral("/3log.txt")), QByteArray("third\n"));
    // Only three logs were passed, yet the eighth file is there too.
    EXPECT_TRUE(QFileInfo::exists(logFolder + QStringLiteral("/8log.txt")));
    EXPECT_EQ(LogFiles::ReadLines(logFolder + QStringLiteral("/1log.txt")),
              QStringList{QStringLiteral("[download]  16.2% of 1MiB")});
    // Number 8 has a name of its own instead of a numbered one.
    EXPECT_EQ(LogFiles::DownloadLogPath(logFolder, 8), logFolder + QStringLiteral("/cmd.txt"));

    // A log folder that cannot be created: nothing is written.
    writeFile(folders.root() + QStringLiteral("/blocker"), "a file, not a folder");
    // The first save left this file behind; without removing it the check below could not tell
    // whether the second save wrote anything.
    QFile::remove(QDir::tempPath() + QStringLiteral("/Encoder1.txt"));
    LogFiles::SaveEncoderLogs(folders.root() + QStringLiteral("/blocker/logs"),
                              [](int) { return QStringList{QStringLiteral("x")}; });
    EXPECT_FALSE(QFileInfo::exists(QDir::tempPath() + QStringLiteral("/Encoder1.txt")));
}

// GoogleTest builds a new fixture for each test, so the recorded messages start empty and a size
// of 1 means exactly one message from that test.
class DiagnosticBundleTest : public ::testing::Test {
protected:
    testutil::ScopedServices services;
    testutil::ScopedUserFolders folders;

    // DesktopFolder is left alone, so the archive goes to the user's desktop folder unless a test
    // sets another one. The settings file is really written, because it is handed over as a path,
    // while the picture is handed over as bytes.
    TDiagnosticBundle bundle() {
        TDiagnosticBundle b;
        b.Title = QStringLiteral("Vantri");
        b.MainLog = {QStringLiteral("[1/1/26 10:00:00] Version: 1.0"), QString()};
        for (int n = 1; n <= 16; ++n)
            b.EncoderSlotLogs << EncoderSlotLog(n, {}, {});
        b.DVDCMDLog = {QStringLiteral("Renaming command: x")};
        b.InfoDatPath = folders.root() + QStringLiteral("/data/info.dat");
        writeFile(b.InfoDatPath, "[Options]\nPlayer=20\n");
        // The blank after the last escape is needed: the "f" of "fake" would otherwise be read as
        // another hex digit.
        b.ScreenshotJpeg = QByteArray("\xFF\xD8\xFF\xE0 fake jpeg");
        return b;
    }
};

TEST_F(DiagnosticBundleTest, PacksTwentyFourEntriesOnTheDesktop) {
    const TDiagnosticBundle b = bundle();
    const QString desktop = qEnvironmentVariable("XDG_DESKTOP_DIR");
    EXPECT_EQ(b.ZipPath(), desktop + QStringLiteral("/Vantri_log.zip"));
    ASSERT_TRUE(MakeDiagnosticBundle(b));

    const QList<ZipEntry> entries = readZip(b.ZipPath());
    ASSERT_EQ(entries.size(), 24);
    QStringList names;
    for (const ZipEntry &e : entries) {
        names << e.name;
        EXPECT_EQ(e.method, ZIP_CM_DEFLATE) << e.name.toStdString();
    }
    // Order counts here, not just the set of names; the index checks below depend on it.
    EXPECT_EQ(names, TDiagnosticBundle::EntryNames());
    // The main log's second line is empty, hence the two line feeds at the end.
    EXPECT_EQ(entries.at(0).data, QByteArray("[1/1/26 10:00:00] Version: 1.0\n\n"));
    // The main log takes index 0, so slot 3 is found at index 3.
    EXPECT_EQ(entries.at(3).data, QByteArray("Encoder 3 log\nEncoder 3 command lines:\n\n"
                                             "Encoder 3 console outputs:\n"));
    EXPECT_EQ(entries.at(22).name, QStringLiteral("info.dat"));
    EXPECT_EQ(entries.at(22).data, QByteArray("[Options]\nPlayer=20\n"));
    EXPECT_EQ(entries.at(23).data, b.ScreenshotJpeg);
    // The settings file stays where it is.
    EXPECT_EQ(readFile(b.InfoDatPath), QByteArray("[Options]\nPlayer=20\n"));

    ASSERT_EQ(services.ui.messages.size(), 1);
    EXPECT_EQ(services.ui.messages.at(0).caption, QStringLiteral("Info"));
    EXPECT_EQ(services.ui.messages.at(0).text,
              QStringLiteral("\"Vantri_log.zip\" is created at your desktop."));
}

TEST_F(DiagnosticBundleTest, GeneratingTwiceReplacesTheArchive) {
    TDiagnosticBundle b = bundle();
    // Opening this file as an archive to update it would fail, so it has to be replaced.
    writeFile(b.ZipPath(), "not a zip at all, left from something else");
    ASSERT_TRUE(b.Write());
    b.MainLog = {QStringLiteral("second")};
    ASSERT_TRUE(b.Write());
    const QList<ZipEntry> entries = readZip(b.ZipPath());
    // Still 24 and not 48: the second archive replaces the first instead of adding to it.
    ASSERT_EQ(entries.size(), 24);
    EXPECT_EQ(entries.at(0).data, QByteArray("second\n"));
    // Nothing but the archive is left on the desktop.
    EXPECT_EQ(QDir(QFileInfo(b.ZipPath()).absolutePath()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("Vantri_log.zip")});
}

TEST_F(DiagnosticBundleTest, FailureIsReported) {
    TDiagnosticBundle b = bundle();
    // The folder is never created, so the archive has nowhere to go.
    b.DesktopFolder = folders.root() + QStringLiteral("/no such desktop");
    EXPECT_FALSE(MakeDiagnosticBundle(b));
    ASSERT_EQ(services.ui.messages.size(), 1);
    EXPECT_EQ(services.ui.messages.at(0).caption, QStringLiteral("Error"));
    EXPECT_EQ(services.ui.messages.at(0).text,
              QStringLiteral("Cannot create error log. Please, errrr, report that to the author."));
}

TEST_F(DiagnosticBundleTest, DesktopFolderFallsBackToTheHomeFolder) {
    const QString home = QDir::homePath();
    // $XDG_DESKTOP_DIR when it exists.
    EXPECT_EQ(TDiagnosticBundle::UserDesktopFolder(), qEnvironmentVariable("XDG_DESKTOP_DIR"));

    // Else the user-dirs entry.
    qputenv("XDG_DESKTOP_DIR", QFile::encodeName(folders.root() + QStringLiteral("/missing")));
    QDir().mkpath(home + QStringLiteral("/Schreibtisch"));
    writeFile(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/user-dirs.dirs"),
              "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n");
    // $HOME in the entry is expanded and the comment line above it is skipped.
    EXPECT_EQ(TDiagnosticBundle::UserDesktopFolder(), home + QStringLiteral("/Schreibtisch"));

    // Else ~/Desktop, else the home folder.
    QFile::remove(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/user-dirs.dirs"));
    // ~/Desktop may already exist, so it is removed to reach the last fallback.
    QDir(home + QStringLiteral("/Desktop")).removeRecursively();
    EXPECT_EQ(TDiagnosticBundle::UserDesktopFolder(), home);
    QDir().mkpath(home + QStringLiteral("/Desktop"));
    EXPECT_EQ(TDiagnosticBundle::UserDesktopFolder(), home + QStringLiteral("/Desktop"));

    // Without a picture or a settings file the logs are still packed.
    TDiagnosticBundle b = bundle();
    b.InfoDatPath.clear();
    b.ScreenshotJpeg.clear();
    ASSERT_TRUE(b.Write());
    EXPECT_EQ(b.ZipPath(), home + QStringLiteral("/Desktop/Vantri_log.zip"));
    // The settings file and the picture are left out rather than packed empty: 24 - 2 = 22.
    EXPECT_EQ(readZip(b.ZipPath()).size(), 22);
}

} // namespace
