// The media list file: one path a line, every line accounted for.
#include "media/filelistparse.h"
#include "testutil.h"

#include <gtest/gtest.h>

// Readable entries in failure messages.
void PrintTo(const TFileListLine &l, std::ostream *os) {
    *os << l.Line << ":" << l.Path.toStdString() << (l.ValidText ? "" : " (invalid)");
}

namespace {

struct ListCase {
    const char *name;
    // Bytes rather than text, because some cases hold invalid UTF-8 or a NUL. The NUL case passes
    // its length, 11, since a plain literal would end at the NUL.
    QByteArray data;
    QList<TFileListLine> expected;
};

TEST(FileListParse, EveryLineIsAPathOrRefused) {
    const QString bad = QString::fromUtf8("/m/caf\xef\xbf\xbd.mp4"); // shown with U+FFFD
    // The bytes are spelled as escapes where the exact encoding matters, such as the lone \xe9
    // that makes a line invalid.
    const std::vector<ListCase> cases = {
        {"plain", "/m/a.mp4\n/m/b.mkv\n", {{1, "/m/a.mp4", true}, {2, "/m/b.mkv", true}}},
        {"no final line feed", "/m/a.mp4", {{1, "/m/a.mp4", true}}},
        {"crlf and blank lines",
         "/m/a.mp4\r\n\r\n  \n/m/b.mkv\r\n",
         {{1, "/m/a.mp4", true}, {4, "/m/b.mkv", true}}},
        {"blanks belong to the name", " /m/a b .mp4 \n", {{1, " /m/a b .mp4 ", true}}},
        {"byte order mark", "\xef\xbb\xbf/m/a.mp4\n", {{1, "/m/a.mp4", true}}},
        {"latin-1 name is refused, not dropped",
         "/m/a.mp4\n/m/caf\xe9.mp4\n/m/c.mp4\n",
         {{1, "/m/a.mp4", true}, {2, bad, false}, {3, "/m/c.mp4", true}}},
        {"nul inside a line",
         QByteArray("/m/a\0b.mp4\n", 11),
         {{1, QString::fromUtf8("/m/a") + QChar(0) + "b.mp4", false}}},
        {"names from several scripts",
         "/m/\xd0\xb2\xd0\xb8\xd0\xb4\xd0\xb5\xd0\xbe.mp4\n/m/"
         "\xe6\x98\xa0\xe7\x94\xbb.mkv\n",
         {{1, QString::fromUtf8("/m/видео.mp4"), true},
          {2, QString::fromUtf8("/m/映画.mkv"), true}}},
        {"a leading dash and shell text stay text",
         "-i.mp4\n$(rm -rf x)`id`.mp4\n",
         {{1, "-i.mp4", true}, {2, "$(rm -rf x)`id`.mp4", true}}},
        {"a lone carriage return is part of the name", "/m/a\r.mp4\n", {{1, "/m/a\r.mp4", true}}},
    };
    for (const ListCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Whole lists are compared, so an extra, lost or reordered entry fails as well as a wrong
        // path.
        EXPECT_EQ(ParseFileList(c.data), c.expected);
    }
}

} // namespace
