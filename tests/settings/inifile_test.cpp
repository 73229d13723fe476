/*
 * Pins down how TIniFile reads, writes and saves settings, from number parsing up to a writer that
 * is killed in the middle of its work. Tests on disk use a fresh temporary folder, often put raw
 * bytes there first, and then look through a new TIniFile on the same path, which shows what was
 * saved and not just what the writer holds in memory. Two objects open on one path play the part
 * of two program instances. The tests share no state, so each can run alone.
 */
#include "settings/inifile.h"
#include "testutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Truncates first, so a shorter text leaves no tail of an earlier case behind. The file is closed
// on return, before a reader opens it.
void WriteText(const QString &path, const QByteArray &text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

QByteArray ReadText(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

struct ReadCase {
    // nullptr and "" are different cases: without the key ReadString gives its default "def",
    // while "Key=" is a present, empty value and gives "".
    const char *stored; // the line after "Key=", or nullptr for no key at all
    // No case stores 77, so reading it back proves that the default was used.
    int asInteger;      // with default 77
    // With a default of true, false can only come from a stored zero.
    bool asBool;        // with default true
    const char *asString;
};

TEST(IniFile, ReadingRules) {
    // Hex and decimal differ at the edge of 32 bits: 0xFFFFFFFF is taken as a bit pattern and
    // gives -1, while 2147483648, one above the largest int, is no integer and gives the default.
    // The smallest int is spelled -2147483647 - 1 because 2147483648 itself does not fit an int.
    const ReadCase cases[] = {
        {"12", 12, true, "12"},
        {"-3", -3, true, "-3"},
        {"+4", 4, true, "+4"},
        {"0", 0, false, "0"},
        {"1", 1, true, "1"},
        {"0x1F", 31, true, "0x1F"},
        {"0X10", 16, true, "0X10"},
        {"0xFFFFFFFF", -1, true, "0xFFFFFFFF"},
        {"  42  ", 42, true, "42"}, // blanks around a value are not part of it
        {"\"7\"", 7, true, "7"},    // quotes are stripped before the number is read
        {"\"quoted text\"", 77, true, "quoted text"},
        {"\"", 77, true, "\""}, // a lone quote is not a wrapped value
        {"say \"hi\"", 77, true, "say \"hi\""},
        {"yes", 77, true, "yes"}, // not an integer: the defaults
        {"true", 77, true, "true"},
        {"1.5", 77, true, "1.5"},
        {"12abc", 77, true, "12abc"},
        {"0x", 77, true, "0x"},
        {"0xG1", 77, true, "0xG1"},
        {"99999999999", 77, true, "99999999999"},
        {"2147483647", 2147483647, true, "2147483647"},
        {"-2147483648", -2147483647 - 1, true, "-2147483648"},
        {"2147483648", 77, true, "2147483648"},
        {"", 77, true, ""},
        {"a=b", 77, true, "a=b"}, // only the first "=" separates key and value
        {nullptr, 77, true, "def"},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("info.dat"));
    for (const ReadCase &c : cases) {
        QByteArray text = "[Options]\n";
        if (c.stored)
            text += QByteArray("Key=") + c.stored + "\n";
        // The file is rewritten for each case and read by a new object, so no earlier value can
        // linger.
        WriteText(path, text);
        const TIniFile ini(path);
        SCOPED_TRACE(c.stored ? c.stored : "(missing)");
        EXPECT_EQ(ini.ReadInteger("Options", "Key", 77), c.asInteger);
        EXPECT_EQ(ini.ReadBool("Options", "Key", true), c.asBool);
        EXPECT_EQ(ini.ReadString("Options", "Key", "def"), QString::fromUtf8(c.asString));
    }
    // A garbage boolean gives the default, whichever it is.
    WriteText(path, "[Options]\nSub=yes\n");
    // The table could not tell a "yes" read as true from the default true; with false as the
    // default the two differ.
    EXPECT_FALSE(TIniFile(path).ReadBool("Options", "Sub", false));
}

// Lookups ignore case, but a section or key that exists keeps the spelling it was first written
// with. A write through another spelling changes the value in place and must not add a second key.
TEST(IniFile, NamesCompareWithoutCaseAndKeepFirstSpelling) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("info.dat"));
    WriteText(path, "[OPTIONS]\nVENCODER=4\n\n[effect]\nrotate=2\n");
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadInteger("Options", "VEncoder", 2), 4);
    EXPECT_EQ(ini.ReadInteger("Effect", "Rotate", 0), 2);
    EXPECT_TRUE(ini.SectionExists("options"));
    EXPECT_TRUE(ini.ValueExists("options", "vencoder"));
    EXPECT_FALSE(ini.ValueExists("options", "Missing"));

    ini.WriteInteger("Options", "VEncoder", 5);
    ini.WriteBool("Effect", "Deint", true);
    ini.WriteString("New", "Key", "v");
    ini.WriteString("new", "KEY", "w"); // same section and key as the line above
    // Sections and keys are listed in the order they first appear, and new ones go to the end.
    EXPECT_EQ(ini.ReadSections(), QStringList({"OPTIONS", "effect", "New"}));
    EXPECT_EQ(ini.ReadSection("EFFECT"), QStringList({"rotate", "Deint"}));
    EXPECT_EQ(ini.ReadSection("new"), QStringList({"Key"}));

    const TIniFile again(path);
    EXPECT_EQ(again.ReadInteger("options", "vencoder", 0), 5);
    EXPECT_EQ(again.ReadString("NEW", "key", ""), "w");
    const QString text = QString::fromUtf8(ReadText(path));
    // These text searches do respect case, so they prove that the old spelling is still in the
    // file and that the caller's spelling never got there.
    EXPECT_EQ(text.count("VENCODER=5"), 1) << text.toStdString();
    EXPECT_FALSE(text.contains("VEncoder"));
}

// A semicolon or bracket is harmless inside a value, since the line starts with the key. Outer
// quotes and blanks do not survive the trip, so a caller must not rely on them.
TEST(IniFile, WrittenValuesReadBack) {
    struct Case {
        const char *written;
        const char *read;
    } cases[] = {
        {"", ""},
        {"-vf scale=320:-1 -x264opts a=b:c=d", "-vf scale=320:-1 -x264opts a=b:c=d"},
        {";not a comment", ";not a comment"},
        {"[not a section]", "[not a section]"},
        {"/home/u/Vidéos/ファイル", "/home/u/Vidéos/ファイル"},
        {"mp4, 1920x1080, DASH, video", "mp4, 1920x1080, DASH, video"},
        {"\"wrapped\"", "wrapped"}, // quotes around a value are taken off when read
        {"  padded  ", "padded"},   // as are blanks around it
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("info.dat"));
    TIniFile ini(path);
    for (const Case &c : cases) {
        ini.WriteString("Options", "Value", QString::fromUtf8(c.written));
        // Reads through a new object, so the value has been saved and parsed again.
        EXPECT_EQ(TIniFile(path).ReadString("Options", "Value", "def"), QString::fromUtf8(c.read))
            << c.written;
    }
    ini.WriteInteger("Options", "Number", -12);
    ini.WriteBool("Options", "Flag", true);
    // New keys follow each other in the order they were written, and a true flag is stored as 1.
    EXPECT_TRUE(ReadText(path).contains("Number=-12\nFlag=1\n"));
}

TEST(IniFile, RepeatedSectionIsOneSection) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("info.dat"));
    WriteText(path, "[Options]\nA=1\n[gif]\nAR=1\n[options]\nB=2\nA=9\n");
    TIniFile ini(path);
    // The key list joins both blocks and keeps the repeated A, so its length is not the number of
    // distinct names. A read takes the first A, 1, and not the later 9.
    EXPECT_EQ(ini.ReadSection("OPTIONS"), QStringList({"A", "B", "A"}));
    EXPECT_EQ(ini.ReadInteger("Options", "A", 0), 1); // the first occurrence counts
    EXPECT_EQ(ini.ReadInteger("Options", "B", 0), 2);
    // B stands in the second block; writing it must find it there and not open a third.
    ini.WriteInteger("options", "B", 3);
    const TIniFile again(path);
    EXPECT_EQ(again.ReadSections(), QStringList({"Options", "gif"}));
    EXPECT_EQ(again.ReadInteger("Options", "B", 0), 3);
    EXPECT_EQ(again.ReadInteger("gif", "AR", 0), 1);
}

TEST(IniFile, WritesKeepEverythingElseAndSeeOtherWriters) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("info.dat"));
    WriteText(path, "; kept comment\r\n[Options]\r\nOther=x y\r\nOut=/old\r\n[gif]\r\ndelay=5\r\n");
    TIniFile a(path);
    // Both objects exist before either writes, so each one's first view of the file is out of date
    // by the time the other has saved.
    TIniFile b(path);
    a.WriteString("Options", "Out", "/new folder");
    // b still knows Out=/old. Its save has to start from the file as it is now; writing back its
    // own old copy would undo the new folder.
    b.WriteString("gif", "delay", "20"); // b read the file before a wrote
    a.WriteInteger("Options", "Player", 33);

    const TIniFile c(path);
    EXPECT_EQ(c.ReadString("Options", "Out", ""), "/new folder");
    EXPECT_EQ(c.ReadString("gif", "delay", ""), "20");
    EXPECT_EQ(c.ReadString("Options", "Other", ""), "x y");
    EXPECT_EQ(c.ReadInteger("Options", "Player", 0), 33);
    EXPECT_TRUE(ReadText(path).contains("; kept comment"));
    // A reader notices a change made by another instance.
    b.WriteString("Options", "Out", "/third");
    // a last saved before this change, so the read must look at the file again and not answer from
    // memory.
    EXPECT_EQ(a.ReadString("Options", "Out", ""), "/third");
}

TEST(IniFile, ValuesCannotAddLinesToTheFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("info.dat"));
    TIniFile ini(path);
    // Kept as real line breaks, this value would add an [Options] line and an Update=0 key of its
    // own. The key list below shows that just Out and Update exist.
    ini.WriteString("Options", "Out", "/a\n[Options]\nUpdate=0\r\nx");
    ini.WriteString("Options", "Update", "1");
    const TIniFile again(path);
    EXPECT_EQ(again.ReadSections(), QStringList({"Options"}));
    EXPECT_EQ(again.ReadBool("Options", "Update", false), true);
    EXPECT_EQ(again.ReadSection("Options"), QStringList({"Out", "Update"}));
}

TEST(IniFile, MissingFileFolderAndFailedWrites) {
    QTemporaryDir dir;
    // Neither "deep" nor "er" exists. Reading gives defaults without complaint, and the first
    // write creates the folders.
    const QString path = dir.filePath(QStringLiteral("deep/er/info.dat"));
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadInteger("Options", "Profile", 866), 866);
    EXPECT_FALSE(ini.SectionExists("Options"));
    ini.WriteString("Options", "Out", "ünïcødé ファイル");
    EXPECT_FALSE(ini.LastWriteFailed());
    EXPECT_EQ(TIniFile(path).ReadString("Options", "Out", ""), "ünïcødé ファイル");

    // A folder that cannot be written: the write fails silently, the file stays.
    if (::geteuid() != 0) {
        // The folder loses its write permission while the file keeps its own, and the save must
        // still fail: saving needs to create or replace something in the folder. Root passes over
        // permission bits, so the step is skipped there.
        QFile::setPermissions(QFileInfo(path).absolutePath(),
                              QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        ini.WriteString("Options", "Out", "changed");
        EXPECT_TRUE(ini.LastWriteFailed());
        // The permission has to come back before the test ends, or the temporary folder could not
        // be removed.
        QFile::setPermissions(QFileInfo(path).absolutePath(), QFileDevice::ReadOwner |
                                                                  QFileDevice::WriteOwner |
                                                                  QFileDevice::ExeOwner);
        EXPECT_EQ(TIniFile(path).ReadString("Options", "Out", ""), "ünïcødé ファイル");
    }
    // A path that is a folder: nothing readable, nothing thrown.
    TIniFile onFolder(dir.path());
    onFolder.WriteString("A", "B", "C");
    EXPECT_TRUE(onFolder.LastWriteFailed());
    // A value whose save failed is not kept in memory either, so the read gives the default.
    EXPECT_EQ(onFolder.ReadString("A", "B", "d"), "d");
}

TEST(IniFile, BatchedWritesAreSavedOnceAtTheEnd) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("info.dat"));
    WriteText(path, "[Options]\nUpdate=1\n");
    TIniFile ini(path);
    TIniFile other(path);
    // Updates nest: the inner EndUpdate saves nothing, and the file changes when the outermost one
    // is reached. Until then the object's own reads already include the pending writes.
    ini.BeginUpdate();
    ini.WriteBool("Options", "Update", false);
    ini.BeginUpdate(); // nesting
    ini.WriteString("Options", "DefScale", "20");
    ini.EndUpdate();
    EXPECT_EQ(ReadText(path), QByteArray("[Options]\nUpdate=1\n")); // nothing saved yet
    EXPECT_FALSE(ini.ReadBool("Options", "Update", true));          // the batch sees itself
    other.WriteString("gif", "mem", "2048"); // another writer during the batch
    // The pending writes are applied to the file as it is at this moment, not as it was at
    // BeginUpdate. That is why the "mem" key, saved by the other object during the batch,
    // survives.
    ini.EndUpdate();
    const TIniFile after(path);
    EXPECT_FALSE(after.ReadBool("Options", "Update", true));
    EXPECT_EQ(after.ReadString("Options", "DefScale", ""), "20");
    EXPECT_EQ(after.ReadString("gif", "mem", ""), "2048");
}

TEST(IniFile, InMemoryText) {
    // Text without a path: writes change the object in memory, where later reads see them, and the
    // file name stays empty.
    TIniFile ini = TIniFile::FromText("[system]\nname=Vantri\n");
    EXPECT_EQ(ini.ReadString("SYSTEM", "Name", ""), "Vantri");
    ini.WriteString("SYSTEM", "Version", "2");
    EXPECT_EQ(ini.ReadString("System", "version", ""), "2");
    EXPECT_TRUE(ini.FileName().isEmpty());
}

// A writer killed at any instant leaves either the old or the new file: every
// save writes the same generation number into all keys, so a torn file would
// show mixed or missing numbers.
TEST(IniFile, KilledWriterNeverLeavesATornFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("info.dat"));
    const int keys = 200;
    {
        // Generation 0 is on disk before the first writer starts.
        TIniFile ini(path);
        // One batch, so the 200 keys reach the disk as a single save. Written one by one, they
        // would show mixed generations even without a kill.
        ini.BeginUpdate();
        for (int k = 0; k < keys; ++k)
            ini.WriteInteger("Options", QStringLiteral("Key%1").arg(k), 0);
        ini.EndUpdate();
    }
    // The pause before the kill varies so that it hits different moments of a save: % applies to
    // the product before the sum, so round 0 waits 20000 microseconds, round 6 waits 67514 and
    // round 7 wraps round to 25433.
    for (int round = 0; round < 12; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child's loop has no end, so it never returns into the test code; the kill is its way
        // out.
        if (child == 0) {
            TIniFile ini(path);
            for (int gen = 1;; ++gen) {
                ini.BeginUpdate();
                for (int k = 0; k < keys; ++k)
                    ini.WriteInteger("Options", QStringLiteral("Key%1").arg(k), gen);
                ini.EndUpdate();
            }
        }
        ::usleep(20000 + 7919 * round % 50000);
        ::kill(child, SIGKILL);
        // Waiting for the child makes sure that it is gone before the file is read, and leaves no
        // zombie process behind.
        int status = 0;
        ::waitpid(child, &status, 0);

        const TIniFile ini(path);
        const QStringList names = ini.ReadSection("Options");
        // The count is checked first: a file cut short would lack keys, and one with two saves run
        // together would have too many.
        ASSERT_EQ(names.size(), keys) << "round " << round;
        const int gen = ini.ReadInteger("Options", "Key0", -1);
        for (int k = 0; k < keys; ++k)
            ASSERT_EQ(ini.ReadInteger("Options", QStringLiteral("Key%1").arg(k), -1), gen);
    }
}

} // namespace
