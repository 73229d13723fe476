// youtube-dl's console output: the format table, the file name, the subtitle list,
// playlist ids and download progress, with the link checks the downloader applies to
// what it reads and what the user types.
#include "fuzzsupport.h"

#include "download/downloadparse.h"

using namespace DownloadParse;

namespace {

// Compares the text with its own uppercase copy, so digits, punctuation and empty text pass:
// "1080P" is accepted, "mp4" is not.
bool IsUpper(const QString &text) {
    return text == text.toUpper();
}

} // namespace

// Feeds the same lines to every parser, whichever kind of output they resemble, so each one also
// has to cope with text meant for another. A failed check aborts the run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QStringList lines = FuzzLines(data, size);

    const TFormatTable table = ParseFormatTable(lines);
    // The three lists are parallel: index i describes one format in all of them. Their sizes are
    // compared first because the loop below indexes all three by the length of FormatList.
    FUZZ_CHECK(table.FormatList.size() == table.FormatInts.size());
    FUZZ_CHECK(table.FormatList.size() == table.OutExt.size());
    FUZZ_CHECK(table.HeaderFound || table.FormatList.isEmpty());
    for (qsizetype i = 0; i < table.FormatList.size(); ++i) {
        FUZZ_CHECK(!table.FormatInts[i].isEmpty());
        FUZZ_CHECK(!table.FormatInts[i].contains(QLatin1Char(' ')));
        FUZZ_CHECK(table.OutExt[i].startsWith(QLatin1Char('.')));
        FUZZ_CHECK(IsUpper(table.FormatList[i]));
    }
    // The first input line doubles as the user's preferred format, so the fuzzer can make it match
    // a table row or miss all of them.
    const QString preferred = lines.value(0);
    const int chosen = PreferredFormatIndex(table.FormatList, preferred);
    // -1 is reserved for an empty table. With three formats the index must be 0, 1 or 2, even when
    // the preferred text matches none.
    FUZZ_CHECK(table.FormatList.isEmpty() ? chosen == -1
                                          : chosen >= 0 && chosen < table.FormatList.size());

    for (const QString &line : lines.mid(0, 32)) {
        TTypeInfo info;
        if (ParseFormatLine(line, &info)) {
            FUZZ_CHECK(!info.ID.isEmpty());
            FUZZ_CHECK(!info.ID.contains(QLatin1Char(' ')));
        }
        const int percent = GetDownloadPercent(line);
        FUZZ_CHECK(percent >= 0 && percent <= 100);
        // Checked one way only: an accepted link must have these properties, while a rejected one
        // proves nothing.
        if (IsAcceptableLink(line)) {
            FUZZ_CHECK(line.startsWith(QLatin1String("http"), Qt::CaseInsensitive));
            FUZZ_CHECK(!line.contains(QLatin1Char(' ')) && !line.contains(QLatin1Char('"')));
        }
    }

    const QString name = ParseFileName(lines);
    FUZZ_CHECK(!name.contains(QLatin1Char('\n')));

    const QStringList subtitles = ParseSubtitles(lines);
    // The first entry is the "no subtitles" text, present even when nothing was found, so the
    // language checks start at index 1.
    FUZZ_CHECK(!subtitles.isEmpty() && subtitles.first() == NoSubtitlesText());
    for (const QString &language : subtitles.mid(1)) {
        FUZZ_CHECK(!language.isEmpty());
        FUZZ_CHECK(language == language.trimmed());
        FUZZ_CHECK(IsUpper(language));
    }

    QStringList rejected;
    const QStringList entries = ParsePlaylistEntries(lines, &rejected);
    // A line may yield at most one entry, accepted or rejected: five lines can give three and two,
    // never six in total.
    FUZZ_CHECK(entries.size() + rejected.size() <= lines.size());
    for (const QString &entry : entries) {
        FUZZ_CHECK(!entry.isEmpty());
        FUZZ_CHECK(!entry.contains(QLatin1Char('\n')));
        // The link made of an accepted entry is one the downloader accepts.
        FUZZ_CHECK(
            IsAcceptableLink(PlaylistEntryLink(QStringLiteral("https://127.0.0.1:8080/"), entry)));
    }
    return 0;
}
