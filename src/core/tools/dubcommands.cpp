/*
 * Builds the argument lists and the two-step FFmpeg job that gives a video a new sound track. A
 * container index selects a row of one constant table, from which the list text, the format switch
 * and the file extension are all read. Job() ties the two command builders together through the
 * intermediate path: the first step writes that file and the second reads it back beside the
 * audio. Nothing is run here.
 */
#include "dubcommands.h"

#include "toolkind.h"

#include <iterator>

namespace DubCommands {

namespace {
struct TContainer {
    const char *Item;
    const char *Switch;
    const char *Extension;
};
// A row's position is the container index, so reordering rows changes what DefaultContainer and a
// caller's number select. WMV has no switch, which leaves FFmpeg to choose the format from the
// ".wmv" extension.
constexpr TContainer Containers[] = {
    {"AVI", " -f avi ", ".avi"}, {"MPEG", " -f mpeg ", ".mpeg"},   {"MP4", " -f mp4 ", ".mp4"},
    {"MOV", " -f mov ", ".mov"}, {"MKV", " -f matroska ", ".mkv"}, {"FLV", " -f flv ", ".flv"},
    {"WMV", "", ".wmv"},         {"WEBM", " -f webm ", ".webm"},   {"3GP", " -f 3gp ", ".3gp"}};
constexpr int Count = int(std::size(Containers));

// An index outside the table, such as -1 or 9, falls back to the default row instead of reading
// past the array.
const TContainer &at(int container) {
    return Containers[container >= 0 && container < Count ? container : DefaultContainer];
}
} // namespace

QStringList ContainerItems() {
    QStringList items;
    for (const TContainer &c : Containers)
        items << QLatin1String(c.Item);
    return items;
}

QString FormatSwitch(int container) {
    return QLatin1String(at(container).Switch);
}

QString Extension(int container) {
    return QLatin1String(at(container).Extension);
}

TCommandArgs VideoOnlyCommand(const QString &video, const QString &intermediate) {
    TCommandArgs args{QStringLiteral("-y"), QStringLiteral("-i")};
    args.AddPath(video).Add(
        {QStringLiteral("-an"), QStringLiteral("-c:v"), QStringLiteral("copy")});
    return args.AddPath(intermediate);
}

// There is no -map, so FFmpeg itself picks the streams from both inputs. The intermediate was made
// with -an and brings no sound of its own.
TCommandArgs JoinCommand(const QString &audio, const QString &intermediate, int container,
                         const QString &output) {
    TCommandArgs args{QStringLiteral("-y"), QStringLiteral("-i")};
    args.AddPath(audio).Add(QStringLiteral("-i")).AddPath(intermediate);
    args.Add({QStringLiteral("-c:v"), QStringLiteral("copy"), QStringLiteral("-c:a"),
              QStringLiteral("copy")});
    // The table's switch becomes separate arguments: " -f mp4 " gives "-f" and "mp4". Skipping
    // empty parts drops the outer blanks, and the empty WMV switch adds nothing.
    args.Add(FormatSwitch(container).split(QLatin1Char(' '), Qt::SkipEmptyParts));
    return args.AddPath(output);
}

TToolJob Job(const QString &ffmpegPath, const QString &video, const QString &audio,
             const QString &intermediate, int container, const QString &output) {
    TToolJob job;
    job.Caption = QStringLiteral("Dubbing");
    job.SourceFileName = video;
    TToolStep copy;
    copy.Program = ffmpegPath;
    copy.Kind = int(TToolKind::FFmpeg);
    copy.Caption = QStringLiteral("Dubbing");
    copy.Arguments = VideoOnlyCommand(video, intermediate);
    copy.Output = intermediate;
    copy.CheckFile = intermediate;
    copy.CheckStreams.Video = true;
    // Taken after the first step is filled in, so the program, kind, caption and video check carry
    // over; only what differs is set below.
    TToolStep join = copy;
    join.Arguments = JoinCommand(audio, intermediate, container, output);
    join.Output = output;
    join.CheckFile = output;
    // The result counts only with both streams: FFmpeg takes an "audio" file that
    // holds no sound (a text file, say) without a word and writes the video alone.
    join.CheckStreams.Audio = true;
    job.Steps << copy << join;
    job.FilesToCheck << output;
    job.TempFiles << intermediate;
    return job;
}

} // namespace DubCommands
