// The two renaming tools on real files, with list files written the way the
// program writes them (UTF-8 with a byte-order mark, CR LF line ends).
#include "testutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Runs the two renaming programs as child processes on files in temporary folders and judges them
// by exit code, error output and what is left on disk. A test creates its input files, names them
// in a list file and passes the path of that list through runTool. The order of the lines in the
// list carries the meaning: the DVD tool gets the final file and then its replacement, the other
// tool gets the audio part, the expected file and then the muxed one. Different contents in the
// files show which one survived.
struct Result {
    int code = -1;
    QByteArray err;
};

Result runTool(const QString &tool, const QStringList &args) {
    QProcess p;
    // With the null device as input, a tool that tries to read an answer gets end of file instead
    // of waiting.
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(testutil::installDir() + QLatin1Char('/') + tool, args);
    Result r;
    // A tool that fails to start, crashes or runs longer than 30 seconds leaves code at -1,
    // because exitCode() has a meaning only after a normal exit.
    if (p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit)
        r.code = p.exitCode();
    r.err = p.readAllStandardError();
    return r;
}

// ASSERT_TRUE needs a function returning void, and on failure it leaves only this helper, not the
// calling test. The file is closed on return, so its data is written out before a tool starts.
void writeFile(const QString &path, const QByteArray &data) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(data);
}

// The marker text keeps a missing file apart from an empty one and shows up in the failure message
// of a comparison.
QByteArray readFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The last line gets its CR LF too, so two paths give the mark, path, CR LF, path, CR LF.
// Returning the path lets a caller write the list and name it in one statement.
QString writeList(const QString &listPath, const QStringList &lines) {
    QByteArray data("\xEF\xBB\xBF");
    for (const QString &line : lines)
        data += line.toUtf8() + "\r\n";
    writeFile(listPath, data);
    return listPath;
}

TEST(RenameTools, DvdRenameToolPutsTheReEncodeInPlaceOfTheFinalFile) {
    QTemporaryDir dir;
    // Non-ASCII names and blanks, as output names may have.
    const QString final = dir.filePath(QStringLiteral("Fête à l'été 日本.avi"));
    const QString temp = dir.filePath(QStringLiteral("Fête à l'été 日本_temp.avi"));
    writeFile(final, "mencoder output with pcm");
    writeFile(temp, "re-encoded with vorbis");
    const QString list = writeList(dir.filePath(QStringLiteral("0.txt")), {final, temp});

    const Result r = runTool(QStringLiteral("dvdrenametool"), {list});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(readFile(final), QByteArray("re-encoded with vorbis"));
    EXPECT_FALSE(QFileInfo::exists(temp));
    EXPECT_TRUE(QFileInfo::exists(list)); // the list stays in the temporary folder
}

TEST(RenameTools, RenameToolLeavesTheMuxedFileUnderTheExpectedName) {
    QTemporaryDir dir;
    const QString audio = dir.filePath(QStringLiteral("Uploader - Title.m4a"));
    const QString expected = dir.filePath(QStringLiteral("Uploader - Title.mp4"));
    const QString muxed = dir.filePath(QStringLiteral("Uploader - Title_muxed.mp4"));
    writeFile(audio, "audio part");
    writeFile(expected, "video part");
    writeFile(muxed, "video and audio");
    // Plain LF line ends and no byte-order mark are read as well.
    writeFile(dir.filePath(QStringLiteral("3.txt")),
              (audio + QLatin1Char('\n') + expected + QLatin1Char('\n') + muxed).toUtf8());

    const Result r = runTool(QStringLiteral("renametool"), {dir.filePath(QStringLiteral("3.txt"))});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(readFile(expected), QByteArray("video and audio"));
    EXPECT_FALSE(QFileInfo::exists(muxed));
    // The audio part is inside the muxed file now: it goes.
    EXPECT_FALSE(QFileInfo::exists(audio));

    // The expected file need not exist beforehand, nor the audio part any more.
    QFile::remove(expected);
    writeFile(muxed, "second mux");
    // The list of the first run is used again, so a run must not delete it.
    const Result again =
        runTool(QStringLiteral("renametool"), {dir.filePath(QStringLiteral("3.txt"))});
    EXPECT_EQ(again.code, 0) << again.err.toStdString();
    EXPECT_EQ(readFile(expected), QByteArray("second mux"));

    // A failed renaming keeps the audio part.
    writeFile(audio, "audio part");
    // Only the muxed file decides this run: the expected file is still there from the second mux.
    QFile::remove(muxed);
    const Result failed =
        runTool(QStringLiteral("renametool"), {dir.filePath(QStringLiteral("3.txt"))});
    EXPECT_NE(failed.code, 0);
    EXPECT_EQ(readFile(audio), QByteArray("audio part"));
}

TEST(RenameTools, FailuresKeepTheOriginalAndSayWhy) {
    struct Case {
        const char *name;
        const char *tool;
        bool writeReplacement;
        QByteArray replacement;
        int lineCount; // lines written to the list: 2 or 3 paths, 0 for no list file
    };
    // The first four rows have a well-formed list and a missing or empty replacement. The last
    // three have a usable replacement, so only the list can be the cause of the failure.
    const Case cases[] = {
        {"replacement missing", "dvdrenametool", false, {}, 2},
        {"replacement empty (failed re-encode)", "dvdrenametool", true, {}, 2},
        {"muxed file missing", "renametool", false, {}, 3},
        {"muxed file empty", "renametool", true, {}, 3},
        {"no list file", "dvdrenametool", true, "new", 0},
        {"three-line list for the DVD tool", "dvdrenametool", true, "new", 3},
        {"one-line list", "renametool", true, "new", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each row keeps files of one case out of the next.
        QTemporaryDir dir;
        const QString original = dir.filePath(QStringLiteral("result.mp4"));
        const QString replacement = dir.filePath(QStringLiteral("result_new.mp4"));
        writeFile(original, "the only copy");
        if (c.writeReplacement)
            writeFile(replacement, c.replacement);
        // Three lines put the path of an audio file in front that is never created; one line names
        // the original alone.
        QStringList lines;
        if (c.lineCount == 1)
            lines = {original};
        else if (c.lineCount == 2)
            lines = {original, replacement};
        else if (c.lineCount == 3)
            lines = {dir.filePath(QStringLiteral("result.m4a")), original, replacement};
        // With a count of 0 the path is still passed, which tests an unreadable list rather than a
        // missing argument.
        const QString list = dir.filePath(QStringLiteral("list.txt"));
        if (c.lineCount > 0)
            writeList(list, lines);

        const Result r = runTool(QString::fromUtf8(c.tool), {list});
        EXPECT_NE(r.code, 0);
        EXPECT_FALSE(r.err.trimmed().isEmpty());
        EXPECT_EQ(readFile(original), QByteArray("the only copy"));
        // The replacement has to survive a refusal as well, even when it is empty.
        if (c.writeReplacement) {
            EXPECT_TRUE(QFileInfo::exists(replacement));
        }
    }
    // Without an argument both tools refuse.
    EXPECT_NE(runTool(QStringLiteral("renametool"), {}).code, 0);
    EXPECT_NE(runTool(QStringLiteral("dvdrenametool"), {}).code, 0);
}

TEST(RenameTools, SameFileOnBothLinesIsKept) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("clip.avi"));
    writeFile(file, "the only copy");
    // The folder must exist, or the system could not resolve "sub/.." in the second spelling.
    QDir(dir.path()).mkdir(QStringLiteral("sub"));
    // The same file under two spellings.
    const QString list = writeList(dir.filePath(QStringLiteral("0.txt")),
                                   {file, dir.path() + QStringLiteral("/sub/../clip.avi")});
    const Result r = runTool(QStringLiteral("dvdrenametool"), {list});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(readFile(file), QByteArray("the only copy"));
}

TEST(RenameTools, ReplacesAcrossFileSystems) {
    // The temporary folder and the output folder may be on different file systems.
    struct stat a {};
    struct stat b {};
    QTemporaryDir local;
    // Equal device numbers mean one file system, where a plain rename works and the test would
    // prove nothing about moving between two.
    if (::stat("/dev/shm", &a) != 0 ||
        ::stat(QFile::encodeName(local.path()).constData(), &b) != 0 || a.st_dev == b.st_dev)
        GTEST_SKIP() << "no second file system at /dev/shm";
    QTemporaryDir other(QStringLiteral("/dev/shm/vantri-rename-XXXXXX"));
    ASSERT_TRUE(other.isValid());
    const QString final = local.filePath(QStringLiteral("movie.webm"));
    const QString temp = other.filePath(QStringLiteral("movie_temp.webm"));
    writeFile(final, "old");
    writeFile(temp, QByteArray(300000, 'n'));
    const QString list = writeList(local.filePath(QStringLiteral("dvdogg.txt")), {final, temp});
    const Result r = runTool(QStringLiteral("dvdrenametool"), {list});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    // Comparing the whole content also catches a copy that was cut short.
    EXPECT_EQ(readFile(final), QByteArray(300000, 'n'));
    EXPECT_FALSE(QFileInfo::exists(temp));
    // The two files are movie.webm and the list. Hidden files are counted so that a dot-named
    // intermediate copy would be noticed.
    EXPECT_EQ(QDir(local.path()).entryList(QDir::Files | QDir::Hidden).size(), 2); // no leftovers
}

} // namespace
