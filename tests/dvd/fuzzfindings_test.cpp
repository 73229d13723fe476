// Inputs found by fuzzing the DVD identify readers (fuzz/dvdidentify_fuzz.cpp), kept
// as fixtures in tests/dvd/fuzzfindings/.
#include "dvd/dvdreader.h"
#include "dvd/dvdtitle.h"
#include "testutil.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString FixturePath(const char *name) {
    return testutil::sourceDir() + "/tests/dvd/fuzzfindings/" + name;
}

QStringList FixtureLines(const char *name) {
    QFile f(FixturePath(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return QString::fromUtf8(f.readAll()).split('\n');
}

// A damaged disc's count of two thousand million titles was taken as it came: the
// reader then allocated a title for each and would start as many MPlayer runs.
TEST(DVDFuzzFindings, TitleCountsADiscCannotHold) {
    EXPECT_EQ(ParseTitleCount(FixtureLines("title-count-beyond-dvd.txt")), MaxDVDTitles);
    struct Case {
        const char *line;
        int count;
    } cases[] = {
        {"ID_DVD_TITLES=99", 99}, {"ID_DVD_TITLES=100", 99},        {"ID_DVD_TITLES=65535", 99},
        {"ID_DVD_TITLES=-5", 0},  {"ID_DVD_TITLES=-2147483648", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ParseTitleCount({c.line}), c.count) << c.line;
}

TEST(DVDFuzzFindings, ReaderOfADamagedCountReadsAtMostADiscsTitles) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    // MPlayer's place taken by a script that prints the damaged output for every run.
    const QString player = tmp.filePath("mplayer");
    QFile script(player);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\ncat '" + FixturePath("title-count-beyond-dvd.txt").toUtf8() + "'\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    TDVDReader reader(player);
    bool done = false, ok = false;
    QObject::connect(&reader, &TDVDReader::finished, [&](bool o) {
        ok = o;
        done = true;
    });
    ASSERT_TRUE(reader.Start(tmp.path()));
    ASSERT_TRUE(testutil::waitFor([&] { return done; }, 120000));
    ASSERT_TRUE(ok) << reader.Error().toStdString();
    const QList<TTitle> titles = reader.Titles();
    ASSERT_EQ(titles.size(), MaxDVDTitles);
    EXPECT_EQ(titles.first().DurationStr, "12.000");
    EXPECT_EQ(titles.first().ChapterCount(), 3);
    EXPECT_EQ(titles.last().DurationStr, "0"); // nothing said about title 99
}

} // namespace
