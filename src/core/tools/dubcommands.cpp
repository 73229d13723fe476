#include "dubcommands.h"

#include "external/commandline.h"

#include <iterator>

namespace DubCommands {

namespace {
struct TContainer {
    const char *Item;
    const char *Switch;
    const char *Extension;
};
constexpr TContainer Containers[] = {
    {"AVI", " -f avi ", ".avi"}, {"MPEG", " -f mpeg ", ".mpeg"},   {"MP4", " -f mp4 ", ".mp4"},
    {"MOV", " -f mov ", ".mov"}, {"MKV", " -f matroska ", ".mkv"}, {"FLV", " -f flv ", ".flv"},
    {"WMV", "", ".wmv"},         {"WEBM", " -f webm ", ".webm"},   {"3GP", " -f 3gp ", ".3gp"}};
constexpr int Count = int(std::size(Containers));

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

QString VideoOnlyCommand(const QString &video, const QString &intermediate) {
    return QStringLiteral(" -y -i ") + Quoted(video) + QStringLiteral(" -an -c:v copy ") +
           Quoted(intermediate);
}

QString JoinCommand(const QString &audio, const QString &intermediate, int container,
                    const QString &output) {
    // The switch carries its own blanks and is followed directly by the output.
    return QStringLiteral(" -y -i ") + Quoted(audio) + QStringLiteral(" -i ") +
           Quoted(intermediate) + QStringLiteral(" -c:v copy -c:a copy ") +
           FormatSwitch(container) + Quoted(output);
}

} // namespace DubCommands
