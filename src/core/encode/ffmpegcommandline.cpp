/*
 * Builds the FFmpeg argument list for one item, either for a single pass or for a pair of passes.
 * FMpegCommandLine leads the work: it picks container and extension, asks AudioPart, VideoPart and
 * GetTrimOptions for text fragments, and joins them in the order FFmpeg expects. The fragments are
 * glued together as plain text and split by AddOptionText, so each join needs a blank from one
 * side; file paths are added separately. The output name and the error text are kept in members,
 * so callers have to read them after FMpegCommandLine has run.
 */
#include "ffmpegcommandline.h"

#include "encode/framesize.h"
#include "encode/outputnaming.h"
#include "encode/threadcmd.h"
#include "encode/toolsupport.h"
#include "media/timetext.h"

using namespace OptionLists;

namespace FFmpegTables {

// The names end in a blank because they are followed directly by the next fragment. WMV has no
// name here, and FMpegCommandLine leaves out "-f" for it, so FFmpeg goes by the ".wmv" extension.
QString ContainerFormat(int Container) {
    switch (Container) {
    case ctAVI:
        return QStringLiteral("avi ");
    case ctMPEG:
        return QStringLiteral("mpeg ");
    case ctMP4:
        return QStringLiteral("mp4 ");
    case ctMOV:
        return QStringLiteral("mov ");
    case ctMKV:
        return QStringLiteral("matroska ");
    case ctFLV:
        return QStringLiteral("flv ");
    case ctWMV:
        return QString();
    case ctWEBM:
        return QStringLiteral("webm ");
    case ct3GP:
        return QStringLiteral("3gp ");
    default:
        return QStringLiteral("avi ");
    }
}

QString ContainerExtension(int Container, bool DirectCopyVideo) {
    switch (Container) {
    case ctAVI:
        return QStringLiteral(".avi");
    case ctMPEG:
        return QStringLiteral(".mpeg");
    case ctMP4:
        return QStringLiteral(".mp4");
    case ctMOV:
        return QStringLiteral(".mov");
    case ctMKV:
        return QStringLiteral(".mkv");
    case ctFLV:
        return QStringLiteral(".flv");
    case ctWMV:
        return QStringLiteral(".wmv");
    case ctWEBM:
        return QStringLiteral(".webm");
    case ct3GP:
        return DirectCopyVideo ? QStringLiteral(".avi") : QStringLiteral(".3gp");
    default:
        return QStringLiteral(".avi");
    }
}

// An empty result, as for a copied or absent track, tells FMpegCommandLine to keep the extension
// it has already chosen.
QString AudioOnlyExtension(int AudioCodec) {
    switch (AudioCodec) {
    case acMp3:
        return QStringLiteral(".mp3");
    case acAAC:
        return QStringLiteral(".m4a");
    case acVorbis:
        return QStringLiteral(".ogg");
    case acWAV:
        return QStringLiteral(".wav");
    case acAC3:
        return QStringLiteral(".ac3");
    case acMp2:
        return QStringLiteral(".mp2");
    case acWmav2:
        return QStringLiteral(".wma");
    case acSpeex:
        return QStringLiteral(".spx");
    case acOpus:
        return QStringLiteral(".opus");
    case acFlac:
        return QStringLiteral(".flac");
    default:
        return QString();
    }
}

// Unlike the other fragments these start without a blank. VideoPart therefore has to put one in
// front, as it does after the bitrate and after the CRF value. Index 0 and unknown ones leave the
// aspect ratio alone.
QString AspectPart(int AspectIndex) {
    switch (AspectIndex) {
    case 1:
        return QStringLiteral("-aspect 4:3");
    case 2:
        return QStringLiteral("-aspect 16:9");
    case 3:
        return QStringLiteral("-aspect 1.85");
    case 4:
        return QStringLiteral("-aspect 2.35");
    case 5:
        return QStringLiteral("-aspect 1.3333");
    case 6:
        return QStringLiteral("-aspect 1.7777");
    default:
        return QString();
    }
}

// The index counts from 1, with 0 for no preset: 1 gives "ultrafast", 6 "medium" and 10 "placebo".
// The range check also keeps the array access within its ten entries, so a new preset needs both
// the list and the limit changed.
QString PresetOption(int PresetIndex) {
    static const char *const presets[] = {"ultrafast", "superfast", "veryfast", "faster",
                                          "fast",      "medium",    "slow",     "slower",
                                          "veryslow",  "placebo"};
    if (PresetIndex < 1 || PresetIndex > 10)
        return QString();
    return QStringLiteral(" -preset ") + QLatin1String(presets[PresetIndex - 1]);
}

// Profile and tune use indexes that count from 1, like the preset, and an index outside the list
// adds nothing. With all four at 0 the result is empty and libx264 keeps its defaults.
QString X264Options(const ConversionOptions &Options) {
    static const char *const profiles[] = {"baseline", "main", "high"};
    static const char *const tunes[] = {"film", "animation", "grain",      "stillimage",
                                        "psnr", "ssim",      "fastdecode", "zerolatency"};
    QString out;
    if (Options.X264ProfileIndex >= 1 && Options.X264ProfileIndex <= 3)
        out +=
            QStringLiteral(" -profile:v ") + QLatin1String(profiles[Options.X264ProfileIndex - 1]);
    out += PresetOption(Options.X264PresetIndex);
    if (Options.X264TuneIndex >= 1 && Options.X264TuneIndex <= 8)
        out += QStringLiteral(" -tune ") + QLatin1String(tunes[Options.X264TuneIndex - 1]);
    // The level is passed without its dot, "4.1" as "41". The text is copied first because
    // remove() changes the string it is called on and Options is const.
    if (Options.X264LevelIndex > 0)
        out += QStringLiteral(" -level ") + QString(Options.X264LevelText).remove(QLatin1Char('.'));
    return out;
}

} // namespace FFmpegTables

TFFMpegCommandLineCreator::TFFMpegCommandLineCreator(const TFileInfoItem &Item, int FileIndex,
                                                     const ConversionOptions &Options,
                                                     const TEncodeEnvironment &Environment)
    : FItem(Item), FOptions(Options), FEnvironment(Environment), FFileName(Item.FilePath),
      FFileIndex(FileIndex) {}

// Each non-empty result starts with a blank, since VideoPart appends it directly to the filter
// chain. The x264 settings count only while X264Advanced is on; the CRF choice in VideoPart
// follows the same switch.
QString TFFMpegCommandLineCreator::GetCodecOptions() const {
    switch (FOptions.VideoCodec) {
    case vcH264:
        return FOptions.X264Advanced ? FFmpegTables::X264Options(FOptions) : QString();
    case vcProRes:
        return QStringLiteral(" -profile:v ") + QString::number(FOptions.ProResProfileIndex) +
               QStringLiteral(" -qscale:v ") + FOptions.ProResQuality;
    case vcX265:
        return FFmpegTables::PresetOption(FOptions.X265PresetIndex);
    default:
        return QString();
    }
}

// Start and End are seconds, and equal values mean the whole source. With a length of 90, a range
// of 10 to 70 gives "-ss" for 10 and "-t" for 60, while 10 to 90 gives "-ss" alone. A
// ConstDuration of 0 or less counts as unknown, and the length is then written out.
QString TFFMpegCommandLineCreator::GetTrimOptions(int Start, int End) const {
    if (FOptions.NoTrim || Start == End)
        return QStringLiteral(" ");
    // Positions are whole seconds, a source's length seldom is: a range that reaches
    // the end of the source gives no length, so that the fraction after the last
    // whole second (all of a sound under a second long) is kept.
    if (FItem.ConstDuration > 0 && End >= FItem.ConstDuration)
        return QStringLiteral(" -ss ") + IntegerToTime(Start);
    return QStringLiteral(" -ss ") + IntegerToTime(Start) + QStringLiteral(" -t ") +
           IntegerToTime(End - Start);
}

QString TFFMpegCommandLineCreator::GetOutputFileName(const QString &Source,
                                                     const QString &Extension) const {
    // The "::" is needed: inside the class the plain name finds this member, which hides the free
    // function of the same name.
    return ::GetOutputFileName(
        Source, Extension,
        TOutputNaming{FOptions.OutputFolder, FOptions.UseSourceFolder, FOptions.NoFolderStructure},
        FEnvironment.Reservation);
}

// Crop, scale, rotation, deinterlacing and the codec's size rounding in one "-vf" chain. FFmpeg has
// no
// "-deinterlace" option any more; its yadif filter joins the chain instead (a second
// "-vf" would replace the first).
QString TFFMpegCommandLineCreator::VideoFilters(bool WithFrameFit) const {
    QString v;
    // The first filter opens the chain with " -vf " and later ones follow after a comma. With no
    // filter at all the text stays empty and no "-vf" is written.
    auto add = [&v](const QString &filter) {
        v += (v.isEmpty() ? QStringLiteral(" -vf ") : QStringLiteral(",")) + filter;
    };
    // Cropping comes first, so its numbers refer to the source picture and the scaling below works
    // on what is left.
    if (FOptions.CropEnabled)
        add(QStringLiteral("crop=") + FOptions.CropWidth + QLatin1Char(':') + FOptions.CropHeight +
            QLatin1Char(':') + FOptions.CropX + QLatin1Char(':') + FOptions.CropY);
    if (FOptions.SizeIndex != 0) {
        // The height follows from the width and the picture's own ratio, rounded down to an even
        // number, which 4:2:0 video needs. For width 640 and a 1920x800 picture, 640 / 2.4 is
        // 266.67, half of it is cut to 133, and the height becomes 266.
        if (FOptions.ForceAspect)
            add(QStringLiteral("scale=") + FOptions.Width + QStringLiteral(":trunc(ow/a/2)*2"));
        else
            add(QStringLiteral("scale=") + FOptions.Width + QLatin1Char(':') + FOptions.Height);
    }
    // Index 0 means no rotation, so the filter's own numbering is one lower: index 1 gives
    // "transpose=0".
    if (FOptions.RotateIndex > 0)
        add(QStringLiteral("transpose=") + QString::number(FOptions.RotateIndex - 1));
    if (FOptions.DeinterlaceEnabled)
        add(QStringLiteral("yadif"));
    // Last, a cut to the size the codec takes, where the size above is not one.
    const TFrameFit fit = WithFrameFit ? FrameFit() : TFrameFit();
    if (!fit.Filter.isEmpty())
        add(fit.Filter);
    return v;
}

// CreateEncodeJobs makes the same call for its notice. Both have to use the same options and
// source size, so that the user is told about the cut that is really made.
TFrameFit TFFMpegCommandLineCreator::FrameFit() const {
    return FitFFmpegFrame(FOptions, FItem.VideoWidth, FItem.VideoHeight);
}

// An item without an audio track gets an empty text, while acNone gives "-an" to drop a track that
// exists.
QString TFFMpegCommandLineCreator::AudioPart() const {
    if (FItem.AudioIndex < 0)
        return QString();
    const ConversionOptions &o = FOptions;
    // libopus takes only a few rates; one it does not take would stop FFmpeg.
    const QString rate =
        o.AudioCodec == acOpus ? OpusSampleRate(o.SampleRateText) : o.SampleRateText;
    // Index 7 keeps the source's rate: neither the resampler nor "-ar" is written.
    const QString r = o.SampleRateIndex == 7
                          ? QStringLiteral(" ")
                          : QStringLiteral(" -af aresample=resampler=soxr -ar ") + rate;
    QString h;
    switch (o.ChannelsIndex) {
    case 0:
        h = QStringLiteral(" -ac 1 ");
        break;
    case 1:
        h = QStringLiteral(" -ac 2 ");
        break;
    case 2:
        h = QStringLiteral(" -ac 6 ");
        break;
    default:
        h = QStringLiteral(" ");
        break;
    }
    // The percentage becomes a factor, so 150 gives 1.5 and 100 would leave the level as it is.
    const QString l = o.VolumeEnabled
                          ? QStringLiteral(" -af volume=") + DecimalText(o.VolumePercent / 100.0)
                          : QStringLiteral(" ");
    const QString u = o.FFmpegCustomAudio;
    const QString k = o.AudioBitrate;
    // The part shared by the encoding cases. The user's own audio options come at its end, where
    // they can override an option set before them, as FFmpeg uses the last value given.
    const QString tail = r + h + l + QStringLiteral(" ") + u;
    switch (o.AudioCodec) {
    // A copied track takes neither rate, channels nor volume: those need decoded sound, and FFmpeg
    // refuses filters on a stream it only copies.
    case acDirectCopy:
        return QStringLiteral(" -c:a copy") + u;
    case acMp3:
        return QStringLiteral(" -c:a libmp3lame -ab ") + k + QStringLiteral("k ") + tail;
    case acAAC:
        return QStringLiteral(" -strict experimental -c:a aac -ab ") + k + QStringLiteral("k ") +
               tail;
    case acVorbis:
        return QStringLiteral(" -c:a libvorbis -ab ") + k + QStringLiteral("k ") + tail;
    case acWAV:
        return QStringLiteral(" -c:a pcm_alaw");
    case acAC3:
        return QStringLiteral(" -c:a ac3 -ab ") + k + QStringLiteral("k ") + tail;
    case acMp2:
        return QStringLiteral(" -c:a mp2 -ab ") + k + QStringLiteral("k  ") + tail;
    case acWmav2:
        return QStringLiteral(" -c:a wmav2 -ab ") + k + QStringLiteral("k  ") + tail;
    case acSpeex:
        return QStringLiteral(" -f ogg -c:a libspeex -ab ") + k + QStringLiteral("k ") + tail;
    case acOpus:
        return QStringLiteral(" -c:a libopus -ab ") + k + QStringLiteral("k ") + tail;
    case acNone:
        return QStringLiteral(" -an ");
    // FLAC is lossless, so it is given a compression level instead of a bitrate. The level changes
    // file size and encoding time but not the sound.
    case acFlac:
        return QStringLiteral(" -c:a flac -compression_level ") + o.FlacLevel +
               QStringLiteral(" ") + tail;
    default:
        return QString();
    }
}

QString TFFMpegCommandLineCreator::VideoPart(bool WithFrameFit) const {
    if (FItem.FFMmpegVideoID == -1)
        return QStringLiteral(" -vn ");
    const ConversionOptions &o = FOptions;
    // The bitrate is held in thousands as text, so adding "000" gives bits per second: "1500"
    // becomes "1500000". The blank at the end separates it from whatever follows.
    QString b = o.VideoBitrate + QStringLiteral("000 ");
    // Constant bitrate sets the lower and upper limit to the target itself and the buffer to twice
    // that. For "1500" the limits are 1500000 and the buffer 3000000. The right side is put
    // together from the old value of b before b is replaced.
    if (o.VideoCBR) {
        const QString bits = o.VideoBitrate + QStringLiteral("000");
        const QString twice = QString::number(bits.toLongLong() * 2);
        b = b + QStringLiteral(" -minrate ") + b + QStringLiteral(" -maxrate ") + b +
            QStringLiteral(" -bufsize ") + twice + QStringLiteral(" -muxrate ") + twice +
            QStringLiteral(" ");
    }
    const QString a = FFmpegTables::AspectPart(o.AspectIndex);
    const QString f = o.FpsIndex == 0 ? QStringLiteral(" ") : QStringLiteral(" -r ") + o.FpsText;
    // The user's video options come last so that they win over the ones set here. Codec cases that
    // use this text have to leave a blank in front of it.
    const QString rest = a + f + VideoFilters(WithFrameFit) + GetCodecOptions() +
                         QStringLiteral(" ") + o.FFmpegCustomVideo;
    // Serves the codecs driven by a target bitrate; the others build their text by hand because
    // "-b:v" has no place there.
    auto rated = [&](const char *codec) {
        return QStringLiteral(" -c:v ") + QLatin1String(codec) + QStringLiteral("  -b:v ") + b +
               rest;
    };
    switch (o.VideoCodec) {
    case vcMpeg1:
        return rated("mpeg1video");
    case vcMpeg2:
        return rated("mpeg2video");
    case vcXvid:
        return rated("libxvid");
    case vcMpeg4:
        return rated("mpeg4");
    case vcH264:
        // CRF aims at a constant quality and so takes the place of the bitrate. It needs both
        // switches; with only one of them set, libx264 gets the bitrate as usual.
        if (o.X264UseCRF && o.X264Advanced)
            return QStringLiteral(" -c:v libx264  -crf ") + PointDecimal(o.X264CRF) +
                   QStringLiteral(" ") + rest;
        return rated("libx264");
    case vcFLV:
        return rated("flv");
    case vcWMV:
        return f + QStringLiteral(" -c:v wmv2 ") + QStringLiteral(" -b:v ") + b + rest;
    case vcVP8:
        return rated("libvpx");
    case vcHuffyuv:
        // Huffyuv is lossless and has no bitrate to aim at. ProRes below has none either, as
        // GetCodecOptions gives it a profile and a "-qscale:v" value.
        return QStringLiteral(" -c:v huffyuv ") + rest;
    case vcProRes:
        return QStringLiteral(" -c:v prores ") + rest;
    // Leaves out size, aspect, frame rate and filters, since copied frames are not decoded and
    // FFmpeg rejects filters on them. The user's own options are still passed on.
    case vcDirectCopy:
        return QStringLiteral(" -c:v copy") + QStringLiteral(" ") + o.FFmpegCustomVideo;
    case vcNone:
        return QStringLiteral(" -vn ");
    case vcX265:
        return rated("libx265");
    default:
        return QString();
    }
}

// Option text of the builder's own, with the user's option text in it where asked
// for, split the way it always was; a text that cannot be split makes the build
// unusable instead of guessing.
void TFFMpegCommandLineCreator::AddOptionText(TCommandArgs &Args, const QString &Text) {
    // Only the first error is kept, as later calls go on filling the list. The caller has to look
    // at Error() before using the lines, because a text that failed to split leaves them
    // incomplete.
    QString error;
    if (!Args.AddText(Text, &error) && FError.isEmpty())
        FError = QStringLiteral("the FFmpeg options cannot be used: ") + error;
}

TFFMpegCommandLine TFFMpegCommandLineCreator::FMpegCommandLine() {
    const ConversionOptions &o = FOptions;
    const int videoId = FItem.FFMmpegVideoID;
    const bool hasAudio = FItem.AudioIndex >= 0;
    // Cleared at the start so that an error from an earlier build does not spoil this one.
    FError.clear();

    // Container part and extension.
    QString p = (o.Container == ctWMV || o.VideoCodec == vcNone)
                    ? QString()
                    : QStringLiteral(" -f ") + FFmpegTables::ContainerFormat(o.Container);
    // The extension is settled in stages, and a later stage overrides an earlier one: first the
    // container's, then that of a copied track when the video is dropped, then the audio codec's
    // when the item has no video. An MKV choice with MP3 sound and no picture ends as ".mp3".
    QString e = FFmpegTables::ContainerExtension(o.Container, o.VideoCodec == vcDirectCopy);
    const QString audio = AudioPart();
    if (o.VideoCodec == vcNone && o.AudioCodec == acDirectCopy)
        e = FItem.SelectedAudioExt();
    const QString video = VideoPart();
    const QString audioOnlyExt = FFmpegTables::AudioOnlyExtension(o.AudioCodec);
    if (videoId == -1 && !audioOnlyExt.isEmpty())
        e = audioOnlyExt;
    // Without "-f" FFmpeg picks the container from the extension of the output name, which is why
    // e has to fit the streams that are written.
    if (videoId < 1)
        p.clear();

    // Delay and map parts.
    QString d;
    // The maps name the streams to take, as FFmpeg would otherwise choose them itself. Video 0
    // with audio 1 gives "-map 0:0 -map 0:1"; when no picture is written, the audio stream alone
    // is mapped. Without an audio track no map is given.
    QString m = QStringLiteral(" ");
    if (hasAudio) {
        d = o.VideoCodec == vcNone ? QStringLiteral(" ")
                                   : QStringLiteral(" -itsoffset ") + DecimalText(FItem.AudioDelay);
        if (o.VideoCodec != vcNone && videoId != -1)
            m = QStringLiteral(" -map 0:") + QString::number(videoId) + QStringLiteral(" -map 0:") +
                FItem.SelectedAudio() + QStringLiteral(" ");
        else
            m = QStringLiteral(" -map 0:") + FItem.SelectedAudio() + QStringLiteral(" ");
    }
    const QString t = GetTrimOptions(FItem.StartPosition, FItem.EndPosition);
    const QString th =
        ThreadCMD(1, FEnvironment.ProcessorCount, FEnvironment.ItemCount, o.ProcessCount);
    QString fileName = FFileName.mid(FFileName.lastIndexOf(QLatin1Char('/')) + 1);
    TFFMpegCommandLine lines;
    if (!o.TwoPass) {
        if (o.VideoCodec == vcNone && !audioOnlyExt.isEmpty())
            e = audioOnlyExt;
        FOutputFileName = GetOutputFileName(FFileName, e);
        TCommandArgs &args = lines.SinglePassCMD;
        // The order matters here: FFmpeg applies options in front of "-i" to the input and those
        // after it to the output. The delay therefore comes before the input, while trimming,
        // codecs and maps follow it.
        AddOptionText(args, QStringLiteral(" -y ") + d + th + QStringLiteral(" -i "));
        // Paths do not go through AddOptionText, which would split a name such as "my clip.avi" at
        // its blank.
        args.AddPath(FFileName);
        AddOptionText(args, o.FFmpegExtraArgs);
        AddOptionText(args, t + video + p + m + audio);
        args.AddPath(CommandLinePath(FOutputFileName));
    } else {
        // Both passes write the same file and share one pass log of their own.
        const QString passLog = ReservedName(
            TEncodeEnvironment::InFolder(FEnvironment.AppDataFolder,
                                         OutputBaseName(fileName) + QStringLiteral(".log")),
            FEnvironment.Reservation);
        FOutputFileName = GetOutputFileName(FFileName, e);
        TCommandArgs &first = lines.FirstPassCMD;
        AddOptionText(first, QStringLiteral(" -y ") + th + QStringLiteral(" -i "));
        first.AddPath(FFileName);
        first.Add({QStringLiteral("-pass"), QStringLiteral("1"), QStringLiteral("-passlogfile")});
        first.AddPath(passLog);
        // The first pass only gathers statistics about the picture, so it has "-an" and no audio
        // delay or maps. Trim and video options have to equal those of the second pass, or the
        // statistics would describe other frames.
        AddOptionText(first, t + video + p + QStringLiteral(" -an "));
        first.AddPath(CommandLinePath(FOutputFileName));
        TCommandArgs &second = lines.SecondPassCMD;
        AddOptionText(second, QStringLiteral(" -y ") + d + th + QStringLiteral(" -i "));
        second.AddPath(FFileName);
        second.Add({QStringLiteral("-pass"), QStringLiteral("2"), QStringLiteral("-passlogfile")});
        // Has to be the log the first pass wrote, since the second pass reads its statistics from
        // it. The "-y" above lets this pass overwrite the output of the first without asking.
        second.AddPath(passLog);
        AddOptionText(second, t + video + p + m + audio);
        second.AddPath(CommandLinePath(FOutputFileName));
    }
    return lines;
}
