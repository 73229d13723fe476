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

} // namespace
