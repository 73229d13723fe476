// Inputs found by fuzzing the INI reader and writer (fuzz/inifile_fuzz.cpp), kept
// as fixtures in tests/settings/fuzzfindings/.
#include "settings/inifile.h"
#include "testutil.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString Fixture(const char *name) {
    QFile f(testutil::sourceDir() + "/tests/settings/fuzzfindings/" + name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return QString::fromUtf8(f.readAll());
}

// Every section, key and value a reader sees.
QStringList Snapshot(const TIniFile &ini) {
    QStringList seen;
    for (const QString &section : ini.ReadSections()) {
        seen << "[" + section + "]";
        for (const QString &key : ini.ReadSection(section))
            seen << key + "=" + ini.ReadString(section, key, "?");
    }
    return seen;
}

// The harness writes with names taken from the text's own lines: "[Options]" as a
// section and "VEncoder=4" as a key were written as "[[Options]]" and
// "VEncoder=4=..." and read back as other names.
TEST(IniFuzzFindings, NamesTheReaderCannotFindAgainAreNotWritten) {
    TIniFile ini = TIniFile::FromText(Fixture("ini-names-from-lines.ini"));
    const QStringList before = Snapshot(ini);
    ini.WriteString("[Options]", "VEncoder=4", "AEncoder=2");
    ini.WriteString("Options", "A=B", "1");
    ini.WriteString("Options", "[gif]x", "1");
    ini.WriteString("Options", ";comment", "1");
    ini.WriteString("a]b", "Key", "1");
    EXPECT_EQ(Snapshot(ini), before);
    EXPECT_EQ(Snapshot(TIniFile::FromText(ini.Text())), before);
    // Names that only look odd still work.
    ini.WriteString("[x", "k[1]", "v");
    ini.WriteString("Options", "semi;colon", "v");
    const TIniFile again = TIniFile::FromText(ini.Text());
    EXPECT_EQ(again.ReadString("[x", "k[1]", "?"), "v");
    EXPECT_EQ(again.ReadString("Options", "semi;colon", "?"), "v");
    EXPECT_EQ(Snapshot(again), Snapshot(ini));
}

// A value ending in NUL characters (blanks once written) read differently before
// and after a save: in memory with the blanks, from the file without.
TEST(IniFuzzFindings, AValueReadsTheSameBeforeAndAfterASave) {
    const QString text = Fixture("ini-value-with-trailing-nul.bin");
    TIniFile ini = TIniFile::FromText(text);
    const QStringList lines = text.split('\n');
    ini.WriteString(lines[0], lines[1], lines[0]);
    EXPECT_EQ(ini.ReadString("[O[Op", "i", "?"), "[O[Op");
    EXPECT_EQ(Snapshot(TIniFile::FromText(ini.Text())), Snapshot(ini));

    QTemporaryDir dir;
    TIniFile file(dir.filePath("info.dat"));
    file.WriteString("Options", "Out", "  /padded/folder \t");
    EXPECT_EQ(file.ReadString("Options", "Out", "?"), "/padded/folder");
    EXPECT_EQ(TIniFile(dir.filePath("info.dat")).ReadString("Options", "Out", "?"),
              "/padded/folder");
}

} // namespace
