// Damaged INI files: what counts as damage, what is kept readable, and how the
// damaged file is set aside.
#include "settings/damagedfile.h"
#include "settings/inifile.h"
#include "settings/settings.h"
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

// ASSERT_TRUE returns from the function it stands in, so this helper must be void, and a failed
// open ends the helper but not the test that called it. The file is closed when f goes out of
// scope, so the bytes are on disk before the caller's next step.
void WriteBytes(const QString &path, const QByteArray &data) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

// A file that cannot be opened gives the same empty array as an empty file; callers cannot tell
// the two apart.
QByteArray ReadBytes(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Ends in a line feed, uses plain LF and is valid UTF-8, so its readable part must equal it byte
// for byte. The comment, the blank line and the empty value have to survive too.
const QByteArray kSound = "[Options]\nVEncoder=4\nOut=/home/u/Vídeos\n; a comment\n\n[x264]\n"
                          "crf2=23\nEmpty=\n";

struct DamageCase {
    const char *name;
    QByteArray data;
    bool damaged;
    // Searched for as a substring, so a case need not spell out a byte count or the whole
    // sentence.
    const char *reasonPart; // a piece of the reason
    // Compared as UTF-8 after the clean-up: a Latin-1 E9 is expected as C3 A9, CRLF as LF, and a
    // missing last line feed is added.
    QByteArray readable;    // the readable part, as written back
};

TEST(DamagedIni, WhatCountsAsDamageAndWhatStaysReadable) {
    // The second line is "A=" plus MaxIniLineLength + 10 bytes. The value alone passes the limit,
    // so the case does not depend on whether the key is counted.
    const QByteArray huge = "[Options]\nA=" + QByteArray(MaxIniLineLength + 10, 'x') + "\nB=2\n";
    // The literal is split after \x7f because E is a hex digit and would be taken into the escape.
    // The length 7 is given explicitly, and the NULs come from the fill constructor since a C
    // string would end at the first one.
    const QByteArray garbage = QByteArray("\x7f"
                                          "ELF\x02\x01\x01",
                                          7) +
                               QByteArray(4, '\0') + "\n[Options]\nA=1\n";
    // The two cut-off files show where the line is drawn: "ProcessNumber=1" without a line feed is
    // still a setting, while "Proce" has no "=" and is dropped as damage. Line numbers in the
    // reasons count from 1 and include section lines.
    const std::vector<DamageCase> cases = {
        {"sound", kSound, false, "", kSound},
        {"latin1 text is no damage", "[Options]\nOut=/home/u/V\xe9\n", false, "",
         "[Options]\nOut=/home/u/V\xc3\xa9\n"},
        {"empty", "", false, "", ""},
        {"no final line feed", "[Options]\nVEncoder=4\nProcessNumber=1", false, "",
         "[Options]\nVEncoder=4\nProcessNumber=1\n"},
        {"truncated in a key", "[Options]\nVEncoder=4\nProce", true, "line 3 is not a setting",
         "[Options]\nVEncoder=4\n"},
        {"binary garbage line", garbage, true, "line 1 holds binary data", "[Options]\nA=1\n"},
        {"huge line", huge, true, "line 2 is", "[Options]\nB=2\n"},
        {"stray text", "[Options]\nA=1\nhello world\nB=2\n", true, "line 3 is not a setting",
         "[Options]\nA=1\nB=2\n"},
        {"a key without name", "[Options]\n=1\nB=2\n", true, "line 2", "[Options]\nB=2\n"},
        {"crlf lines are sound", "[Options]\r\nA=1\r\n", false, "", "[Options]\nA=1\n"},
    };
    for (const DamageCase &c : cases) {
        SCOPED_TRACE(c.name);
        const TIniDamage d = CheckIniBytes(c.data);
        EXPECT_EQ(d.Damaged, c.damaged);
        EXPECT_TRUE(d.Reason.contains(QString::fromUtf8(c.reasonPart))) << d.Reason.toStdString();
        EXPECT_EQ(d.Readable.toUtf8(), c.readable);
    }
    // Larger than any settings file: damaged, and only the start is looked at.
    const QByteArray big = "[Options]\n" + QByteArray(MaxIniFileSize, ';');
    // The section line adds 10 bytes to MaxIniFileSize filler bytes, so the data is 10 bytes over
    // the limit.
    const TIniDamage d = CheckIniBytes(big);
    EXPECT_TRUE(d.Damaged);
    EXPECT_TRUE(d.Reason.contains("bytes long"));
}

// A file in another 8-bit encoding whose last byte is not ASCII: that byte starts a
// UTF-8 sequence that never ends, and was dropped instead of read as Latin-1.
TEST(DamagedIni, ALastByteThatIsNotUtf8IsKept) {
    QTemporaryDir dir;
    const QString path = dir.filePath("info.dat");
    WriteBytes(path, "[Options]\nOut=/home/u/V\xe9");
    EXPECT_EQ(TIniFile(path).ReadString("Options", "Out", "?"), QString::fromUtf8("/home/u/Vé"));
    // Here a line feed follows the odd byte instead of the end of the data. The damage check has
    // to decode it as the reader does, or a repaired file would hold other text than the one read
    // before.
    EXPECT_EQ(CheckIniBytes("[Options]\nOut=/V\xe9\n").Readable,
              QString::fromUtf8("[Options]\nOut=/Vé\n"));
}

// SetAsideDamagedIni answers with an empty note when it had nothing to do, and with a sentence for
// the user when it moved something. The steps below share one path, so each builds on the files
// the one before left behind.
TEST(DamagedIni, DamagedFileIsKeptAsideAndItsReadablePartTakesItsPlace) {
    QTemporaryDir dir;
    const QString path = dir.filePath("info.dat");

    // Missing and sound files are left alone.
    EXPECT_TRUE(SetAsideDamagedIni(path, "Settings file").isEmpty());
    EXPECT_FALSE(QFileInfo::exists(path));
    WriteBytes(path, kSound);
    EXPECT_TRUE(SetAsideDamagedIni(path, "Settings file").isEmpty());
    EXPECT_EQ(ReadBytes(path), kSound);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"info.dat"});

    const QByteArray first = "[Options]\nVEncoder=4\n\x01\x02\x03\nProcessNumber=3\nLangI";
    WriteBytes(path, first);
    const QString note = SetAsideDamagedIni(path, "Settings file");
    EXPECT_EQ(note, "Settings file " + path +
                        " is damaged (line 3 holds binary data): it was kept as " + path +
                        ".damaged; values that cannot be read take their defaults.");
    EXPECT_EQ(ReadBytes(path + ".damaged"), first); // kept whole, byte for byte
    const TIniFile ini(path);
    EXPECT_EQ(ini.ReadInteger("Options", "VEncoder", 0), 4);
    EXPECT_EQ(ini.ReadInteger("Options", "ProcessNumber", 0), 3);
    EXPECT_FALSE(ini.ValueExists("Options", "LangI"));

    // A second damage never overwrites the first one's copy.
    const QByteArray second = QByteArray(300, '\0');
    WriteBytes(path, second);
    EXPECT_FALSE(SetAsideDamagedIni(path, "Settings file").isEmpty());
    EXPECT_EQ(ReadBytes(path + ".damaged"), first);
    EXPECT_EQ(ReadBytes(path + ".damaged-2"), second);
    EXPECT_EQ(ReadBytes(path), QByteArray());
}

TEST(DamagedIni, OutOfRangeValuesTakeTheirDefaultsAndAreNoted) {
    QTemporaryDir dir;
    const QString path = dir.filePath("info.dat");
    WriteBytes(path, "[Options]\nLangID=99\nProcessNumber=-3\nSubPos=0x7fffffff\nAutoscale=2\n"
                     "[options]\ndownloadcount=12\n");
    // The default for ProcessNumber is the processor count minus one, so a count of 4 makes the
    // expected fallback 3 on every machine.
    TSettings::SetProcessorCountOverride(4);
    TSettings s;
    s.LoadSettingsFile(path);
    // The override is static and outlives s; left in place it would change the defaults seen by
    // later tests in this process.
    TSettings::SetProcessorCountOverride(0);
    EXPECT_EQ(s.LangID, 0);
    EXPECT_EQ(s.ProcessNumber, 3);
    EXPECT_EQ(s.SubPos, 100);
    EXPECT_EQ(s.Autoscale, 2);
    // 12 becomes the upper bound 8, not the default of 1. The key also sits in a second,
    // lower-case section, which counts as part of the first.
    EXPECT_EQ(s.downloadcount, 8);
    // The notes come in the order the settings are loaded, not the order of the file, where
    // ProcessNumber stands before SubPos. Hex input is reported in decimal.
    EXPECT_EQ(s.LoadNotes(),
              QStringList({"Settings: LangID = 99 is out of range (0 to 24); 0 is used.",
                           "Settings: SubPos = 2147483647 is out of range (0 to 100); 100 is used.",
                           "Settings: ProcessNumber = -3 is out of range (0 to 15); 3 is used.",
                           "Settings: downloadcount = 12 is out of range (1 to 8); 8 is used."}));
    // A clean load forgets the earlier notes.
    WriteBytes(path, "[Options]\nLangID=2\n");
    s.LoadSettingsFile(path);
    EXPECT_TRUE(s.LoadNotes().isEmpty());
}

// Two programs saving their settings at the same moment: every file on disk is one
// save whole (each save writes its own number into every key), never a mix.
TEST(DamagedIni, TwoInstancesSavingAtOnceLeaveOneWholeSave) {
    QTemporaryDir dir;
    const QString path = dir.filePath("info.dat");
    const int keys = 120;
    // Opens the file anew for each save, as a separate program would. The batch turns 120 writes
    // into one save; without it a reader could rightly see keys of two generations.
    auto save = [&](int gen) {
        TIniFile ini(path);
        ini.BeginUpdate();
        for (int k = 0; k < keys; ++k)
            ini.WriteInteger("Options", QStringLiteral("Key%1").arg(k), gen);
        ini.EndUpdate();
    };
    // Puts a complete file in place before the children start, so the parent's first read already
    // finds all the keys.
    save(0);
    pid_t children[2];
    for (int c = 0; c < 2; ++c) {
        children[c] = ::fork();
        ASSERT_GE(children[c], 0);
        // The child leaves through _exit, which runs no destructors; a normal return would delete
        // the temporary folder under the parent and carry on with the test run. The first child
        // writes 1001 to 1060, the second 2001 to 2060.
        if (children[c] == 0) {
            for (int round = 1; round <= 60; ++round)
                save(1000 * (c + 1) + round);
            ::_exit(0);
        }
    }
    int checked = 0;
    // waitpid with WNOHANG gives 0 while a child still runs. A finished child is set to -1 so that
    // it is not waited for again. The check follows the poll, so the file is looked at once more
    // after both have ended.
    for (bool running = true; running;) {
        running = false;
        for (pid_t &child : children) {
            if (child > 0 && ::waitpid(child, nullptr, WNOHANG) == 0)
                running = true;
            else
                child = -1;
        }
        // The bytes are read once and parsed from memory. A TIniFile on the path would notice new
        // saves between two reads and compare keys of different generations.
        const QByteArray data = ReadBytes(path);
        ASSERT_FALSE(CheckIniBytes(data).Damaged) << data.toStdString();
        const TIniFile ini = TIniFile::FromText(QString::fromUtf8(data));
        ASSERT_EQ(ini.ReadSection("Options").size(), keys);
        const int gen = ini.ReadInteger("Options", "Key0", -1);
        for (int k = 1; k < keys; ++k)
            ASSERT_EQ(ini.ReadInteger("Options", QStringLiteral("Key%1").arg(k), -1), gen);
        ++checked;
    }
    EXPECT_GT(checked, 0);
    // The later save won: the last of one of the two writers.
    const int last = TIniFile(path).ReadInteger("Options", "Key0", -1);
    EXPECT_TRUE(last == 1060 || last == 2060) << last;
}

} // namespace
