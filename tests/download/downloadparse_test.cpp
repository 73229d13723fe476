// The downloader's parsers over recorded youtube-dl (yt-dlp 2023.03.04 through the
// stand-in) output and the format examples of the old tool.
#include "download/credentials.h"
#include "download/downloadparse.h"
#include "testutil.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace DownloadParse;

namespace {
// "-F" of a local DASH manifest, as the stand-in prints it.
const QStringList kDashFormats{
    "[generic] Extracting URL: http://127.0.0.1:18431/dash/manifest.mpd",
    "[generic] manifest: Downloading webpage",
    "WARNING: [generic] Falling back on generic information extractor",
    "[generic] manifest: Extracting information",
    "[info] Available formats for manifest:",
    "format code  extension  resolution note",
    "140          m4a        audio only  DASH audio ,   69k , m4a_dash container , mp4a.40.2@ "
    "69k (44100Hz)",
    "137          mp4        320x240     DASH video ,  175k , mp4_dash container , avc1.f4000d@ "
    "175k , video only",
    "[info] manifest: Downloading 1 format(s): 137+140",
};
} // namespace

// The three lists run in parallel: position i of FormatInts, FormatList and OutExt describes the
// same row of the table. Here position 1 is code "137", text "MP4, 320X240..." and extension
// ".MP4". A line dropped from one list must be dropped from all three, or a chosen row would be
// downloaded with another row's code.
TEST(FormatTable, RecordedDashOutputGivesParallelLists) {
    const TFormatTable t = ParseFormatTable(kDashFormats);
    ASSERT_TRUE(t.HeaderFound);
    EXPECT_EQ(t.FormatInts, QStringList({"140", "137"}));
    ASSERT_EQ(t.FormatList.size(), 2);
    // The code column is left out, commas and runs of blanks both become one ", ", and the text is
    // put in upper case: "audio only  DASH audio ,   69k" turns into "AUDIO, ONLY, DASH, AUDIO,
    // 69K".
    EXPECT_EQ(
        t.FormatList[0],
        "M4A, AUDIO, ONLY, DASH, AUDIO, 69K, M4A_DASH, CONTAINER, MP4A.40.2@, 69K, (44100HZ)");
    EXPECT_TRUE(t.FormatList[1].startsWith("MP4, 320X240, DASH, VIDEO, 175K"));
    // The extension is the second column with a dot in front, in upper case like the rest of the
    // table.
    EXPECT_EQ(t.OutExt, QStringList({".M4A", ".MP4"}));
    // The tool's message after the table is no format.
    EXPECT_FALSE(t.FormatList.join("|").contains("DOWNLOADING"));
}

// Rows count only after a recognised header. Without one the result is empty, even when a later
// line such as "0 mp4 unknown" looks like a format. After the header, dashes, blank lines and
// lines of a single piece are passed over without ending the table.
TEST(FormatTable, HeaderRulesAndSkippedLines) {
    struct Case {
        const char *name;
        QStringList lines;
        QStringList codes;
    };
    const QList<Case> cases{
        {"old tool example",
         {"format code  extension  resolution note",
          "140 m4a audio only DASH audio 129k , m4a_dash container"},
         {"140"}},
        {"indented header with extra text",
         {"   format code  extension  resolution note  (best)", "22 mp4 1280x720 hd720"},
         {"22"}},
        {"dashes after the header",
         {"format code  extension  resolution note", "----------", "", "18 mp4 640x360"},
         {"18"}},
        {"yt-dlp's own header (two blanks before note) is not the header",
         {"format code  extension  resolution  note", "0 mp4 unknown"},
         {}},
        {"no header", {"ERROR: Unable to download webpage: HTTP Error 404"}, {}},
        {"single-piece line is skipped",
         {"format code  extension  resolution note", "lonely", "0 mp4 unknown"},
         {"0"}},
    };
    for (const Case &c : cases) {
        const TFormatTable t = ParseFormatTable(c.lines);
        EXPECT_EQ(t.FormatInts, c.codes) << c.name;
        // The sizes are compared as well, since a skipped line must leave no entry in either list.
        EXPECT_EQ(t.FormatList.size(), c.codes.size()) << c.name;
    }
    TTypeInfo info;
    // One line on its own keeps its letter case ("m4a", not "M4A"), so the upper case seen in
    // FormatList is added by the table parser and not here.
    ASSERT_TRUE(ParseFormatLine("140 m4a audio only DASH audio 129k , m4a_dash container", &info));
    EXPECT_EQ(info.ID, "140");
    EXPECT_EQ(info.Info, "m4a, audio, only, DASH, audio, 129k, m4a_dash, container");
}

// The name is the last line that is not blank, so warnings in front of it and empty lines behind
// it do no harm. Only the part from the last dot is cut: "Title 2.5.mp4" gives "Title 2.5". A dot
// in front of a slash is no extension, so "dir.v2/name" stays whole, and no lines at all give an
// empty name.
TEST(FileName, LinesAndExtensions) {
    struct Case {
        QStringList lines;
        QString name;
    };
    const QList<Case> cases{
        {{"WARNING: [generic] Falling back on generic information extractor",
          "NA - Test Clip (1).mp4"},
         "NA - Test Clip (1)"},
        {{"Someone - Title 2.5.mp4"}, "Someone - Title 2.5"},
        {{"Someone - Title 2.5.mp4", "", "  "}, "Someone - Title 2.5"},
        {{"No extension here"}, "No extension here"},
        {{"dir.v2/name"}, "dir.v2/name"},
        {{}, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ParseFileName(c.lines), c.name) << c.lines.join("|").toStdString();
}

TEST(FileName, NamePrintedByARunThatWritesTheThumbnail) {
    // The run goes on after the name (the thumbnail's messages); the name is read as
    // the file-name query alone would print it.
    struct Case {
        QStringList lines;
        QString name;
    };
    // Messages in front of the name are passed over and whatever follows the name is dropped, even
    // a plain line such as "more". Output that holds nothing but an error line comes back as that
    // line, not as an empty name.
    const QList<Case> cases{
        {{"WARNING: [generic] Falling back on generic information extractor",
          "NA - Test Clip (1).mp4", "WARNING: There's no thumbnail"},
         "NA - Test Clip (1)"},
        {{"Someone - Title.webm", "WARNING: Unable to download thumbnail: HTTP Error 404"},
         "Someone - Title"},
        {{"[info] Writing video thumbnail 0 to: x.jpg", "Someone - Title.webm", "more"},
         "Someone - Title"},
        {{"ERROR: [generic] Unable to download webpage"},
         "ERROR: [generic] Unable to download webpage"},
        {{}, ""},
    };
    // Two steps: FileNameQueryLines first cuts the output down to what the plain query prints,
    // then ParseFileName removes the extension. Without the first step the last line would win,
    // and a thumbnail warning would become the file name.
    for (const Case &c : cases)
        EXPECT_EQ(ParseFileName(FileNameQueryLines(c.lines)), c.name)
            << c.lines.join("|").toStdString();
}

TEST(FormatsAndSubtitles, OneListingAnswersBoth) {
    // What "-F --list-subs" prints through the stand-in: the subtitle line, then the
    // format table; each reader takes its own lines.
    const QStringList both{"[generic] Extracting URL: http://127.0.0.1:9/page.html",
                           "[generic] page: Downloading webpage",
                           "WARNING: [generic] Falling back on generic information extractor",
                           "[info] Available subtitles for video: en, fr",
                           "[info] Available formats for page-1:",
                           "format code  extension  resolution note",
                           "0            mp4        unknown",
                           "[info] page-1: Downloading 1 format(s): 0"};
    const TFormatTable t = ParseFormatTable(both);
    EXPECT_EQ(t.FormatInts, QStringList({"0"}));
    EXPECT_EQ(t.FormatList, QStringList({"MP4, UNKNOWN"}));
    // The no-subtitles choice stands first, in front of the languages, so index 0 of this list
    // means no subtitles and the first language is at index 1.
    EXPECT_EQ(ParseSubtitles(both), QStringList({"Do not download subtitles", "EN", "FR"}));
    // Entry 3 is the subtitle line. Replacing it alone must leave the formats as they were, which
    // shows that neither reader relies on the other's lines.
    QStringList none = both;
    none[3] = "page-1 has no subtitles";
    EXPECT_EQ(ParseFormatTable(none).FormatInts, QStringList({"0"}));
    EXPECT_EQ(ParseSubtitles(none), QStringList({"Do not download subtitles"}));
}

TEST(Subtitles, MarkerLineAndFallback) {
    // The marker is found with "[info]" in front of it and, further down, without it. The language
    // codes after the colon are split at the commas and put in upper case.
    EXPECT_EQ(ParseSubtitles({"[info] Available subtitles for video: en, fr"}),
              QStringList({"Do not download subtitles", "EN", "FR"}));
    // Recorded yt-dlp table without the stand-in: no marker, only the no-subtitles choice.
    EXPECT_EQ(ParseSubtitles(
                  {"[info] Available subtitles for page-1:", "Language Formats", "en       vtt"}),
              QStringList({"Do not download subtitles"}));
    EXPECT_EQ(ParseSubtitles({"[info] page-1 has no subtitles"}),
              QStringList({"Do not download subtitles"}));
    // A later marker line replaces the list.
    EXPECT_EQ(
        ParseSubtitles({"available subtitles for video: de", "Available subtitles for video: es"}),
        QStringList({"Do not download subtitles", "ES"}));
}

// A line can end in three ways: as an entry, in the rejected list, or in neither. Warnings,
// "[info]" messages and "NA" are ordinary output and vanish silently; text that could have been
// meant as a link but cannot be used is handed back, so that the caller can report it.
TEST(PlaylistEntries, RecordedFlatPlaylistOutput) {
    QStringList rejected;
    // "--flat-playlist --print url" of a feed (entries smuggle their ids), of a page
    // with several videos, of a site whose entries are bare ids, and an entry without
    // a link ("NA").
    const QStringList entries = ParsePlaylistEntries(
        {"WARNING: [generic] Falling back on generic information extractor",
         "http://127.0.0.1:8000/clip.mp4#__youtubedl_smuggle=%7B%22force_videoid%22%3A+%22v1%22%7D",
         "https://example.org/media/two.webm?x=1", "vidOne-1", "NA", "[info] Downloading",
         "bad id;x", "--exec=touch", "ftp://example.org/a.mp4", "http://a b/c.mp4"},
        &rejected);
    // Entries keep the order of the output. The smuggled part is cut from the "#" on, while an
    // ordinary query such as "?x=1" stays.
    EXPECT_EQ(entries, QStringList({"http://127.0.0.1:8000/clip.mp4",
                                    "https://example.org/media/two.webm?x=1", "vidOne-1"}));
    // "--exec=touch" is made of harmless letters, yet it would be read as an option if it reached
    // the tool's command line, so it does not pass as a bare id.
    EXPECT_EQ(rejected, QStringList({"bad id;x", "--exec=touch", "ftp://example.org/a.mp4",
                                     "http://a b/c.mp4"}));
    // Only a bare id takes the watch host's form.
    const QString host = "http://127.0.0.1:9";
    EXPECT_EQ(PlaylistEntryLink(host, "vidOne-1"), host + "/watch?v=vidOne-1");
    EXPECT_EQ(PlaylistEntryLink(host, "https://example.org/media/two.webm?x=1"),
              "https://example.org/media/two.webm?x=1");
}

// 0 stands both for a download that has just begun and for a line without a readable percentage,
// such as the destination line, ffmpeg's progress or "abc%". A caller cannot tell these apart by
// the number alone.
TEST(DownloadPercent, ProgressLines) {
    struct Case {
        const char *line;
        int percent;
    };
    const QList<Case> cases{
        {"[download]  45.3% of 10.00MiB", 45},
        {"[download]  16.2% of  388.05KiB at  149.69KiB/s ETA 00:02", 16},
        {"[download] 100% of  388.05KiB in 00:00:02 at 149.75KiB/s", 100},
        {"[download]  50.0% of ~   1.59KiB at   12.17KiB/s ETA 00:00 (frag 0/2)", 50},
        {"[download] Destination: /tmp/x.mp4", 0},
        {"frame=  112 fps=0.0 q=5.0 size=     512kB time=00:00:04.48", 0},
        {"[download] abc% of", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GetDownloadPercent(c.line), c.percent) << c.line;
}

// The result is the size of the whole file, not the part fetched so far: "45.3% of 10.00MiB" gives
// 10 * 1024 * 1024 = 10485760. The "~" of an estimate is ignored, and -1 means that the line names
// no size.
TEST(AnnouncedBytes, SizeOfADownloadLine) {
    struct Case {
        const char *line;
        // 64 bits are needed: 2.50GiB is 2684354560 bytes, more than a signed 32-bit number holds.
        qint64 bytes;
    } cases[] = {
        {"[download]  45.3% of 10.00MiB at 1.00MiB/s ETA 00:05", 10ll * 1024 * 1024},
        {"[download]   0.0% of ~  2.50GiB at  3.00KiB/s", qint64(2.5 * 1024 * 1024 * 1024)},
        {"[download]  12.0% of  197.53KiB at 40.00KiB/s ETA 00:04", qint64(197.53 * 1024)},
        {"[download] 100% of 3.00MiB in 00:00:02", 3ll * 1024 * 1024},
        {"[download]  50.0% of 1.5MB", 1500000},
        {"[download]  50.0% of Unknown size", -1},
        {"[download] Destination: a.mp4", -1},
        {"of 10.00MiB", -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AnnouncedBytes(c.line), c.bytes) << c.line;
}

// The type comes from the first bytes and not from the file's name. Unknown content and a start
// that is too short both give an empty text, as the three-byte JPEG start shows.
TEST(ImageType, FirstBytes) {
    struct Case {
        QByteArray head;
        const char *type;
    };
    // Samples with zero bytes are given an explicit length, because a plain C string would end at
    // the first zero and the sample would be shorter than intended.
    const QList<Case> cases{
        {QByteArray("\xFF\xD8\xFF\xE0\x00", 5), ".jpg"},
        {"GIF89a", ".gif"},
        {QByteArray("\x89PNG\r", 5), ".png"},
        {QByteArray("BM\0\0\0", 5), ".bmp"},
        {QByteArray("II*\0\x08", 5), ".tiff"},
        {"RIFFxWEBP", ""},
        {QByteArray("\xFF\xD8\xFF", 3), ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ImageTypeOfBytes(c.head), QString(c.type)) << c.type;
    // A file that cannot be opened gives the same empty answer as an unknown type.
    EXPECT_EQ(ImageTypeOf("/nonexistent/x.jpg"), "");
    // A single frame of ffmpeg's test picture makes a real JPEG whose size is known beforehand, so
    // the size read from its header can be compared with 640x360.
    const QString jpeg = testutil::makeMedia(
        "parse_thumb.jpg", {"-f", "lavfi", "-i", "testsrc=size=640x360", "-frames:v", "1"});
    EXPECT_EQ(ImageTypeOf(jpeg), ".jpg");
    int w = 0, h = 0;
    ASSERT_TRUE(JpegSize(jpeg, &w, &h));
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 360);
}

TEST(Links, OnlyPlainWebLinksAreAccepted) {
    struct Case {
        const char *link;
        bool ok;
    };
    // A link needs http or https in any letter case and something after the "//". Blanks, tabs,
    // quotes of both kinds and control characters are refused anywhere in it, and text starting
    // with a dash is no link, so it cannot turn into an option.
    const QList<Case> cases{
        {"http://127.0.0.1:8000/page.html", true},
        {"https://example.org/watch?v=abc&t=1", true},
        {"HTTPS://EXAMPLE.ORG/A", true},
        {"--exec=touch /tmp/pwned", false},
        {"-x", false},
        {"ftp://example.org/a", false},
        {"http://", false},
        {"http://example.org/a b", false},
        {"http://example.org/a\"b", false},
        {"http://example.org/a'b", false},
        {"http://example.org/a\tb", false},
        {"http://example.org/\x01", false},
        {"javascript:alert(1)", false},
        {"", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsAcceptableLink(QString::fromUtf8(c.link)), c.ok) << c.link;
    EXPECT_TRUE(IsVideoId("dQw4w9WgXcQ"));
    EXPECT_TRUE(IsVideoId("a_b-c"));
    EXPECT_FALSE(IsVideoId("a b"));
    // The id is placed straight after "v=", so an "&" in it would add a parameter of its own to
    // the link.
    EXPECT_FALSE(IsVideoId("a&list=x"));
    // The slash at the end of the host is dropped, or the link would hold "//watch". Blanks around
    // the host are trimmed too, and a host of blanks only counts as not set.
    EXPECT_EQ(WatchPageLink("http://127.0.0.1:9/", "abc"), "http://127.0.0.1:9/watch?v=abc");
    // The host as typed in the Settings window.
    EXPECT_EQ(WatchPageLink("  http://127.0.0.1:9  ", "abc"), "http://127.0.0.1:9/watch?v=abc");
    EXPECT_EQ(WatchPageLink(" ", "abc"), "https://www.youtube.com/watch?v=abc");
}

TEST(PreferredFormat, FirstMatchOrLast) {
    const QStringList formats{"M4A, AUDIO, ONLY", "MP4, 1920X1080, DASH, VIDEO",
                              "MP4, 1920X1080, DASH, VIDEO, 60FPS", "WEBM, 640X360"};
    // Letter case does not matter. Entries 1 and 2 both begin with the wanted text, and the
    // earlier one is taken.
    EXPECT_EQ(PreferredFormatIndex(formats, "mp4, 1920x1080, DASH, video"), 1);
    EXPECT_EQ(PreferredFormatIndex(formats, "flv"), 3);
    // An empty preference matches nothing rather than everything, so it gives the last format, 3,
    // and not the first. Only an empty list has no valid index and gives -1.
    EXPECT_EQ(PreferredFormatIndex(formats, ""), 3);
    EXPECT_EQ(PreferredFormatIndex({}, "mp4"), -1);
}

// The three functions belong together: the arguments tell the tool to read its configuration from
// standard input, StdinConfig is the text to send there, and DisplayFragment is what may be shown
// or logged.
TEST(Credentials, PasswordOnlyOnStandardInput) {
    const TUserPass pass{"bob", "s3 cr'et\"-p"};
    EXPECT_EQ(Credentials::RunArguments(pass).Values(), QStringList({"--config-locations", "-"}));
    // The leading blank lets the fragment be appended to a command text as it is. The mask has
    // eight stars for a password of eleven characters, so it does not give the length away.
    EXPECT_EQ(Credentials::DisplayFragment(pass), " -u bob -p ********");
    EXPECT_FALSE(Credentials::DisplayFragment(pass).contains("s3"));
    // The values are quoted as a shell would read them. A single quote inside the password closes
    // the quoted part, follows in double quotes and opens a new part: cr'et becomes cr'"'"'et. The
    // double quote needs no treatment.
    EXPECT_EQ(Credentials::StdinConfig(pass),
              "--username 'bob'\n--password 's3 cr'\"'\"'et\"-p'\n");
    // Without both values there are no credentials at all.
    for (const TUserPass &p : {TUserPass{"bob", ""}, TUserPass{"", "pw"}}) {
        // All three must be empty together: with the arguments but no text to send, the tool would
        // be told to read a configuration that is not there.
        EXPECT_TRUE(Credentials::RunArguments(p).IsEmpty());
        EXPECT_TRUE(Credentials::DisplayFragment(p).isEmpty());
        EXPECT_TRUE(Credentials::StdinConfig(p).isEmpty());
    }
}
