#include "watermarkcommands.h"

#include "encode/ffmpegcommandline.h"
#include "encode/framesize.h"
#include "encode/outputnaming.h"
#include "external/commandline.h"
#include "media/fileinfoitem.h"

#include <QFileInfo>

namespace WatermarkCommands {

QStringList PositionItems() {
    return {QStringLiteral("Top left"),     QStringLiteral("Top centre"),
            QStringLiteral("Top right"),    QStringLiteral("Centre left"),
            QStringLiteral("Centre"),       QStringLiteral("Centre right"),
            QStringLiteral("Bottom left"),  QStringLiteral("Bottom centre"),
            QStringLiteral("Bottom right"), QStringLiteral("Custom")};
}

QString OverlayText(int position, const QString &x, const QString &y) {
    static const char *const texts[] = {"overlay=0:0\"",
                                        "overlay=main_w/2-overlay_w/2:0\"",
                                        "overlay=main_w-overlay_w:0\"",
                                        "overlay=0:main_h/2-overlay_h/2\"",
                                        "overlay=main_w/2-overlay_w/2:main_h/2-overlay_h/2\"",
                                        "overlay=main_w-overlay_w:main_h/2-overlay_h/2\"",
                                        "overlay=0:main_h-overlay_h\"",
                                        "overlay=main_w/2-overlay_w/2:main_h-overlay_h\"",
                                        "overlay=main_w-overlay_w:main_h-overlay_h\""};
    if (position >= 0 && position < CustomPosition)
        return QLatin1String(texts[position]);
    return QStringLiteral("overlay=") + x + QLatin1Char(':') + y + QLatin1Char('"');
}

QString FilterComplex(const ConversionOptions &options, int position, const QString &x,
                      const QString &y) {
    QString scale = QStringLiteral("\"");
    if (options.SizeIndex != 0)
        scale = options.ForceAspect ? QStringLiteral("\"scale=") + options.Width +
                                          QStringLiteral(":trunc(ow/a/2)*2,")
                                    : QStringLiteral("\"scale=") + options.Width +
                                          QLatin1Char(':') + options.Height + QLatin1Char(',');
    // The codec's size rounding ends the graph: the picture's size is not known here,
    // only the chosen scaling.
    ConversionOptions sized = options;
    sized.CropEnabled = false;
    sized.RotateIndex = 0;
    const QString fit = FitFFmpegFrame(sized, 0, 0).Filter;
    QString overlay = OverlayText(position, x, y);
    if (!fit.isEmpty())
        overlay.insert(overlay.size() - 1, QLatin1Char(',') + fit);
    return QStringLiteral("-filter_complex ") + scale + overlay;
}

QString Command(const QString &video, const QString &image, const ConversionOptions &options,
                int position, const QString &x, const QString &y, const QString &output) {
    // The codec parts of the main window's choices, without its filters (the
    // scaling is in the filter graph) and with both streams present.
    ConversionOptions o = options;
    o.CropEnabled = false;
    o.SizeIndex = 0;
    o.RotateIndex = 0;
    o.DeinterlaceEnabled = false;
    TFileInfoItem item;
    item.FFMmpegVideoID = 0;
    item.AudioIndex = 0;
    const TEncodeEnvironment environment;
    const TFFMpegCommandLineCreator creator(item, 0, o, environment);
    const QString format = FFmpegTables::ContainerFormat(options.Container);
    const QString p = format.isEmpty() ? QString() : QStringLiteral(" -f ") + format;
    return QStringLiteral(" -y -threads 0 -i ") + Quoted(video) + QStringLiteral(" -i ") +
           Quoted(image) + QLatin1Char(' ') + options.FFmpegExtraArgs + QLatin1Char(' ') +
           FilterComplex(options, position, x, y) + QLatin1Char(' ') + creator.VideoCodecPart() +
           p + creator.AudioCodecPart() + QLatin1Char(' ') + Quoted(output);
}

QString CreateFileName(const QString &fileName, const QString &extension,
                       const QString &outputFolder,
                       const std::function<bool(const QString &)> &taken) {
    const QString name = QFileInfo(ChangeFileExt(fileName, extension)).fileName();
    QString folder = outputFolder;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    const QString first = folder + name;
    QString path = first;
    const int dot = first.lastIndexOf(QLatin1Char('.'));
    const bool hasDot = dot > first.lastIndexOf(QLatin1Char('/'));
    for (int n = 1; taken(path); ++n)
        path = hasDot ? first.left(dot) + QLatin1Char('_') + QString::number(n) + first.mid(dot)
                      : first + QLatin1Char('_') + QString::number(n);
    return path;
}

} // namespace WatermarkCommands
