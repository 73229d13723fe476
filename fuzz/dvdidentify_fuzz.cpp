// MPlayer's DVD identify output: the title count and each title's length, streams
// and chapters, and the texts made of them.
#include "fuzzsupport.h"

#include "dvd/dvdtitle.h"

namespace {

void CheckTitle(const TTitle &title, int number) {
    FUZZ_CHECK(title.ChapterCount() == title.Chapters.size() + 1);
    const QStringList items = title.ChapterItems();
    FUZZ_CHECK(items.size() == title.ChapterCount());
    for (qsizetype i = 0; i < items.size(); ++i)
        FUZZ_CHECK(items[i].startsWith(QString::number(i + 1) + QStringLiteral(", ")));
    for (const QString &chapter : title.Chapters)
        FUZZ_CHECK(!chapter.trimmed().isEmpty() && !chapter.contains(QLatin1Char(',')));
    const QString duration = title.DurationFormatedStr();
    FUZZ_CHECK(duration.size() >= 10);
    for (const TAudioStream &stream : title.AudioStreams) {
        FUZZ_CHECK(stream.Name == stream.Name.trimmed() && stream.Name == stream.Name.toUpper());
        FUZZ_CHECK(stream.ID == stream.ID.trimmed() && !stream.ID.contains(QLatin1Char('.')));
        FUZZ_CHECK(!stream.ID.contains(QLatin1Char(':')));
        (void)TTitle::AudioLanguage(stream);
    }
    for (const TSubtitleStream &stream : title.SubtitleStreams) {
        FUZZ_CHECK(stream.Name == stream.Name.trimmed() && stream.Name == stream.Name.toUpper());
        FUZZ_CHECK(!stream.ID.contains(QLatin1Char(':')));
    }
    const QString name =
        BuildDVDOutputName(QStringLiteral("/media/disc/VIDEO_TS"), number, 1, title.ChapterCount());
    FUZZ_CHECK(name.startsWith(QStringLiteral("VIDEO_TS_title")));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    // The first byte picks a title number besides 1 and the count.
    const int picked = data[0] % 100;
    const QStringList lines = FuzzLines(data + 1, size - 1);
    const int count = ParseTitleCount(lines);
    // A DVD-Video has at most 99 titles; the reader allocates and starts runs by it.
    FUZZ_CHECK(count >= 0 && count <= 99);
    CheckTitle(ParseTitleInfo(lines, 1), 1);
    if (count > 1)
        CheckTitle(ParseTitleInfo(lines, count), count);
    CheckTitle(ParseTitleInfo(lines, picked), picked);
    (void)BuildDVDOutputName(lines.value(0), picked, 1, count);
    return 0;
}
