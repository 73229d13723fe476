// Parsers of MPlayer's DVD identify output, on recorded real output and on the
// documented line shapes; the proposed output name and the chapter chooser items.
#include "dvd/dvdtitle.h"
#include "testutil.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// The whole file is read at once and cut at each newline, so a file that ends in a newline also
// hands the parsers a last, empty line. A file that can't be opened fails the test here but
// doesn't stop it: the caller goes on with a list of one empty string.
QStringList Recorded(const QString &name) {
    QFile f(QStringLiteral(VANTRI_SOURCE_DIR) + QStringLiteral("/tests/dvd/data/") + name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
}

TEST(DVDParse, TitleCount) {
    struct Case {
        QStringList lines;
        int count;
    } cases[] = {
        {{"ID_DVD_TITLES=2"}, 2},
        {{"  ID_DVD_TITLES=7  "}, 7},
        {{"ID_DVD_TITLES=3", "noise", "ID_DVD_TITLES=5"}, 5}, // the last line wins
        {{"ID_DVD_TITLES=3", "ID_DVD_TITLES=x"}, 0},          // a later bad line resets
        {{"ID_DVD_TITLES="}, 0},
        {{"id_dvd_titles=4"}, 0}, // the key is case-sensitive
        {{"There are 2 titles on this DVD."}, 0},
        {{}, 0},
    };
    // The lines of a failing row are joined with | in the message, because the rows have no names
    // of their own.
    for (const Case &c : cases)
        EXPECT_EQ(ParseTitleCount(c.lines), c.count) << c.lines.join('|').toStdString();
    EXPECT_EQ(ParseTitleCount(Recorded("mplayer_count.txt")), 2);
}

TEST(DVDParse, RecordedTitleWithTwoAudioStreamsSubtitleAndChapters) {
    // The second argument picks the title whose length line is taken; the output may name the
    // lengths of other titles too.
    const TTitle t = ParseTitleInfo(Recorded("mplayer_title1.txt"), 1);
    EXPECT_EQ(t.DurationStr, "12.000");
    // The fraction is shown without padding, so "000" becomes "0" here, while the chapter times
    // below keep their three digits.
    EXPECT_EQ(t.DurationFormatedStr(), "00:00:12.0");
    // The size is asserted, not just expected: indexing a shorter list below would be out of
    // bounds and could end the whole test program.
    ASSERT_EQ(t.AudioStreams.size(), 2);
    // The name is put together from the format, the channels in brackets and the language, the
    // format and language in capitals. The second field is the stream's aid, kept as text.
    EXPECT_EQ(t.AudioStreams[0], (TAudioStream{"AC3 (MONO), EN", "128"}));
    EXPECT_EQ(t.AudioStreams[1], (TAudioStream{"AC3 (MONO), FR", "129"}));
    EXPECT_EQ(TTitle::AudioLanguage(t.AudioStreams[1]), "FR");
    ASSERT_EQ(t.SubtitleStreams.size(), 1);
    EXPECT_EQ(t.SubtitleStreams[0], (TSubtitleStream{"EN", "0"}));
    // The start of the first chapter, zero, is left out of the list, so two entries stand for
    // three chapters. ChapterItems() puts the zero start back as item 1.
    EXPECT_EQ(t.Chapters, QStringList({"00:00:04.200", "00:00:07.800"}));
    EXPECT_EQ(t.ChapterCount(), 3);
    // Each chapter by its start, every time in one form.
    EXPECT_EQ(t.ChapterItems(),
              QStringList({"1, 00:00:00.000", "2, 00:00:04.200", "3, 00:00:07.800"}));
}

TEST(DVDParse, ChapterItemsListStartsInOneFormTable) {
    // Times are trimmed and padded: "0:5:12.3" is listed as 00:05:12.300 and " 1:02:03 " as
    // 01:02:03.000. Text that is no time keeps its place and is listed as it is, so the numbering
    // of the chapters doesn't shift.
    const struct {
        QStringList chapters;
        QStringList items;
    } cases[] = {
        {{}, {"1, 00:00:00.000"}},
        {{"00:05:12.345", "01:00:00.040"},
         {"1, 00:00:00.000", "2, 00:05:12.345", "3, 01:00:00.040"}},
        {{"0:5:12.3", " 1:02:03 "}, {"1, 00:00:00.000", "2, 00:05:12.300", "3, 01:02:03.000"}},
        {{"junk"}, {"1, 00:00:00.000", "2, junk"}},
    };
    for (const auto &c : cases) {
        TTitle t;
        t.DurationStr = "5025.400"; // the length is no chapter's start
        t.Chapters = c.chapters;
        EXPECT_EQ(t.ChapterItems(), c.items) << c.chapters.join(",").toStdString();
        // Both are one more than the stored starts: no stored start still makes one chapter, two
        // make three.
        EXPECT_EQ(t.ChapterItems().size(), t.ChapterCount());
    }
}

TEST(DVDParse, RecordedSecondTitleHasOneChapterAndNoSubtitle) {
    // The count run lists the lengths of every title: title 2 must take its own.
    const TTitle t = ParseTitleInfo(Recorded("mplayer_title2.txt"), 2);
    EXPECT_EQ(t.DurationStr, "6.000");
    ASSERT_EQ(t.AudioStreams.size(), 1);
    EXPECT_EQ(t.AudioStreams[0].Name, "AC3 (MONO), DE");
    EXPECT_TRUE(t.SubtitleStreams.isEmpty());
    EXPECT_TRUE(t.Chapters.isEmpty()); // MPlayer prints no CHAPTERS line for one chapter
    EXPECT_EQ(t.ChapterItems(), QStringList({"1, 00:00:00.000"}));
}

TEST(DVDParse, DocumentedLineShapes) {
    // The length of title 10 stands before that of title 1 on purpose: a search for the bare
    // prefix ID_DVD_TITLE_1 would stop at it and give 999.000.
    const QStringList lines = {
        "ID_DVD_TITLE_10_LENGTH=999.000",
        "ID_DVD_TITLE_1_LENGTH=5025.400",
        "ID_DVD_TITLE_1_LENGTH=1.000", // only the first matching line counts
        "audio stream: 0 format: ac3 (5.1) language: en aid: 128.",
        "  audio stream: 1 format: dts (5.1) language: de aid: 137.  ",
        "audio stream: broken", // too few fields: skipped
        "subtitle ( sid ): 0 language: en",
        "subtitle ( sid ): 3 language: fr",
        "CHAPTERS: 00:00:00.000,00:05:12.345,00:10:00.000,",
    };
    const TTitle t = ParseTitleInfo(lines, 1);
    EXPECT_EQ(t.DurationStr, "5025.400");
    EXPECT_EQ(t.DurationFormatedStr(), "01:23:45.400");
    ASSERT_EQ(t.AudioStreams.size(), 2);
    EXPECT_EQ(t.AudioStreams[0], (TAudioStream{"AC3 (5.1), EN", "128"}));
    EXPECT_EQ(t.AudioStreams[1], (TAudioStream{"DTS (5.1), DE", "137"}));
    ASSERT_EQ(t.SubtitleStreams.size(), 2);
    EXPECT_EQ(t.SubtitleStreams[1], (TSubtitleStream{"FR", "3"}));
    // Two pieces of the CHAPTERS line are dropped: the zero start at its head and the empty piece
    // after its closing comma.
    EXPECT_EQ(t.Chapters, QStringList({"00:05:12.345", "00:10:00.000"}));
    EXPECT_EQ(ParseTitleInfo(lines, 10).DurationStr, "999.000");
    // Title 2 has no length line here, so its length stays at "0", which is still a number that
    // can be formatted.
    EXPECT_EQ(ParseTitleInfo(lines, 2).DurationStr, "0");

    EXPECT_TRUE(ParseTitleInfo({"CHAPTERS: 00:00:00.000,"}, 1).Chapters.isEmpty());
    EXPECT_TRUE(ParseTitleInfo({}, 1).AudioStreams.isEmpty());
}

TEST(DVDParse, DurationText) {
    struct Case {
        const char *in;
        const char *out;
    } cases[] = {
        {"5025.400", "01:23:45.400"}, {"0", "00:00:00.0"},
        {"12.000", "00:00:12.0"},     {"3.040", "00:00:03.40"},
        {"abc", "00:00:00.000"},      {"", "00:00:00.000"},
        {"36000.5", "00:06:00.5"},    {"359999.999", "99:59:59.999"},
    };
    for (const Case &c : cases) {
        TTitle t;
        // The text is set directly, past the parser, so that forms such as "abc" and the empty
        // text are covered too. In the first row 5025 seconds are 1 x 3600 + 23 x 60 + 45, hence
        // 01:23:45. Text that is no number gives a fraction of three zeros, where a plain "0"
        // gives one.
        t.DurationStr = c.in;
        EXPECT_EQ(t.DurationFormatedStr(), c.out) << c.in;
    }
}

TEST(DVDParse, ProposedOutputName) {
    struct Case {
        const char *folder;
        int title, start, end;
        const char *name;
    } cases[] = {
        {"/media/Movie/VIDEO_TS", 1, 1, 12, "VIDEO_TS_title1_chapters1-12"},
        {"/media/Movie/", 1, 1, 12, "_title1_chapters1-12"},
        {"/media/My.Movie", 2, 3, 5, "My_title2_chapters3-5"},
        {"/media/a.b/Disc", 1, 0, 0, "Disc_title1_chapters0-0"},
        {"relative", 3, 2, 2, "relative_title3_chapters2-2"},
    };
    // The rows show that the last part of the path is used without its text from the dot on, so
    // My.Movie becomes My, while a dot in a parent folder changes nothing. A closing slash leaves
    // that part empty and the name begins with the underscore.
    for (const Case &c : cases)
        EXPECT_EQ(BuildDVDOutputName(c.folder, c.title, c.start, c.end), c.name) << c.folder;
    // A folder name too long for the whole is cut, never inside a character.
    const QString longAscii = "/media/" + QString(250, 'L');
    const QString twoByte = "/media/" + QString(150, QChar(0x0436));
    // Each of these characters takes four bytes in UTF-8 and two QChars, so a cut can go wrong in
    // both counts. Sixty of them make 240 bytes, to which the ending adds 20.
    const QString fourByte = "/media/" + QString::fromUtf8("🎬").repeated(60);
    for (const QString &folder : {longAscii, twoByte, fourByte}) {
        const QString name = BuildDVDOutputName(folder, 1, 1, 12);
        EXPECT_TRUE(name.endsWith("_title1_chapters1-12"));
        EXPECT_LE(name.toUtf8().size(), kMaxDVDOutputNameBytes);
        // Cutting at whole characters may waste at most three bytes, when the next character needs
        // four; a shorter name would mean that more was cut than necessary.
        EXPECT_GT(name.toUtf8().size(), kMaxDVDOutputNameBytes - 4);
        // The ending "_title1_chapters1-12" is 20 characters long; what stands before it must be
        // the beginning of the folder's own name.
        EXPECT_TRUE(folder.startsWith("/media/" + name.chopped(20)));
        // Half of a surrogate pair can't be written as UTF-8 and would come back as a replacement
        // character, so the round trip would differ.
        EXPECT_EQ(QString::fromUtf8(name.toUtf8()), name) << "no character cut in half";
    }
}

} // namespace
