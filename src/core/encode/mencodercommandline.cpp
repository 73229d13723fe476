/*
 * Builds the MEncoder arguments that convert one media item, in one pass or two. CommandLines
 * drives the work: it gathers text for container, video, audio and trimming from the helper
 * methods, joins it, and has it split into arguments, while file paths and subtitle arguments are
 * added as separate arguments so that blanks in names do no harm. The video text comes in two
 * halves because the pass options have to stand between them. Each build resets the error text and
 * sets the output file, so both are to be read after the call. The tables at the top hold the
 * fixed option texts.
 */
#include "mencodercommandline.h"

#include "encode/framesize.h"
#include "encode/outputnaming.h"
#include "encode/threadcmd.h"
#include "external/commandline.h"

#include <QFileInfo>

using namespace OptionLists;

namespace MencoderTables {

// The leading space matters: this text is joined straight after the codec suboptions and would
// otherwise become part of them.
QString ContainerPart(int Container) {
    const QString lavf = QStringLiteral(" -of lavf -lavfopts format=");
    switch (Container) {
    case ctAVI:
    case ctMP4:
    case ctWEBM:
        return QStringLiteral(" -of avi ");
    case ctMPEG:
        return QStringLiteral(" -of mpeg ");
    case ctMOV:
        return lavf + QStringLiteral("mov ") + QStringLiteral(" ");
    case ctMKV:
        return lavf + QStringLiteral("matroska ") + QStringLiteral(" ");
    case ctFLV:
        return lavf + QStringLiteral("flv ") + QStringLiteral(" ");
    case ctWMV:
        // No "-of" option is given here, which leaves MEncoder with its default output format.
        return QString();
    case ct3GP:
        return lavf + QStringLiteral("3gp ") + QStringLiteral(" ");
    default:
        return lavf + QStringLiteral("avi ");
    }
}

QString ContainerExtension(int Container, bool DirectCopyVideo) {
    switch (Container) {
    case ctAVI:
    case ctMP4:
        return QStringLiteral(".avi");
    case ctMPEG:
        return QStringLiteral(".mpeg");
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

QString GetSubtitleCodePage(int Index) {
    static const char *const pages[] = {
        "Unicode",     "UTF-8",      "ISO-8859-1", "ISO-8859-15", "ISO-8859-2", "ISO-8859-3",
        "ISO-8859-4",  "ISO-8859-5", "ISO-8859-6", "ISO-8859-7",  "ISO-8859-9", "ISO-8859-13",
        "ISO-8859-14", "ISO-8859-8", "KOI8-R",     "KOI8-RU",     "CP936",      "BIG5",
        "SHIFT-JIS",   "CP949",      "CP874",      "CP1251",      "CP1250",     "CP1256"};
    // The table holds 24 names, so 23 is the last index, and the limit has to move when a name is
    // added. Index 2 gives "ISO-8859-1" and index 16 gives "CP936".
    if (Index < 0 || Index > 23)
        return QStringLiteral("Unicode");
    return QLatin1String(pages[Index]);
}

// Each chosen piece starts with a colon and the first colon is cut off at the end, so the pieces
// join in the same way whichever are chosen. Profile 3, preset 6 and level "4.1" give
// "profile=high:preset=medium:level=41".
QString GetX264Options(const ConversionOptions &Options) {
    if (Options.VideoCodec != vcH264 || !Options.X264Advanced)
        return QString();
    static const char *const profiles[] = {"baseline", "main", "high"};
    static const char *const presets[] = {"ultrafast", "superfast", "veryfast", "faster",
                                          "fast",      "medium",    "slow",     "slower",
                                          "veryslow",  "placebo"};
    static const char *const tunes[] = {"film", "animation", "grain",      "stillimage",
                                        "psnr", "ssim",      "fastdecode", "zerolatency"};
    QString out;
    // Index 0 stands for no choice and adds nothing, which is why the table is read at index minus
    // 1.
    if (Options.X264ProfileIndex >= 1 && Options.X264ProfileIndex <= 3)
        out += QStringLiteral(":profile=") + QLatin1String(profiles[Options.X264ProfileIndex - 1]);
    if (Options.X264PresetIndex >= 1 && Options.X264PresetIndex <= 10)
        out += QStringLiteral(":preset=") + QLatin1String(presets[Options.X264PresetIndex - 1]);
    if (Options.X264TuneIndex >= 1 && Options.X264TuneIndex <= 8)
        out += QStringLiteral(":tune=") + QLatin1String(tunes[Options.X264TuneIndex - 1]);
    // The level is written without its point, so "4.1" becomes "41".
    if (Options.X264LevelIndex > 0)
        out += QStringLiteral(":level=") + QString(Options.X264LevelText).remove(QLatin1Char('.'));
    // With nothing chosen the text is empty, and it stays empty here.
    return out.mid(1);
}

// Asks the codec table below instead of keeping a list of its own, so a codec added there is
// covered here too.
bool AudioReencodedByFFmpeg(int AudioCodec) {
    return !ReencodeAudioCodec(AudioCodec).isEmpty();
}

// The codecs listed here have to match those for which AudioPart writes PCM as an intermediate
// step. WAV is PCM as well but is already the wanted result, so it falls to the empty default.
QString ReencodeAudioCodec(int AudioCodec) {
    switch (AudioCodec) {
    case acVorbis:
        return QStringLiteral("-c:a libvorbis");
    case acAAC:
        return QStringLiteral("-c:a aac");
    case acAC3:
        return QStringLiteral("-c:a ac3");
    case acMp2:
        return QStringLiteral("-c:a mp2");
    case acWmav2:
        return QStringLiteral("-c:a wmav2");
    default:
        return QString();
    }
}

} // namespace MencoderTables

TMencoderCommandLineCreator::TMencoderCommandLineCreator(const TFileInfoItem &Item, int FileIndex,
                                                         const ConversionOptions &Options,
                                                         const TEncodeEnvironment &Environment)
    : FItem(Item), FOptions(Options), FEnvironment(Environment), FFileName(Item.FilePath),
      FFileIndex(FileIndex) {}

QString TMencoderCommandLineCreator::GetTrimOptions(int Start, int End) const {
    // Equal start and end positions mean that no range was chosen, so the whole source is
    // converted. The single space keeps the neighbouring texts apart.
    if (FOptions.NoTrim || Start == End)
        return QStringLiteral(" ");
    // MEncoder never finishes when "-endpos" falls on the very end of the source;
    // a range that reaches the end therefore gives only its start.
    if (FItem.ConstDuration > 0 && End >= FItem.ConstDuration)
        return QStringLiteral(" -ss ") + QString::number(Start);
    // After "-ss" MEncoder counts "-endpos" from the start position, so the length is passed and
    // not the end: 10 to 25 gives " -ss 10 -endpos 15". A source of unknown duration also gets
    // here, as its end cannot be compared.
    return QStringLiteral(" -ss ") + QString::number(Start) + QStringLiteral(" -endpos ") +
           QString::number(End - Start);
}

QString TMencoderCommandLineCreator::GetOutputFileName(const QString &Source,
                                                       const QString &Extension) const {
    return ::GetOutputFileName(
        Source, Extension,
        TOutputNaming{FOptions.OutputFolder, FOptions.UseSourceFolder, FOptions.NoFolderStructure},
        FEnvironment.Reservation);
}

// MEncoder here has no AAC, AC3, Mp2 or Wmav2 encoder that works (and no faac), so
// for those, as for Ogg Vorbis, it writes PCM and FFmpeg re-encodes the audio.
QString TMencoderCommandLineCreator::AudioPart() const {
    const ConversionOptions &o = FOptions;
    // Index 7 keeps the sample rate of the source, so no rate option is written.
    const QString sr = o.SampleRateIndex == 7 ? QStringLiteral(" ")
                                              : QStringLiteral(" -srate ") + o.SampleRateText;
    const QString dl =
        QStringLiteral(" -delay ") + DecimalText(FItem.AudioDelay) + QStringLiteral(" ");
    QString ch;
    // An index outside 0 to 2 keeps the source's channels. The space is still needed, as this text
    // ends the codec suboptions before it.
    switch (o.ChannelsIndex) {
    case 0:
        ch = QStringLiteral(" -channels 1 ");
        break;
    case 1:
        ch = QStringLiteral(" -channels 2 ");
        break;
    case 2:
        ch = QStringLiteral(" -channels 6 ");
        break;
    default:
        ch = QStringLiteral(" ");
        break;
    }
    // The volume is in decibels, and the 0 after the colon leaves soft clipping off.
    const QString vo = o.VolumeEnabled
                           ? QStringLiteral(" -af-add volume=") + o.VolumeDb + QStringLiteral(":0")
                           : QString();
    const QString ca = o.MEncoderCustomAudio;
    const QString k = o.AudioBitrate;
    switch (o.AudioCodec) {
    // A copied stream is not decoded, so the rate, channel and volume options have no place here
    // and only the delay is added.
    case acDirectCopy:
        return QStringLiteral(" -oac  copy ") + ca + dl;
    case acMp3:
        // The user's text continues the colon-separated lame suboptions, so it has to follow the
        // bitrate directly, and the space that begins the channel text ends the list. Bitrate 128
        // with channel index 1 and no custom text gives "-lameopts cbr:br=128: -channels 2".
        return sr + QStringLiteral(" -oac  mp3lame -lameopts cbr:br=") + k + QStringLiteral(":") +
               ca + ch + dl + vo;
    case acVorbis:
    case acWAV:
        return sr + QStringLiteral(" -oac  pcm ") + dl + vo;
    case acAAC:
    case acAC3:
    case acMp2:
    case acWmav2:
        return sr + QStringLiteral(" -oac  pcm ") + ch + dl + vo;
    case acSpeex:
        return sr + QStringLiteral(" ") + vo;
    case acOpus:
        return QString();
    case acNone:
        return QStringLiteral(" -nosound ");
    case acFlac:
        return sr + QStringLiteral(" -oac  lavc -lavcopts acodec=flac:") + ca + ch + dl + vo;
    default:
        return QString();
    }
}

// Every "-vf-add" appends to the filter chain, so the order of the text is the order of the work:
// crop, scale, rotate, deinterlace, then the final cut. FitMencoderFrame works out the size in the
// same order, so a change to crop, scale or rotate has to be made there too.
QString TMencoderCommandLineCreator::FilterPart() const {
    const ConversionOptions &o = FOptions;
    QString fl;
    if (o.CropEnabled)
        fl += QStringLiteral(" -vf-add crop=") + o.CropWidth + QLatin1Char(':') + o.CropHeight +
              QLatin1Char(':') + o.CropX + QLatin1Char(':') + o.CropY;
    // A height of "-2" lets MEncoder derive it from the width and the aspect, so a width of 640
    // gives "scale=640:-2".
    if (o.SizeIndex != 0)
        fl += QStringLiteral(" -vf-add scale=") + o.Width + QLatin1Char(':') +
              (o.ForceAspect ? QStringLiteral("-2") : o.Height);
    else
        fl += QStringLiteral(" ");
    if (o.RotateIndex > 0)
        fl += QStringLiteral(" -vf-add rotate=") + QString::number(o.RotateIndex - 1);
    if (o.DeinterlaceEnabled) {
        const QString deint = ItemText(DeinterlaceFilters, o.DeinterlaceMethod);
        // Without this check "-vf-add" would stand without a value and take the next argument as
        // its filter.
        if (!deint.isEmpty())
            fl += QStringLiteral(" -vf-add ") + deint;
    }
    // Last, a cut to the size the codec takes, where the size above is not one.
    fl += FrameFit().Filter;
    return fl;
}

// Serves both the filter chain and callers that want to report the size. An uncropped, unscaled
// 720x405 source for H264 gives 720x404 and the filter " -vf-add crop=720:404".
TFrameFit TMencoderCommandLineCreator::FrameFit() const {
    return FitMencoderFrame(FOptions, FItem.VideoWidth, FItem.VideoHeight);
}

// Returns finished arguments instead of text, since a subtitle path or font path with blanks would
// break apart when split. Every case without a usable subtitle gives "-nosub", which also stops
// MEncoder from picking up a subtitle by itself.
TCommandArgs TMencoderCommandLineCreator::SubtitlePart() const {
    const ConversionOptions &o = FOptions;
    const TCommandArgs nosub{QStringLiteral("-nosub")};
    if (!o.BurnSubtitles)
        return nosub;
    if (FItem.SelectedSubtitleType == TSubtitleType::embedded) {
        if (FItem.SubtitleTrackIndex < 0)
            return nosub;
        return TCommandArgs{QStringLiteral("-sid"), FItem.SelectedSubtitleTrack()};
    }
    const QString file = FItem.SelectedSubtitleFile();
    // The file is looked up at build time, so one that has been moved or deleted leads to a
    // conversion without subtitles.
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return nosub;
    // The dot is looked for in the file name alone, so a dot in a folder name is not taken for the
    // start of an extension. "/a.b/Movie.ASS" gives ".ass", and "/a.b/movie" gives an empty text.
    const QString ext = QFileInfo(file).fileName().contains(QLatin1Char('.'))
                            ? file.mid(file.lastIndexOf(QLatin1Char('.'))).toLower()
                            : QString();
    TCommandArgs sb;
    // These formats carry their own styles, so the file is passed once as the subtitle and once as
    // the style source, and the font, code page and position options below are left out.
    if (o.KeepSSAStyles && (ext == QLatin1String(".ass") || ext == QLatin1String(".ssa"))) {
        sb.Add({QStringLiteral("-ass"), QStringLiteral("-sub")}).AddPath(file);
        sb.Add(QStringLiteral("-ass-styles")).AddPath(file);
        return sb;
    }
    sb.Add({QStringLiteral("-subfont-autoscale"), QString::number(o.SubAutoScale),
            QStringLiteral("-subfont-blur"), QStringLiteral("2"),
            QStringLiteral("-subfont-outline"), QStringLiteral("2"), QStringLiteral("-subfont")});
    sb.AddPath(o.SubFontPath);
    sb.Add({QStringLiteral("-subcp"), MencoderTables::GetSubtitleCodePage(o.SubCodePageIndex),
            QStringLiteral("-subpos"), QString::number(o.SubPosition),
            QStringLiteral("-subfont-text-scale")});
    // The scale is typed text; it is split as it always was.
    QStringList scale;
    if (SplitCommandLine(o.SubScale, &scale))
        sb.Add(scale);
    sb.Add(QStringLiteral("-sub")).AddPath(file);
    if (FItem.SubtitleDelay != 0)
        sb.Add({QStringLiteral("-subdelay"), DecimalText(FItem.SubtitleDelay)});
    return sb;
}

QString TMencoderCommandLineCreator::AudioTrackPart() const {
    // With no track chosen the option is left out and MEncoder picks the track itself.
    if (FItem.AudioIndex < 0)
        return QStringLiteral(" ");
    // With this option set, MPEG files get no "-aid". The folder part is cut off first so that
    // only a dot in the name counts, and lower case makes ".VOB" match as well.
    if (FOptions.NoMpegAudioId) {
        const QString name = FFileName.mid(FFileName.lastIndexOf(QLatin1Char('/')) + 1);
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        const QString ext = dot >= 0 ? name.mid(dot).toLower() : QString();
        if (ext == QLatin1String(".mpeg") || ext == QLatin1String(".mpg") ||
            ext == QLatin1String(".vob"))
            return QStringLiteral(" ");
    }
    return QStringLiteral(" -aid ") + FItem.SelectedMEncoderAudio() + QStringLiteral(" ");
}

// Front ends inside the encoder's colon-separated suboption list and Back continues that list.
// CommandLines can therefore put the pass text between them, as in "bitrate=1000" + ":pass=2" +
// ":...", without knowing the codec's other options. A space at the join would cut the list in
// two.
void TMencoderCommandLineCreator::VideoParts(QString *Front, QString *Back) const {
    const ConversionOptions &o = FOptions;
    // A negative ID means that no video track is known, so the choice is left to MEncoder.
    const QString id = FItem.MEncoderVideoID >= 0
                           ? QStringLiteral(" -vid ") + QString::number(FItem.MEncoderVideoID) +
                                 QStringLiteral(" ")
                           : QString();
    const QString fl = FilterPart();
    const QString fr = o.FpsIndex == 0 ? QString() : QStringLiteral(" -ofps ") + o.FpsText;
    const QString th =
        ThreadCMD(0, FEnvironment.ProcessorCount, FEnvironment.ItemCount, o.ProcessCount);
    static const char *const aspects[] = {"",
                                          ":aspect=4/3",
                                          ":aspect=16/9",
                                          ":aspect=1.85/1",
                                          ":aspect=2.35/1",
                                          ":aspect=1.3333/1",
                                          ":aspect=1.7777/1"};
    // Index 0 gives an empty text and keeps the aspect unset. The limit of 6 matches the seven
    // entries above.
    const QString as = o.AspectIndex >= 0 && o.AspectIndex <= 6
                           ? QLatin1String(aspects[o.AspectIndex])
                           : QString();
    const QString cv = o.MEncoderCustomVideo;
    const QString x4 = MencoderTables::GetX264Options(o);
    const QString vb = o.VideoBitrate;
    const QString head = id + fl + fr;
    const QString back = as + QStringLiteral(":") + cv + x4;
    switch (o.VideoCodec) {
    case vcMpeg1:
        *Front =
            head + QStringLiteral(" -ovc lavc -lavcopts vcodec=mpeg1video:vbitrate=") + vb + th;
        *Back = back;
        break;
    // A bitrate of 4000 keeps the maximum at 9800 and one of 12000 raises it to 12000. Text that
    // is no whole number counts as 0 and also gives 9800.
    case vcMpeg2:
        *Front =
            head + QStringLiteral(" -ovc lavc -lavcopts  vcodec=mpeg2video:vbitrate=") + vb + th;
        // This libavcodec wants a maximum rate beside the buffer size; 9800 kbit/s is
        // the DVD limit, raised to the bitrate when that is higher.
        *Back = as + QStringLiteral(":vrc_buf_size=1835:vrc_maxrate=") +
                QString::number(qMax(9800LL, vb.toLongLong())) + QStringLiteral(":vstrict=0") +
                QStringLiteral(":") + cv + x4;
        break;
    case vcXvid:
        *Front = head + QStringLiteral(" -ovc xvid -xvidencopts bitrate=") + vb + th;
        *Back = (!as.isEmpty() || !cv.isEmpty()) ? back : QString();
        break;
    case vcMpeg4:
        *Front = head + QStringLiteral(" -ovc lavc -lavcopts  vcodec=mpeg4:vbitrate=") + vb + th;
        *Back = back;
        break;
    case vcH264:
        // The quality factor replaces the bitrate only while the advanced options are on, so a
        // factor left from earlier has no effect once they are switched off.
        if (o.X264UseCRF && o.X264Advanced)
            *Front = head + QStringLiteral(" -ovc x264 -x264encopts crf=") +
                     PointDecimal(o.X264CRF) + th;
        else
            *Front = head + QStringLiteral(" -ovc x264 -x264encopts bitrate=") + vb + th;
        // MEncoder's Matroska writer crashes on x264 output without global headers.
        if (o.Container == ctMKV)
            *Front += QStringLiteral(":global_header");
        *Back = QStringLiteral(":") + cv + x4;
        break;
    case vcFLV:
        *Front = head + QStringLiteral(" -ovc lavc -lavcopts  vcodec=flv:vbitrate=") + vb;
        *Back = back;
        break;
    case vcWMV:
        *Front = head + QStringLiteral(" -ovc lavc -lavcopts  vcodec=wmv2:vbitrate=") + vb;
        *Back = back;
        break;
    case vcVP8:
        *Front = head +
                 QStringLiteral(" -ffourcc VP80 -ovc lavc -lavcopts  vcodec=libvpx:vbitrate=") +
                 vb + th;
        *Back = back;
        break;
    // This codec is lossless, so there is no bitrate to pass.
    case vcHuffyuv:
        *Front = head + QStringLiteral(" -ovc lavc -lavcopts  vcodec=ffvhuff") + th;
        *Back = back;
        break;
    // Copied frames are not decoded, so the filters and the frame rate in head are left out and
    // only the track choice is kept.
    case vcDirectCopy:
        *Front = id + QStringLiteral(" -ovc copy ") + cv + x4;
        Back->clear();
        break;
    default: // ProRes, None and x265 have no MEncoder form
        Front->clear();
        Back->clear();
        break;
    }
}

// Option text of the builder's own, with the user's custom options in it where
// asked for, split the way it always was; a text that cannot be split makes the build
// unusable instead of guessing.
void TMencoderCommandLineCreator::AddOptionText(TCommandArgs &Args, const QString &Text) {
    QString error;
    // Building goes on after a failure and several texts may fail, so the first message is kept as
    // the one to show.
    if (!Args.AddText(Text, &error) && FError.isEmpty())
        FError = QStringLiteral("the MEncoder options cannot be used: ") + error;
}

TMencoderCommandLine TMencoderCommandLineCreator::CommandLines() {
    const ConversionOptions &o = FOptions;
    // Cleared first, so that an error from an earlier build does not mark this one as unusable.
    FError.clear();
    const QString p = MencoderTables::ContainerPart(o.Container);
    const QString e = MencoderTables::ContainerExtension(o.Container, o.VideoCodec == vcDirectCopy);
    const QString audio = AudioPart();
    QString front;
    QString back;
    VideoParts(&front, &back);
    const QString at = AudioTrackPart();
    const TCommandArgs sb = SubtitlePart();
    const QString tr = GetTrimOptions(FItem.StartPosition, FItem.EndPosition);
    const QString fileName = FFileName.mid(FFileName.lastIndexOf(QLatin1Char('/')) + 1);
    // The child's low priority comes from the process runner here; this MEncoder
    // build has no "-priority" option.
    const QString head = tr + QStringLiteral(" -mc 0 ");
    // The Xvid and x264 encoders name their pass suboption "pass", while libavcodec's is called
    // "vpass".
    const bool passSub = o.VideoCodec == vcXvid || o.VideoCodec == vcH264;

    TMencoderCommandLine lines;
    if (!o.TwoPass) {
        FPassStr.clear();
        FOutputFile = GetOutputFileName(FFileName, e);
        TCommandArgs &args = lines.SinglePassCMD;
        // Front and back are joined directly, as there is no pass text in a single pass.
        AddOptionText(args, head + at + front + back + p);
        args.Append(sb);
        AddOptionText(args, audio);
        // MEncoder takes the argument without an option name as its input, so the source path
        // stands alone after the output.
        args.Add(QStringLiteral("-o")).AddPath(FOutputFile).AddPath(FFileName);
    } else {
        // Both passes share one pass log of their own and the second writes the file.
        const QString passLog = ReservedName(
            TEncodeEnvironment::InFolder(FEnvironment.AppDataFolder,
                                         OutputBaseName(fileName) + QStringLiteral(".log")),
            FEnvironment.Reservation);
        // The turbo suboption speeds up the first pass, whose picture is thrown away, so only the
        // statistics in the log count.
        FPassStr = passSub ? QStringLiteral(":pass=1:turbo") : QStringLiteral(":vpass=1:turbo");
        FOutputFile = GetOutputFileName(FFileName, e);
        TCommandArgs &first = lines.FirstPassCMD;
        // The trim text is the same as in the second pass, because the log has to describe the
        // same frames. Audio and subtitle options are left out.
        AddOptionText(first, head + front + FPassStr + back + p);
        first.Add(QStringLiteral("-passlogfile")).AddPath(passLog);
        first.Add({QStringLiteral("-nosound"), QStringLiteral("-o"), QStringLiteral("/dev/null")});
        first.AddPath(FFileName);
        // The pass text is replaced only after the first list is built, as both lists read it from
        // the same member.
        FPassStr = passSub ? QStringLiteral(":pass=2") : QStringLiteral(":vpass=2");
        TCommandArgs &second = lines.SecondPassCMD;
        AddOptionText(second, head + at + front + FPassStr + back + p + audio);
        second.Append(sb);
        // This has to be the path given to the first pass, since the encoder reads its statistics
        // from there.
        second.Add(QStringLiteral("-passlogfile")).AddPath(passLog);
        second.Add(QStringLiteral("-o")).AddPath(FOutputFile).AddPath(FFileName);
    }
    return lines;
}
