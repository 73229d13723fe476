/*
 * Turns the conversion options and the user's DVD choices into the steps of one rip. CheckDVDJob
 * runs first: it refuses, with a message, settings the tools cannot handle, and may switch
 * two-pass VP8 to a single pass in the caller's options. BuildDVDJob then reserves names, gets the
 * MEncoder arguments from CreateDVDCMD and adds the FFmpeg, renaming and MP4Box steps that the
 * codecs and container need. Option texts are glued together first and split at spaces afterwards,
 * while paths are added as whole arguments. Audio and subtitle choices are judged by the same two
 * helpers throughout, so checks, commands and size estimate agree.
 */
#include "dvdcommand.h"

#include "dvdlanguage.h"

#include "app/outputreservation.h"
#include "app/services.h"
#include "app/userinterface.h"
#include "encode/encodeenvironment.h"
#include "encode/encodejobs.h"
#include "encode/filters.h"
#include "encode/framesize.h"
#include "encode/mencodercommandline.h"
#include "encode/outputnaming.h"
#include "encode/toolsupport.h"
#include "external/commandline.h"
#include "logs/logs.h"
#include "media/timetext.h"
#include "run/diskguard.h"

#include <QFileInfo>

#include <algorithm>

using namespace OptionLists;

namespace {

// Shows the text to the user and stores the same text for the caller when Message is not null. The
// result is false in every case, so a check can end with "return Refuse(...)".
bool Refuse(const QString &Text, QString *Message, const QString &Caption = QStringLiteral("Error"),
            TMsgKind Kind = TMsgKind::Error) {
    Services::ui().showMessage(Caption, Text, Kind);
    if (Message)
        *Message = Text;
    return false;
}

// A path without "/" comes back whole: lastIndexOf gives -1, so the cut starts at 0.
QString FileNameOf(const QString &Path) {
    return Path.mid(Path.lastIndexOf(QLatin1Char('/')) + 1);
}

// True only when the index points at an existing stream of a selected title and that stream's ID
// is not "-1". The callers index AudioStreams straight after a true answer, so the range test here
// is what protects those accesses.
bool AudioChosen(const TDVDChoices &c) {
    return !c.DisableAudio && c.HasTitle && c.AudioIndex >= 0 &&
           c.AudioIndex < c.Title.AudioStreams.size() &&
           c.Title.AudioStreams.at(c.AudioIndex).ID != QLatin1String("-1");
}

// The same rule as for audio: a true answer guarantees that SubtitleIndex is inside the list,
// which CreateDVDCMD relies on when it reads the stream's ID.
bool SubtitleChosen(const TDVDChoices &c) {
    return !c.DisableSub && c.HasTitle && c.SubtitleIndex >= 0 &&
           c.SubtitleIndex < c.Title.SubtitleStreams.size() &&
           c.Title.SubtitleStreams.at(c.SubtitleIndex).ID != QLatin1String("-1");
}

// The audio codec text; the codecs this MEncoder cannot encode are written as PCM
// and encoded by FFmpeg afterwards.
QString AudioCMD(const ConversionOptions &o) {
    // Index 7 adds no -srate option, so the sample rate is not changed here; the other indexes
    // pass the chosen text.
    const QString srate = o.SampleRateIndex == 7 ? QStringLiteral(" ")
                                                 : QStringLiteral(" -srate ") + o.SampleRateText;
    static const char *const channelTexts[] = {" -channels 1 ", " -channels 2 ", " -channels 6 ",
                                               " "};
    // Index 3 and anything outside the table give a lone space, which AddWords later drops, so no
    // -channels option is passed.
    const QString channels = QLatin1String(
        o.ChannelsIndex >= 0 && o.ChannelsIndex <= 3 ? channelTexts[o.ChannelsIndex] : " ");
    // A VolumeDb of "5" becomes " -af-add volume=5:0".
    const QString volume =
        o.VolumeEnabled ? QStringLiteral(" -af-add volume=") + o.VolumeDb + QStringLiteral(":0")
                        : QString();
    const QString bitrate = o.AudioBitrate;
    switch (o.AudioCodec) {
    case acMp3:
        return srate + QStringLiteral(" -oac  mp3lame -lameopts cbr:br=") + bitrate +
               QStringLiteral(":") + channels + volume;
    case acWAV:
        return srate + QStringLiteral(" -oac  pcm ") + volume;
    case acFlac:
        return QStringLiteral(" -oac  lavc -lavcopts acodec=flac ");
    case acVorbis:
    case acAAC:
    case acAC3:
    case acMp2:
    case acWmav2:
        return srate + QStringLiteral(" -oac  pcm ") + channels + volume;
    // Codecs without a case get no audio options. CheckBeforeQuestion has already turned away
    // direct copy, no codec, Speex and Opus.
    default:
        return QString();
    }
}

// Builds the filter text with a leading space, so that it can be joined to other option texts and
// split into arguments later. MEncoder runs the filters in the order given, and each -vf-add puts
// one more at the end of the chain.
QString FilterCMD(const ConversionOptions &o) {
    QString f;
    if (o.CropEnabled)
        f = QStringLiteral(" -vf crop=") + o.CropWidth + QLatin1Char(':') + o.CropHeight +
            QLatin1Char(':') + o.CropX + QLatin1Char(':') + o.CropY;
    if (o.SizeIndex == 0) {
        f = QStringLiteral(" -vf-add scale");
    } else {
        // With a forced aspect the height is -2, which makes MEncoder's scale filter work it out
        // from the width and the picture's aspect: width 640 gives "scale=640:-2".
        const QString size =
            o.Width + QLatin1Char(':') + (o.ForceAspect ? QStringLiteral("-2") : o.Height);
        // A crop already in the text is extended with a comma, so both filters stay in one -vf
        // chain and the crop comes first: " -vf crop=700:400:10:40,scale=640:-2". The size then
        // applies to the cropped picture.
        f = f.isEmpty() ? QStringLiteral(" -vf scale=") + size
                        : f + QStringLiteral(",scale=") + size;
    }
    // Index 0 means no rotation, so the filter's own numbers are one lower: index 2 gives
    // "rotate=1".
    if (o.RotateIndex > 0)
        f += QStringLiteral(" -vf-add rotate=") + QString::number(o.RotateIndex - 1);
    if (o.DeinterlaceEnabled) {
        // The text may come back empty; adding it anyway would leave -vf-add without a filter and
        // make it take the next option as its value.
        const QString deint = Filters::CreateDeintCMD(o, true);
        if (!deint.isEmpty())
            f += QStringLiteral(" -vf-add ") + deint;
    }
    return f;
}

// Appends the options of a text made by this file alone (fixed words and checked
// numbers), one argument per word.
void AddWords(TCommandArgs &Args, const QString &Text) {
    // Empty parts are skipped because the texts hold double and trailing spaces; each would
    // otherwise become an empty argument. Paths must not pass through here, since one with a space
    // would be torn apart.
    Args.Add(Text.split(QLatin1Char(' '), Qt::SkipEmptyParts));
}

// Fills one step of the job. The output doubles as the file to check afterwards; a step that
// leaves no file of its own passes an empty Output, and BuildDVDJob overrides CheckFile where
// another file shows the step's success.
TToolStep Step(const QString &Caption, const QString &Program, TDVDProcessType Kind,
               const TCommandArgs &Args, const QString &Output) {
    TToolStep step;
    step.Caption = Caption;
    step.Program = Program;
    step.Kind = int(Kind);
    step.Arguments = Args;
    step.Output = Output;
    step.CheckFile = Output;
    return step;
}

// The renaming tool's list: the file to replace and its replacement, UTF-8 with a
// byte order mark, CRLF line ends.
QString RenameListContent(const QString &FinalFile, const QString &ReplacementFile) {
    // The order matters: first the file to be replaced, then the one that takes its place. The
    // character U+FEFF becomes the byte order mark when the text is written as UTF-8.
    return QChar(0xFEFF) + FinalFile + QStringLiteral("\r\n") + ReplacementFile +
           QStringLiteral("\r\n");
}

} // namespace

namespace {
// The checks that come before the two-pass VP8 question.
bool CheckBeforeQuestion(const ConversionOptions &o, QString *Message) {
    // The checks run in order and the first that fails ends them, so the user sees one message at
    // a time.
    if (o.VideoCodec == vcDirectCopy || o.VideoCodec == vcNone)
        return Refuse(QStringLiteral("Select a video codec."), Message);
    if (o.AudioCodec == acDirectCopy || o.AudioCodec == acNone)
        return Refuse(QStringLiteral("Select an audio codec."), Message);
    if (o.AudioCodec == acSpeex)
        return Refuse(QStringLiteral("Mencoder does not support encoding audio with Speex codec!"),
                      Message);
    if (o.AudioCodec == acOpus)
        return Refuse(QStringLiteral("Mencoder does not support encoding audio with Opus codec!"),
                      Message);
    if (o.VideoCodec == vcProRes)
        return Refuse(QStringLiteral("Mencoder does not support encoding video with ProRes codec!"),
                      Message);
    if (o.VideoCodec == vcX265)
        return Refuse(QStringLiteral("Mencoder does not support encoding video with x265 codec!"),
                      Message);
    // Both bitrates are later pasted into option texts that are split at spaces, and they also
    // feed the size estimate, so they have to be numbers before anything is built.
    if (!IsStringNumeric(o.VideoBitrate))
        return Refuse(QStringLiteral("Please enter a valid video bitrate value!"), Message);
    if (!IsStringNumeric(o.AudioBitrate))
        return Refuse(QStringLiteral("Please enter a valid audio bitrate value!"), Message);
    // A second pass exists to hit a target bitrate, while CRF fixes the quality and leaves the
    // bitrate open. This is shown as a warning but stops the job like the other refusals.
    if (o.VideoCodec == vcH264 && o.X264Advanced && o.X264UseCRF && o.TwoPass)
        return Refuse(QStringLiteral("CRF is incompatible with two pass!"), Message,
                      QStringLiteral("Warning"), TMsgKind::Warning);
    return true;
}

// Shared by both forms of CheckDVDJob, so that they agree on when the number of passes is in
// question.
bool AsksSinglePass(const ConversionOptions &o) {
    return o.TwoPass && o.VideoCodec == vcVP8;
}

// The checks that come after it.
bool CheckAfterQuestion(const ConversionOptions &o, const TDVDChoices &c, QString *Message) {
    // The combination is tested with the options as they stand after the question, since the
    // answer may already have changed TwoPass.
    if (o.VideoCodec == vcVP8 && (o.AudioCodec != acVorbis || o.Container != ctWEBM))
        return Refuse(QStringLiteral("VP8 video codec works with only OggVorbis as audio codec and "
                                     "Webm as container."),
                      Message);
    // Comes before the tests that read c.Title, such as the chapter range below.
    if (!c.HasTitle)
        return Refuse(QStringLiteral("Please select a title."), Message);
    if (c.OutputName.trimmed().isEmpty())
        return Refuse(QStringLiteral("Please enter a valid output file name."), Message);

    // What the tools here cannot write would only end in a failed job.
    if (o.Container == ctWEBM && o.VideoCodec != vcVP8)
        return Refuse(QStringLiteral("The WEBM container takes only VP8 video! Please select VP8 "
                                     "as video codec or another container."),
                      Message);
    // This MEncoder crashes writing H264 through its Matroska muxer.
    if (o.Container == ctMKV && o.VideoCodec == vcH264)
        return Refuse(QStringLiteral("H264 video cannot be stored in the MKV container with "
                                     "Mencoder! Please select another container or video codec."),
                      Message);
    // Whether the rip has sound is part of the question, so a job without a chosen audio stream is
    // judged as one without audio.
    const QString unsupported =
        UnsupportedCombination(o, enMEncoder, true, AudioChosen(c) && c.Title.AudioStreams.size());
    if (!unsupported.isEmpty())
        return Refuse(unsupported, Message);
    // The name is joined to the output folder later; a "/" would lead into another folder, and "."
    // and ".." name folders themselves.
    if (c.OutputName.contains(QLatin1Char('/')) || c.OutputName == QLatin1String(".") ||
        c.OutputName == QLatin1String(".."))
        return Refuse(QStringLiteral("The output file name cannot contain \"/\"."), Message);
    // The length is counted in UTF-8 bytes, as file systems on Linux do, not in characters: a name
    // of 100 letters "é" counts 200.
    if (const qsizetype bytes = c.OutputName.toUtf8().size(); bytes > kMaxDVDOutputNameBytes)
        return Refuse(QStringLiteral("The output file name is too long (%1 bytes; at most %2). "
                                     "Please enter a shorter name.")
                          .arg(bytes)
                          .arg(kMaxDVDOutputNameBytes),
                      Message);
    const int chapters = c.Title.ChapterCount();
    // A range of 0-0 stands for no range and is not checked. Any other range must lie inside the
    // title: with 5 chapters, 2-5 passes, while 0-4, 4-3 and 3-6 are refused.
    if (c.StartChapter != 0 || c.EndChapter != 0) {
        if (c.StartChapter < 1 || c.EndChapter < c.StartChapter || c.EndChapter > chapters)
            return Refuse(QStringLiteral("The chapter range %1-%2 is not in the title (chapters 1 "
                                         "to %3).")
                              .arg(c.StartChapter)
                              .arg(c.EndChapter)
                              .arg(chapters),
                          Message);
    }
    return true;
}
} // namespace

// The form for callers that already know the answer about single-pass VP8. Yes clears TwoPass in
// the caller's options, so the job must be built from the same object afterwards; with any other
// answer two passes are kept and the checks go on.
bool CheckDVDJob(ConversionOptions &o, const TDVDChoices &c, QString *Message,
                 TAnswer SinglePassAnswer) {
    if (!CheckBeforeQuestion(o, Message))
        return false;
    if (AsksSinglePass(o) && SinglePassAnswer == TAnswer::Yes)
        o.TwoPass = false;
    return CheckAfterQuestion(o, c, Message);
}

// The form that asks the user. Done is called before this returns when a check fails early or
// nothing has to be asked; otherwise it is called from the answer's callback, so callers must not
// count on a result at return.
void CheckDVDJob(ConversionOptions &o, const TDVDChoices &c, QObject *Context,
                 std::function<void(bool, const QString &)> Done) {
    QString message;
    if (!CheckBeforeQuestion(o, &message)) {
        Done(false, message);
        return;
    }
    if (!AsksSinglePass(o)) {
        // The result is taken before Done is called because the check also fills the message, and
        // C++ does not fix the order in which a call's arguments are evaluated.
        const bool ok = CheckAfterQuestion(o, c, &message);
        Done(ok, message);
        return;
    }
    // The callback changes the caller's own options through this pointer, so they must still exist
    // when the answer comes. The choices and Done are captured as copies and have no such
    // condition.
    ConversionOptions *target = &o;
    Services::ui().ask(Context, QStringLiteral("Warning"),
                       QStringLiteral("Two pass VP8 encoding with Mencoder is problematic at "
                                      "the moment. Would you like to do a single pass?"),
                       TButtons::YesNo, TMsgKind::Warning, [target, c, Done](TAnswer a) {
                           if (a == TAnswer::Yes)
                               target->TwoPass = false;
                           QString message;
                           const bool ok = CheckAfterQuestion(*target, c, &message);
                           Done(ok, message);
                       });
}

// Starts with ":" because it continues the suboptions of the chosen encoder. A processor count
// below 1 is raised to 1.
QString DVDThreadsCMD(int ProcessorCount) {
    return QStringLiteral(":threads=") + QString::number(ProcessorCount < 1 ? 1 : ProcessorCount);
}

// The colon is added only when there are options; an empty list would otherwise leave a stray
// separator in the encoder's suboptions.
QString CreateDVDx264CMD(const ConversionOptions &Options) {
    const QString x = MencoderTables::GetX264Options(Options);
    return x.isEmpty() ? QString() : QStringLiteral(":") + x;
}

namespace {

// Milliseconds of a chapter boundary as MPlayer prints it ("hh:mm:ss.mmm"); -1 when
// it is not such a text.
qint64 BoundaryMs(const QString &Text) {
    const QStringList parts = Text.trimmed().split(QLatin1Char(':'));
    if (parts.size() != 3)
        return -1;
    bool okH = false, okM = false, okS = false;
    const qint64 h = parts[0].toLongLong(&okH);
    const qint64 m = parts[1].toLongLong(&okM);
    const double s = parts[2].toDouble(&okS);
    if (!okH || !okM || !okS)
        return -1;
    // Rounding absorbs the small error of a decimal fraction held in a double. "0:05:12.300" gives
    // (0 + 300) * 1000 + 12300 = 312300.
    return (h * 3600 + m * 60) * 1000 + qRound64(s * 1000);
}

} // namespace

// Returns the chapter options with a space on both sides, ready for joining. No range, a range
// outside the title and a range covering the whole title all give an empty text, which makes
// MEncoder read the title from start to end.
QString DVDChapterCMD(const TDVDChoices &c) {
    const int count = c.Title.ChapterCount();
    if (c.StartChapter < 1 || c.EndChapter < c.StartChapter || c.EndChapter > count)
        return QString();
    if (c.StartChapter == 1 && c.EndChapter == count)
        return QString(); // the whole title
    // MEncoder's "-chapter A-B" stops early, by a varying part of the last chapter:
    // start at chapter A and stop after the range's length instead.
    QString piece =
        QStringLiteral(" -chapter ") + QString::number(c.StartChapter) + QLatin1Char(' ');
    // A range that reaches the last chapter needs no -endpos: the rip simply runs to the title's
    // end.
    if (c.EndChapter < count) {
        // The list starts with the beginning of chapter 2, so chapter N begins at entry N - 2 and
        // ends at entry N - 1. Chapter 1 has no entry and begins at 0.
        const qint64 start =
            c.StartChapter == 1 ? 0 : BoundaryMs(c.Title.Chapters.at(c.StartChapter - 2));
        const qint64 end = BoundaryMs(c.Title.Chapters.at(c.EndChapter - 1));
        if (start < 0 || end <= start) // unreadable boundaries: the chapter numbers alone
            return QStringLiteral(" -chapter ") + QString::number(c.StartChapter) +
                   QLatin1Char('-') + QString::number(c.EndChapter) + QLatin1Char(' ');
        // With chapters 2 and 3 starting at 0:05:00.000 and 0:12:30.500, ripping chapter 2 alone
        // gives 750500 - 300000 = 450500 ms, hence "-chapter 2 -endpos 450.500". The fraction is
        // padded to three digits, or 5 ms would read as half a second.
        const qint64 ms = end - start;
        piece +=
            QStringLiteral("-endpos %1.%2 ").arg(ms / 1000).arg(ms % 1000, 3, 10, QLatin1Char('0'));
    }
    return piece;
}

QString DVDContainerExtension(int Container) {
    static const char *const ext[] = {".avi", ".mpeg", ".avi",  ".mov", ".mkv",
                                      ".flv", ".wmv",  ".webm", ".3gp"};
    // A number outside the table falls back to ".avi".
    return QLatin1String(Container >= 0 && Container <= 8 ? ext[Container] : ".avi");
}

namespace {

// MEncoder's container options; WMV (and anything unknown) keeps MEncoder's default.
QString FormatCMD(int Container) {
    // The range test also keeps unknown numbers away from the shared table.
    if (Container < ctAVI || Container > ct3GP || Container == ctWMV)
        return QString();
    return MencoderTables::ContainerPart(Container);
}

} // namespace

// Each codec's options are kept in two halves: v ends inside the encoder's suboption list and s
// goes on with it. The two-pass branch can thus put its pass number between them without a space,
// and the whole list stays one argument. PassLog is used only for two passes.
TDVDCommandLine CreateDVDCMD(const ConversionOptions &o, const TDVDChoices &c,
                             const TDVDEnvironment &Environment, const QString &Out,
                             const QString &PassLog) {
    const QString format = FormatCMD(o.Container);
    const QString a = AudioCMD(o);
    const QString f = FilterCMD(o);
    const QString fps = o.FpsIndex == 0 ? QString() : QStringLiteral(" -ofps ") + o.FpsText;
    static const char *const aspects[] = {"",
                                          ":aspect=4/3",
                                          ":aspect=16/9",
                                          ":aspect=1.85/1",
                                          ":aspect=2.35/1",
                                          ":aspect=1.3333/1",
                                          ":aspect=1.7777/1"};
    const QString aspect =
        QLatin1String(o.AspectIndex >= 0 && o.AspectIndex <= 6 ? aspects[o.AspectIndex] : "");
    const QString x = CreateDVDx264CMD(o);
    const QString t = DVDThreadsCMD(Environment.ProcessorCount);
    const QString vb = o.VideoBitrate;
    QString v, s;
    switch (o.VideoCodec) {
    // For MPEG-1 at 1500 the single-pass list reads "vcodec=mpeg1video:vbitrate=1500" followed
    // directly by the aspect and thread suboptions.
    case vcMpeg1:
        v = f + fps + QStringLiteral(" -ovc lavc -lavcopts vcodec=mpeg1video:vbitrate=") + vb;
        s = aspect + x + t;
        break;
    case vcMpeg2:
        v = f + fps + QStringLiteral(" -ovc lavc -lavcopts  vcodec=mpeg2video:vbitrate=") + vb;
        // This libavcodec wants a maximum rate beside the buffer size (the DVD limit,
        // or the bitrate when that is higher); without it MEncoder cannot open the codec.
        s = aspect + QStringLiteral(":vrc_buf_size=1835:vrc_maxrate=") +
            QString::number(qMax(9800LL, vb.toLongLong())) + QStringLiteral(":vstrict=0") + x + t;
        break;
    case vcXvid:
        // The extra options and threads stand in the first half here, so the pass number follows
        // them; the order within the list does not matter to the encoder.
        v = f + fps + QStringLiteral(" -ovc xvid -xvidencopts bitrate=") + vb + x + t;
        s = aspect;
        break;
    case vcMpeg4:
        v = f + fps + QStringLiteral(" -ovc lavc -lavcopts  vcodec=mpeg4:vbitrate=") + vb;
        s = aspect + x + t;
        break;
    case vcH264:
        // With CRF the bitrate is left out, as the two are alternative ways of rate control.
        v = f + fps +
            (o.X264UseCRF ? QStringLiteral(" -ovc x264 -x264encopts crf=") + o.X264CRF
                          : QStringLiteral(" -ovc x264 -x264encopts bitrate=") + vb);
        s = x + t;
        break;
    case vcFLV:
        v = f + fps + QStringLiteral(" -ovc lavc -lavcopts  vcodec=flv:vbitrate=") + vb;
        s = aspect + x + t;
        break;
    case vcWMV:
        v = f + fps + QStringLiteral(" -ovc lavc -lavcopts  vcodec=wmv2:vbitrate=") + vb;
        s = aspect + x + t;
        break;
    case vcVP8:
        v = f + fps +
            QStringLiteral(" -ffourcc VP80 -ovc lavc -lavcopts  vcodec=libvpx:vbitrate=") + vb;
        s = aspect + x + t;
        break;
    case vcHuffyuv:
        v = f + fps + QStringLiteral(" -ovc lavc -lavcopts  vcodec=ffvhuff");
        s = aspect + x + t;
        break;
    default:
        break;
    }

    TCommandArgs aud;
    if (AudioChosen(c))
        aud.Add({QStringLiteral("-aid"), c.Title.AudioStreams.at(c.AudioIndex).ID});
    else
        aud.Add(QStringLiteral("-nosound"));
    TCommandArgs sub;
    if (SubtitleChosen(c))
        sub.Add({QStringLiteral("-sid"), c.Title.SubtitleStreams.at(c.SubtitleIndex).ID});
    else
        sub.Add(QStringLiteral("-nosub"));
    TCommandArgs source;
    source
        .Add({QStringLiteral("dvd://") + QString::number(c.TitleIndex + 1),
              QStringLiteral("-dvd-device")})
        .AddPath(c.Folder);
    const QString chapter = DVDChapterCMD(c);
    // Limits MEncoder's audio/video sync correction to 0 seconds per frame; both passes get it, so
    // they treat the frames alike.
    static const QString p = QStringLiteral(" -mc 0 ");

    TDVDCommandLine result;
    result.OutputFile = Out;
    if (!o.TwoPass) {
        TCommandArgs &args = result.SinglePass;
        AddWords(args, p);
        args.Append(aud);
        AddWords(args, v + s + format);
        args.Append(sub);
        // The text ends with -o, so the output path must be the very next argument.
        AddWords(args, a + chapter + QStringLiteral(" -o"));
        args.AddPath(Out).Append(source);
    } else {
        // The Xvid and x264 encoders call the suboption "pass", libavcodec calls it "vpass"; the
        // wrong word would be rejected by the encoder.
        const bool passOpts = o.VideoCodec == vcXvid || o.VideoCodec == vcH264;
        const QString pass1 =
            passOpts ? QStringLiteral(":pass=1:turbo") : QStringLiteral(":vpass=1:turbo");
        const QString pass2 = passOpts ? QStringLiteral(":pass=2") : QStringLiteral(":vpass=2");
        // The first pass exists for its statistics: sound is off and the picture goes to
        // /dev/null. Video, filter and chapter options must equal those of the second pass, or the
        // log would describe other frames.
        TCommandArgs &first = result.FirstPass;
        AddWords(first, p + v + pass1 + s + format + chapter + QStringLiteral(" -passlogfile"));
        first.AddPath(PassLog);
        AddWords(first, QStringLiteral("-nosound -o /dev/null"));
        first.Append(source);
        TCommandArgs &second = result.SecondPass;
        AddWords(second, p);
        second.Append(aud);
        AddWords(second, v + pass2 + s + format + a);
        second.Append(sub);
        AddWords(second, chapter + QStringLiteral(" -passlogfile"));
        second.AddPath(PassLog).Add(QStringLiteral("-o")).AddPath(Out).Append(source);
    }
    return result;
}

// Returns an FFmpeg option text with a leading space, so it can be appended directly to other
// words, or an empty text when there is no chosen audio, the container holds no language or the
// language has no code. Stream a:0 fits because a rip carries one audio track.
QString DVDAudioLanguageMetadata(const ConversionOptions &Options, const TDVDChoices &Choices) {
    if (!AudioChosen(Choices))
        return QString();
    // The containers whose audio streams carry a language (AVI, MPEG and FLV do not).
    switch (Options.Container) {
    case ctMP4:
    case ctMOV:
    case ctMKV:
    case ctWMV:
    case ctWEBM:
    case ct3GP:
        break;
    default:
        return QString();
    }
    const QString code = DVDLanguage::Iso639_2(
        TTitle::AudioLanguage(Choices.Title.AudioStreams.at(Choices.AudioIndex)));
    return code.isEmpty() ? QString() : QStringLiteral(" -metadata:s:a:0 language=") + code;
}

// Plans the whole job without running a tool or writing a file: names, steps, list files, files to
// delete and the log's command lines. The options should have passed CheckDVDJob. Steps are added
// in the order in which they must run, as each reads what an earlier one made.
TDVDJob BuildDVDJob(const ConversionOptions &o, const TDVDChoices &c, const TDVDEnvironment &Env,
                    const TOutputReservation &Taken, int Row) {
    TDVDJob dvd;
    TToolJob &job = dvd.Job;
    job.Item = Row;
    job.SourceFileName = c.Folder;
    // The names are chosen against a copy: the run reserves them when it queues the job.
    TOutputReservation names = Taken;
    // Every name taken here goes into dvd.Reserved as well, so the caller can reserve the same
    // names in the real set. The name given back, not the one asked for, must be used from then
    // on.
    const auto reserve = [&](const QString &Path) {
        const QString name = names.Reserve(Path);
        dvd.Reserved << name;
        return name;
    };
    // Only the renaming step's line shows the program's path in front of its arguments.
    const auto log = [&](const QString &What, const TToolStep &Step) {
        dvd.CommandLogLines << What + (Step.Kind == int(TDVDProcessType::dvdrenametool)
                                           ? Quoted(Step.Program) + Step.CommandText()
                                           : Step.CommandText());
    };
    const QString ext = DVDContainerExtension(o.Container);
    const QString out = reserve(TEncodeEnvironment::InFolder(o.OutputFolder, c.OutputName + ext));
    QString passLog;
    if (o.TwoPass) {
        passLog =
            reserve(TEncodeEnvironment::InFolder(Env.AppDataFolder, QStringLiteral("dvd.log")));
        job.TempFiles << passLog;
    }
    const TDVDCommandLine cmd = CreateDVDCMD(o, c, Env, out, passLog);
    // Every rip ends its filters with MEncoder's scale filter, which rounds an odd size
    // up to even sides: the main log says so where the codec needs them.
    if (o.SizeIndex != 0) {
        const QString notice =
            FrameFitNotice(QFileInfo(out).fileName(), FitMencoderFrame(o, 0, 0), o.VideoCodec);
        if (!notice.isEmpty())
            job.LogLines << notice;
    }

    // 1. MEncoder.
    if (o.TwoPass) {
        // This step has no output to check, since its picture is thrown away; the second pass is
        // the one that makes the file.
        job.Steps << Step(QStringLiteral("First pass"), Env.MencoderPath,
                          TDVDProcessType::dvdmencoder, cmd.FirstPass, QString());
        job.Steps << Step(QStringLiteral("Second pass"), Env.MencoderPath,
                          TDVDProcessType::dvdmencoder, cmd.SecondPass, out);
        log(QStringLiteral("1st pass command:"), job.Steps.at(0));
        log(QStringLiteral("2nd pass command:"), job.Steps.at(1));
    } else {
        job.Steps << Step(QStringLiteral("Encoding"), Env.MencoderPath,
                          TDVDProcessType::dvdmencoder, cmd.SinglePass, out);
        log(QStringLiteral("Single pass command:"), job.Steps.at(0));
    }

    // 2. Audio this MEncoder cannot encode: FFmpeg encodes the PCM track, the renaming
    //    tool puts the result in place of the MEncoder file. MEncoder cannot name the
    //    audio's language either: in a container that holds it, FFmpeg writes it (with
    //    the encoding, or copying the streams), the same way.
    const QString language = DVDAudioLanguageMetadata(o, c);
    const bool reencode = MencoderTables::AudioReencodedByFFmpeg(o.AudioCodec);
    // MP4 is left out because its audio is extracted in a later step, which writes the language
    // itself.
    const bool tagHere = !language.isEmpty() && o.Container != ctMP4;
    if (reencode || tagHere) {
        // FFmpeg cannot write over the file it is reading, so the result goes to a temporary name
        // beside it.
        const QString tmp = reserve(TempNameBeside(out));
        TCommandArgs ffmpeg{QStringLiteral("-y"), QStringLiteral("-i")};
        ffmpeg.AddPath(out);
        if (reencode) {
            // The picture is copied untouched; only the PCM track is encoded, at the bitrate the
            // user chose.
            AddWords(ffmpeg, QStringLiteral("-c:v copy ") +
                                 MencoderTables::ReencodeAudioCodec(o.AudioCodec) +
                                 QStringLiteral(" -ab ") + o.AudioBitrate + QStringLiteral("k"));
            if (tagHere)
                AddWords(ffmpeg, language);
        } else {
            // The space between "copy" and the language option comes from the start of the
            // language text.
            AddWords(ffmpeg, QStringLiteral("-c copy") + language);
        }
        ffmpeg.AddPath(tmp);
        job.Steps << Step(reencode ? QStringLiteral("Encoding") : QStringLiteral("Tagging"),
                          Env.FFmpegPath, TDVDProcessType::dvdffmpeg, ffmpeg, tmp);
        log(!reencode                  ? QStringLiteral("Language tagging command:")
            : o.AudioCodec == acVorbis ? QStringLiteral("Ogg encoding command:")
                                       : QStringLiteral("Audio encoding command:"),
            job.Steps.last());
        const QString list =
            reserve(TEncodeEnvironment::InFolder(Env.TempFolder, QStringLiteral("dvdogg.txt")));
        job.FilesToWrite << TFileToWrite{list, RenameListContent(out, tmp)};
        job.TempFiles << list;
        TToolStep rename =
            Step(QStringLiteral("Renaming"), Env.DVDRenamePath, TDVDProcessType::dvdrenametool,
                 TCommandArgs().AddPath(list), QString());
        // The renaming step names no output of its own, so the check is set by hand.
        rename.CheckFile = out; // the encoded file in place of MEncoder's
        job.Steps << rename;
        log(QStringLiteral("Renaming command: "), rename);
    }

    QString final = out;
    // 3. MP4: split the AVI file into its streams and mux them with MP4Box.
    if (o.Container == ctMP4) {
        const bool withAudio = AudioChosen(c);
        // The elementary streams keep the AVI file's name and differ from it by extension.
        const QString es = ChangeFileExt(out, RawVideoExtension(o.VideoCodec));
        const QString au = ChangeFileExt(out, ExtractedAudioExtension(o.AudioCodec));
        // Reserved directly rather than through the helper, because the next line lists it
        // together with the two stream files; the helper would list it twice.
        const QString mp4 = names.Reserve(ChangeFileExt(out, QStringLiteral(".mp4")));
        dvd.Reserved << es << au << mp4;
        // Without a chosen audio stream there is nothing to extract, and the mux and the temporary
        // files below leave the audio file out by the same test.
        if (withAudio) {
            // The extracted audio names its language; the mux keeps it.
            TCommandArgs extract{QStringLiteral("-y"), QStringLiteral("-i")};
            extract.AddPath(out);
            AddWords(extract, QStringLiteral("-vn -f mp4") + language);
            extract.AddPath(au);
            job.Steps << Step(QStringLiteral("Extracting audio"), Env.FFmpegPath,
                              TDVDProcessType::dvdffmpeg, extract, au);
            log(QStringLiteral("Audio extraction command:"), job.Steps.last());
        }
        TCommandArgs video;
        // The video stream is copied out of the AVI file without encoding it again.
        AddWords(video, QStringLiteral("-of rawvideo -ovc copy -nosound"));
        video.AddPath(out).Add(QStringLiteral("-o")).AddPath(es);
        job.Steps << Step(QStringLiteral("Extracting video"), Env.MencoderPath,
                          TDVDProcessType::dvdmencoder, video, es);
        log(QStringLiteral("Video extraction command:"), job.Steps.last());
        TCommandArgs mux{QStringLiteral("-add")};
        mux.AddPath(es);
        if (withAudio)
            mux.Add(QStringLiteral("-add")).AddPath(au);
        mux.Add(QStringLiteral("-new")).AddPath(mp4);
        job.Steps << Step(QStringLiteral("Muxing"), Env.Mp4BoxPath, TDVDProcessType::dvdmp4box, mux,
                          mp4);
        log(QStringLiteral("MP4 muxing command:"), job.Steps.last());
        job.TempFiles << es;
        if (withAudio)
            job.TempFiles << au;
        // The AVI file was only an intermediate step, so it is deleted with the streams, and the
        // MP4 file becomes the job's result.
        job.TempFiles << out;
        final = mp4;
    }
    // What the last step made is what the job was made for.
    job.Steps.last().CheckFile = final;
    // A file that exists may still lack a stream: video is required in every case, audio only when
    // a stream was chosen.
    job.Steps.last().CheckStreams.Video = true;
    job.Steps.last().CheckStreams.Audio = AudioChosen(c);
    job.FilesToCheck << final;
    dvd.OutputFile = final;
    job.Caption = Quoted(c.Folder) + QStringLiteral(" ") + c.TitleText + QStringLiteral(" to ") +
                  Quoted(FileNameOf(final));
    dvd.ExpectedBytes = DVDExpectedBytes(o, c);
    return dvd;
}

namespace {
// A chapter boundary as MPlayer prints it ("0:05:12.300") in seconds; -1 when unreadable.
double ChapterSeconds(const QString &text) {
    const QStringList parts = text.trimmed().split(QLatin1Char(':'));
    if (parts.size() != 3)
        return -1;
    bool okH = false, okM = false, okS = false;
    // Gives 0 + 300 + 12.3 = 312.3 for "0:05:12.300". A text without exactly three parts, or with
    // an unreadable one, gives -1.
    const double seconds = parts.at(0).toInt(&okH) * 3600.0 + parts.at(1).toInt(&okM) * 60.0 +
                           parts.at(2).toDouble(&okS);
    return okH && okM && okS ? seconds : -1;
}
} // namespace

// Estimates the length of the chosen chapters in seconds for the expected size. With no range it
// is the whole title; a duration that cannot be read counts as 0.
double DVDRipSeconds(const TDVDChoices &c) {
    const double whole = std::max(0.0, c.Title.DurationStr.toDouble());
    const QStringList &bounds = c.Title.Chapters; // the starts of chapters 2, 3, ...
    // value() gives an empty text for an index outside the list, which ChapterSeconds turns into
    // -1, so a wrong range leads to the fallback below instead of a crash.
    const double start = c.StartChapter > 1 ? ChapterSeconds(bounds.value(c.StartChapter - 2)) : 0;
    const double end = c.EndChapter >= 1 && c.EndChapter <= bounds.size()
                           ? ChapterSeconds(bounds.value(c.EndChapter - 1))
                           : whole;
    // Unreadable or reversed boundaries fall back to the whole title, which estimates too much
    // rather than too little.
    if (start < 0 || end < 0 || end <= start)
        return whole;
    // The end is capped at the title's duration when that is known. Chapters from 300 s to 1200 s
    // in a title of 5400 s give 900; with an unknown duration the chapter's own end is used.
    return std::min(end, whole > 0 ? whole : end) - start;
}

// Zero means that no estimate is possible, because the video bitrate is unreadable or not
// positive.
qint64 DVDExpectedBytes(const ConversionOptions &o, const TDVDChoices &c) {
    bool ok = false;
    double kbps = o.VideoBitrate.trimmed().toDouble(&ok);
    if (!ok || kbps <= 0)
        return 0;
    // The audio bitrate counts only when a stream is ripped: 2000 and 128 make 2128. An unreadable
    // audio value is left out and the video's share still counts.
    if (AudioChosen(c)) {
        const double audio = o.AudioBitrate.trimmed().toDouble(&ok);
        if (ok && audio > 0)
            kbps += audio;
    }
    return TDiskGuard::ExpectedBytes(0, kbps, DVDRipSeconds(c));
}
