/*
 * Builds the FFmpeg arguments and the job for a watermark, and picks free output names. Job wraps
 * Command, which takes its filter graph from FilterGraph, which in turn extends the text from
 * OverlayText. The graph carries the scaling and the overlay, while the codec arguments come from
 * TFFMpegCommandLineCreator with its own filters switched off. Nothing is run here, and no state
 * is kept between calls.
 */
#include "watermarkcommands.h"

#include "toolkind.h"

#include "encode/ffmpegcommandline.h"
#include "encode/framesize.h"
#include "encode/outputnaming.h"
#include "external/commandline.h"
#include "media/fileinfoitem.h"

#include <QFileInfo>

namespace WatermarkCommands {

// The order is a contract: an item's index selects the entry of the same index in OverlayText, and
// "Custom" must stay at CustomPosition.
QStringList PositionItems() {
    return {QStringLiteral("Top left"),     QStringLiteral("Top centre"),
            QStringLiteral("Top right"),    QStringLiteral("Centre left"),
            QStringLiteral("Centre"),       QStringLiteral("Centre right"),
            QStringLiteral("Bottom left"),  QStringLiteral("Bottom centre"),
            QStringLiteral("Bottom right"), QStringLiteral("Custom")};
}

// FFmpeg works out the expressions itself from the sizes of the two pictures. For a 200x100 image
// on a 1920x1080 video, "Bottom right" comes to 1720:980.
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
    // The table has one entry for each index below CustomPosition, so a new position needs both to
    // change. Any index outside that range falls through to x and y, which go in unchecked.
    if (position >= 0 && position < CustomPosition)
        return QLatin1String(texts[position]);
    return QStringLiteral("overlay=") + x + QLatin1Char(':') + y + QLatin1Char('"');
}

QString FilterGraph(const ConversionOptions &options, int position, const QString &x,
                    const QString &y) {
    QString scale;
    // With the aspect kept, the height follows from the width and is cut to an even number: width
    // 854 on a 16:9 video gives 480.375, halved and truncated to 240, then doubled to 480. The
    // closing comma chains the scaling to the overlay, so the video is resized before the image is
    // placed and the image keeps its own size.
    if (options.SizeIndex != 0)
        scale = options.ForceAspect
                    ? QStringLiteral("scale=") + options.Width + QStringLiteral(":trunc(ow/a/2)*2,")
                    : QStringLiteral("scale=") + options.Width + QLatin1Char(':') + options.Height +
                          QLatin1Char(',');
    // The codec's size rounding ends the graph: the picture's size is not known here,
    // only the chosen scaling.
    ConversionOptions sized = options;
    // Crop and rotation are not part of this graph, so they must not influence the final size
    // filter either.
    sized.CropEnabled = false;
    sized.RotateIndex = 0;
    const QString fit = FitFFmpegFrame(sized, 0, 0).Filter;
    QString overlay = OverlayText(position, x, y);
    // The quote has to go before another filter can be appended; FilterComplex puts quotes round
    // the finished graph.
    overlay.chop(1); // its closing quote
    if (!fit.isEmpty())
        overlay += QLatin1Char(',') + fit;
    return scale + overlay;
}

QString FilterComplex(const ConversionOptions &options, int position, const QString &x,
                      const QString &y) {
    return QStringLiteral("-filter_complex ") + Quoted(FilterGraph(options, position, x, y));
}

bool Command(const QString &video, const QString &image, const ConversionOptions &options,
             int position, const QString &x, const QString &y, const QString &output,
             TCommandArgs *args, QString *error) {
    // The codec parts of the main window's choices, without its filters (the
    // scaling is in the filter graph) and with both streams present.
    ConversionOptions o = options;
    // Only the copy is stripped; FilterGraph below still gets the full options and does the
    // scaling. FFmpeg refuses a simple filter and a complex graph on the same stream, so the codec
    // part must not bring a filter of its own.
    o.CropEnabled = false;
    o.SizeIndex = 0;
    o.RotateIndex = 0;
    o.DeinterlaceEnabled = false;
    TFileInfoItem item;
    item.FFMmpegVideoID = 0;
    item.AudioIndex = 0;
    const TEncodeEnvironment environment;
    const TFFMpegCommandLineCreator creator(item, 0, o, environment);
    const QString format = FFmpegTables::ContainerFormat(options.Container).trimmed();
    // "-y" makes FFmpeg overwrite the output without asking, and "-threads 0" lets it choose the
    // number of threads.
    TCommandArgs a{QStringLiteral("-y"), QStringLiteral("-threads"), QStringLiteral("0"),
                   QStringLiteral("-i")};
    // The order of the inputs counts: the graph names no streams, so FFmpeg takes the first input
    // as the picture below and the second as the overlay.
    a.AddPath(video).Add(QStringLiteral("-i")).AddPath(image);
    // Placed after both inputs, the extra options apply to the output. On failure *args is left
    // untouched.
    if (!a.AddText(options.FFmpegExtraArgs, error))
        return false;
    // The graph is one argument; the command text shows it in double quotes.
    a.Add(QStringLiteral("-filter_complex")).AddPath(FilterGraph(options, position, x, y));
    a.AddText(creator.VideoCodecPart());
    // Without "-f", FFmpeg picks the format from the extension of the output file.
    if (!format.isEmpty())
        a.Add({QStringLiteral("-f"), format});
    a.AddText(creator.AudioCodecPart());
    a.AddPath(output);
    *args = a;
    return true;
}

// The job is put together in a local and assigned at the end, so *job is unchanged when the result
// is false.
bool Job(const TWatermarkJobInput &in, TToolJob *job, QString *error) {
    TToolStep step;
    step.Program = in.FFmpegPath;
    step.Kind = int(TToolKind::FFmpeg);
    step.Caption = QStringLiteral("Watermark");
    step.Duration = in.DurationSeconds;
    if (!Command(in.Video, in.Image, in.Options, in.Position, in.X, in.Y, in.Output,
                 &step.Arguments, error))
        return false;
    step.Output = in.Output;
    step.CheckFile = in.Output;
    step.CheckStreams.Video = true;
    step.CheckStreams.Audio = in.SourceHasAudio;
    TToolJob made;
    made.Caption = QStringLiteral("Watermark");
    made.SourceFileName = in.Video;
    made.Steps << step;
    made.FilesToCheck << in.Output;
    *job = made;
    return true;
}

// Numbers are tried in turn until taken returns false, and the loop has no other end. If
// "/out/clip.mp4" and "/out/clip_1.mp4" are taken, the result is "/out/clip_2.mp4"; each try
// starts from the first path, so suffixes do not pile up.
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
    // A dot in a folder name is no extension: for "/out.d/clip" the last dot (4) lies before the
    // last slash (6), so the number goes at the end, as in "/out.d/clip_1".
    const bool hasDot = dot > first.lastIndexOf(QLatin1Char('/'));
    for (int n = 1; taken(path); ++n)
        path = hasDot ? first.left(dot) + QLatin1Char('_') + QString::number(n) + first.mid(dot)
                      : first + QLatin1Char('_') + QString::number(n);
    return path;
}

} // namespace WatermarkCommands
