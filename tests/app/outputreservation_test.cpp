#include "app/namelength.h"
#include "app/outputreservation.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Names already taken by the run or on disk get "_1", "_2", ... before their
// extension; anything on disk under the name counts, a folder or a dangling link too.
TEST(OutputReservation, TakenNamesGetTheFirstFreeNumber) {
    QTemporaryDir dir;
    const QString d = dir.path();
    QFile(d + "/on disk.mkv").open(QIODevice::WriteOnly);
    QDir().mkpath(d + "/folder.mkv");
    QFile::link(d + "/nowhere", d + "/dangling.mkv");
    QDir().mkpath(d + "/a.b");

    TOutputReservation r;
    struct Case {
        QString asked;
        QString given;
    };
    const Case cases[] = {
        {d + "/clip.mkv", d + "/clip.mkv"},
        {d + "/clip.mkv", d + "/clip_1.mkv"},
        {d + "//clip.mkv", d + "//clip_2.mkv"}, // the same file written another way
        {d + "/on disk.mkv", d + "/on disk_1.mkv"},
        {d + "/folder.mkv", d + "/folder_1.mkv"},
        {d + "/dangling.mkv", d + "/dangling_1.mkv"},
        {d + "/a.b/noext", d + "/a.b/noext"},
        {d + "/a.b/noext", d + "/a.b/noext_1"},
        {d + "/clip.log", d + "/clip.log"}, // another extension is another name
    };
    for (const Case &c : cases)
        EXPECT_EQ(r.Reserve(c.asked), c.given) << c.asked.toStdString();
    EXPECT_EQ(r.Count(), 9);
    EXPECT_TRUE(r.IsReserved(d + "/./clip_1.mkv"));
    EXPECT_FALSE(r.IsReserved(d + "/on disk.mkv")) << "disk alone does not reserve";
    EXPECT_FALSE(r.IsFree(d + "/on disk.mkv"));

    EXPECT_FALSE(r.ReserveExact(d + "/clip.mkv"));
    EXPECT_FALSE(r.ReserveExact(d + "/on disk.mkv"));
    EXPECT_TRUE(r.ReserveExact(d + "/other.mkv"));
    r.Release(d + "/clip.mkv");
    EXPECT_TRUE(r.IsFree(d + "/clip.mkv"));
    EXPECT_EQ(r.Reserve(d + "/clip.mkv"), d + "/clip.mkv");
    r.Clear();
    EXPECT_EQ(r.Count(), 0);
    EXPECT_EQ(r.Reserve(d + "/clip.mkv"), d + "/clip.mkv");
}

// Long base names are cut to a byte count of UTF-8, never inside a character; an
// output name's cut drops the blanks and dots it leaves at the end.
TEST(OutputReservation, LongBaseNamesAreCutOnCharacterBoundaries) {
    const QString ja = QString::fromUtf8("\u65e5");       // 3 bytes
    const QString film = QString::fromUtf8("\U0001F3AC"); // 4 bytes, two UTF-16 units
    const QString lone = QString(QChar(0xD800));          // written as 3 bytes
    struct Case {
        const char *what;
        QString base;
        qsizetype max;
        QString cut;   // CutToUtf8Bytes
        QString named; // CutBaseName
    };
    const Case cases[] = {
        {"fits", "clip", 200, "clip", "clip"},
        {"exactly the limit", QString(200, QLatin1Char('a')), 200, QString(200, QLatin1Char('a')),
         QString(200, QLatin1Char('a'))},
        {"ASCII", QString(246, QLatin1Char('a')), 200, QString(200, QLatin1Char('a')),
         QString(200, QLatin1Char('a'))},
        {"3-byte letters", "a" + ja.repeated(83), 200, "a" + ja.repeated(66),
         "a" + ja.repeated(66)},
        {"4-byte letters", "ab" + film.repeated(60), 200, "ab" + film.repeated(49),
         "ab" + film.repeated(49)},
        {"lone surrogate", "a" + lone.repeated(3), 7, "a" + lone.repeated(2),
         "a" + lone.repeated(2)},
        {"blank and dots left at the cut", "name  ..x", 8, "name  ..", "name"},
        {"a blank kept when nothing was cut", "name ", 8, "name ", "name "},
        {"nothing but dots before the cut", QString(10, QLatin1Char('.')) + "x", 5, ".....",
         "....."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CutToUtf8Bytes(c.base, c.max), c.cut);
        EXPECT_EQ(CutBaseName(c.base, c.max), c.named);
        EXPECT_LE(CutBaseName(c.base, c.max).toUtf8().size(), c.max);
    }
    EXPECT_EQ(CutBaseName(QString(300, QLatin1Char('z'))),
              QString(kMaxOutputBaseBytes, QLatin1Char('z')));
}

} // namespace
