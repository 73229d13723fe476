// Inputs found by fuzzing youtube-dl's output readers (fuzz/download_fuzz.cpp), kept
// as fixtures in tests/download/fuzzfindings/.
#include "download/downloadparse.h"
#include "testutil.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

QStringList FixtureLines(const char *name) {
    QFile f(testutil::sourceDir() + "/tests/download/fuzzfindings/" + name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
}

// A percentage beyond int's range was converted to int before it was bounded: no
// defined result (a large one read as 0 here, and the sanitizer build stopped).
TEST(DownloadFuzzFindings, PercentagesBeyondIntAreBounded) {
    const QStringList lines = FixtureLines("percent-beyond-int.txt");
    ASSERT_EQ(lines.size(), 4);
    const int expected[] = {100, 100, 0, 0};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(DownloadParse::GetDownloadPercent(lines[i]), expected[i])
            << lines[i].toStdString();
}

} // namespace
