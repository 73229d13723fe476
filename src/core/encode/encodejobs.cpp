/*
 * Turns one media item into an ordered chain of tool runs and writes the small list files that
 * chain needs. CreateEncodeJobs turns away items that cannot be converted, settles the encoder and
 * pass choice on a copy of the options, and lets the Add... functions extend one TAssembly. That
 * object is the shared state: its Step is changed in place and copied into the job. On the
 * MEncoder path each result feeds the next stage: the encoded AVI goes to the MP4 steps, and what
 * they leave goes to the audio re-encode. Assembly only describes the list files, so WriteJobFiles
 * has to run before the steps do.
 */
#include "encodejobs.h"

#include <utility>

#include "encode/ffmpegcommandline.h"
#include "encode/framesize.h"
#include "encode/mencodercommandline.h"
#include "encode/outputnaming.h"
#include "encode/toolsupport.h"
#include "external/commandline.h"

#include <QFile>

using namespace OptionLists;

// The texts start with "_." instead of ".", so put in place of ".avi" they turn clip.avi into
// clip_.h264 and the extracted stream does not take the name of the file it comes from. Codecs
// without a case of their own get "_.avi".
QString RawVideoExtension(int VideoCodec) {
    switch (VideoCodec) {
    case vcH264:
        return QStringLiteral("_.h264");
    case vcMpeg4:
        return QStringLiteral("_.m4v");
    case vcXvid:
        return QStringLiteral("_.h263");
    default:
        return QStringLiteral("_.avi");
    }
}

// Gives an empty text for acNone and unknown codecs. AddMp4Steps asks for an extension only when
// the item has audio and the codec is not acNone.
QString ExtractedAudioExtension(int AudioCodec) {
    switch (AudioCodec) {
    case acMp3:
        return QStringLiteral("_.mp3");
    case acAAC:
        return QStringLiteral("_.m4a");
    case acVorbis:
        return QStringLiteral("_.ogg");
    case acWAV:
        return QStringLiteral("_.wav");
    case acAC3:
        return QStringLiteral("_.ac3");
    case acMp2:
        return QStringLiteral("_.mp2");
    case acWmav2:
        return QStringLiteral("_.wma");
    case acSpeex:
        return QStringLiteral("_.spx");
    case acOpus:
        return QStringLiteral("_.opus");
    case acFlac:
        return QStringLiteral("_.flac");
    // A copied track is extracted into an MP4 container like the others, which
    // FFmpeg fills with AAC.
    case acDirectCopy:
        return QStringLiteral("_.m4a");
    default:
        return QString();
    }
}

// Describes the file without touching the disk, so assembly can queue it in FilesToWrite. The
// final name has to come first: swapping the two lines would swap the roles of the files.
TFileToWrite RenameListFile(const QString &ListPath, const QString &FinalFile,
                            const QString &ReplacementFile) {
    return {ListPath, QChar(0xFEFF) + FinalFile + QStringLiteral("\r\n") + ReplacementFile +
                          QStringLiteral("\r\n")};
}

namespace {

// Replaces a file that already exists, since Truncate drops the old content first.
bool WriteFile(const TFileToWrite &File) {
    QFile file(File.Path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // The size has to be taken from the encoded bytes, not from the text: one character can take
    // several bytes in UTF-8, as the leading U+FEFF does with its three.
    const QByteArray data = File.Content.toUtf8();
    const bool ok = file.write(data) == data.size();
    file.close();
    // write() may only have buffered the data, so a full disk can show up as late as close(). The
    // error state is therefore read after closing, on top of the byte count.
    return ok && file.error() == QFileDevice::NoError;
}

} // namespace

bool WriteRenameListFile(const QString &ListPath, const QString &FinalFile,
                         const QString &ReplacementFile) {
    return WriteFile(RenameListFile(ListPath, FinalFile, ReplacementFile));
}

// Stops at the first file that fails; files written before it stay on disk. Error is left
// untouched on success and may be null when the caller needs only the result. A job with an empty
// FilesToWrite succeeds.
bool WriteJobFiles(const TToolJob &Job, QString *Error) {
    for (const TFileToWrite &file : Job.FilesToWrite) {
        if (!WriteFile(file)) {
            if (Error)
                *Error = QStringLiteral("Cannot write the renaming list file ") + file.Path;
            return false;
        }
    }
    return true;
}

namespace {

// Without a slash lastIndexOf gives -1, so mid(0) returns the whole text. For "a/b.avi" the slash
// is at 1 and mid(2) gives "b.avi".
QString FileNameOf(const QString &Path) {
    return Path.mid(Path.lastIndexOf(QLatin1Char('/')) + 1);
}

// What the assembly of one item builds up: the job, its log lines and what went wrong.
struct TAssembly {
    TToolJob Job;
    TToolStep Step; // the step being made; each is a copy of the one before, changed
    QStringList DVDLogLines;
    QString Error;

    // Stores a copy, so Step can be changed for the next run without altering the ones already
    // queued. The reverse also holds: a change made to Step after this call does not reach the
    // queued step.
    void AddStep() { Job.Steps << Step; }
};

// Changes the tool only. Arguments, Caption, Duration, Output and CheckFile keep the values of the
// step before until the caller sets them. The reference is returned so that a caller can set a
// further field in the same statement.
TToolStep &SetTool(TToolStep &Step, TProcessType Kind, const QString &Program) {
    Step.Kind = int(Kind);
    Step.Program = Program;
    return Step;
}

// The single-pass step, or the two pass steps, of one tool; returns the file the last
// one writes. MakeLines builds that tool's arguments and output name once: both
// passes write the same, reserved, file. A pass that writes to the null device
// (MEncoder's first) has no file of its own to check.
template <typename MakeLines> QString AddPassSteps(bool TwoPass, TAssembly &A, MakeLines make) {
    // Named copies rather than structured bindings: the lambda below uses them, and
    // clang before 16 cannot capture a structured binding.
    const auto made = make();
    const auto &lines = made.first;
    const QString file = made.second;
    // Sets all the fields that differ between passes; Kind, Program and Duration have to be in
    // A.Step before AddPassSteps is called, and both passes then carry them.
    auto add = [&](const TCommandArgs &args, const char *label) {
        A.Step.Arguments = args;
        A.Step.Caption = QLatin1String(label);
        A.Step.Output = file;
        // Looks for the name both as it is and in its CommandLinePath form, because the FFmpeg
        // builder puts the latter into its arguments. CheckFile is cleared when neither is there,
        // or the run would look for a file this pass does not make.
        const bool writesFile =
            args.Values().contains(file) || args.Values().contains(CommandLinePath(file));
        A.Step.CheckFile = writesFile ? file : QString();
        A.AddStep();
    };
    if (!TwoPass) {
        add(lines.SinglePassCMD, " Encoding");
    } else {
        add(lines.FirstPassCMD, " 1st pass of 2");
        add(lines.SecondPassCMD, " 2nd pass of 2");
    }
    return file;
}

void AddFFmpegSteps(const TFileInfoItem &Item, int Index, const ConversionOptions &Options,
                    const TEncodeEnvironment &Environment, TAssembly &A) {
    // Set before the pass steps are copied, so that both passes report against the same length. An
    // item trimmed from 10 to 70 gives 60 seconds.
    SetTool(A.Step, TProcessType::ffmpeg, Environment.FFmpegPath).Duration =
        Item.EndPosition - Item.StartPosition;
    A.Job.FilesToCheck << AddPassSteps(Options.TwoPass, A, [&] {
        TFFMpegCommandLineCreator creator(Item, Index, Options, Environment);
        // The output name is known once the lines are built.
        const TFFMpegCommandLine lines = creator.FMpegCommandLine();
        // A build error does not stop the assembly here. The steps are still added, and
        // CreateEncodeJobs drops the whole job once it sees that A.Error is not empty.
        A.Error = creator.Error();
        return std::pair(lines, creator.OutputFile());
    });
}

// The MEncoder run(s); returns the file the last one writes.
QString AddMencoderSteps(const TFileInfoItem &Item, int Index, const ConversionOptions &Options,
                         const TEncodeEnvironment &Environment, TAssembly &A) {
    SetTool(A.Step, TProcessType::mencoder, Environment.MencoderPath);
    return AddPassSteps(Options.TwoPass, A, [&] {
        TMencoderCommandLineCreator creator(Item, Index, Options, Environment);
        // Has to run before OutputFile() is asked for, as in the FFmpeg case: the pair is made
        // from the finished lines and the name that belongs to them.
        const TMencoderCommandLine lines = creator.CommandLines();
        A.Error = creator.Error();
        return std::pair(lines, creator.OutputFile());
    });
}

// MEncoder cannot write MP4: pull the audio and the raw video out of its AVI file
// and let MP4Box put them into the MP4 file. Returns the muxed file.
QString AddMp4Steps(const TFileInfoItem &Item, const ConversionOptions &Options,
                    const TEncodeEnvironment &Environment, const QString &Avi, TAssembly &A) {
    // Decides three things that have to agree: whether audio is extracted, whether MP4Box is given
    // an audio track, and whether there is an audio file to list as temporary.
    const bool withAudio = Item.AudioIndex != -1 && Options.AudioCodec != acNone;
    TToolStep &step = A.Step;
    QString audio;
    if (withAudio) {
        audio = ReservedName(ChangeFileExt(Avi, ExtractedAudioExtension(Options.AudioCodec)),
                             Environment.Reservation);
        SetTool(step, TProcessType::ffmpeg, Environment.FFmpegPath);
        step.Arguments = TCommandArgs{QStringLiteral("-y"), QStringLiteral("-i")};
        step.Arguments.AddPath(Avi);
        // "-vn" leaves the picture to the MEncoder step below. "-f mp4" sets the container by
        // force, as FFmpeg would otherwise choose it from the file's extension.
        step.Arguments.Add({QStringLiteral("-vn"), QStringLiteral("-f"), QStringLiteral("mp4")});
        step.Arguments.AddPath(audio);
        step.Caption = QStringLiteral("Extracting audio");
        step.Duration = Item.EndPosition - Item.StartPosition;
        step.Output = audio;
        step.CheckFile = audio;
        A.AddStep();
    }
    const QString video = ReservedName(ChangeFileExt(Avi, RawVideoExtension(Options.VideoCodec)),
                                       Environment.Reservation);
    SetTool(step, TProcessType::mencoder, Environment.MencoderPath);
    // A fresh argument list, since the shared step still holds that of the run before. "-ovc copy"
    // takes the video over without a second encode, and "-nosound" keeps the audio out of the raw
    // stream.
    step.Arguments =
        TCommandArgs{QStringLiteral("-of"), QStringLiteral("rawvideo"), QStringLiteral("-ovc"),
                     QStringLiteral("copy"), QStringLiteral("-nosound")};
    step.Arguments.AddPath(Avi).Add(QStringLiteral("-o")).AddPath(video);
    step.Caption = QStringLiteral("Extracting video");
    step.Output = video;
    step.CheckFile = video;
    A.AddStep();

    const QString muxed = GetMuxedFileName(Avi, QStringLiteral(".mp4"), Environment.Reservation);
    SetTool(step, TProcessType::mp4box, Environment.Mp4BoxPath);
    // The muxing has to come after both extractions because it reads their files. With audio the
    // arguments are "-add video -add audio -new muxed"; without it the middle pair is missing.
    step.Arguments = TCommandArgs{QStringLiteral("-add")};
    step.Arguments.AddPath(video);
    if (withAudio)
        step.Arguments.Add(QStringLiteral("-add")).AddPath(audio);
    step.Arguments.Add(QStringLiteral("-new")).AddPath(muxed);
    step.Caption = QStringLiteral("Muxing");
    step.Duration = Item.EndPosition - Item.StartPosition;
    step.Output = muxed;
    step.CheckFile = muxed;
    A.AddStep();

    // The muxed file is the result, so the AVI that MEncoder wrote counts as an intermediate file
    // here, next to the streams taken from it.
    A.Job.TempFiles << video;
    if (withAudio)
        A.Job.TempFiles << audio;
    A.Job.TempFiles << Avi;
    return muxed;
}

// MEncoder wrote the audio as PCM: FFmpeg re-encodes it into a temporary file and
// the renaming tool puts that file in the final file's place.
void AddAudioReencodeSteps(int Index, const ConversionOptions &Options,
                           const TEncodeEnvironment &Environment, const QString &Final,
                           TAssembly &A) {
    const QString temp = ReservedName(TempNameBeside(Final), Environment.Reservation);
    // Named by the item's index, so that the items of one run do not overwrite each other's list:
    // item 3 uses "3.txt".
    const QString listFile = TEncodeEnvironment::InFolder(
        Environment.TempFolder, QString::number(Index) + QStringLiteral(".txt"));
    // Only queued here. It has to be on disk before the renaming step starts, since that step gets
    // nothing but the list's path.
    A.Job.FilesToWrite << RenameListFile(listFile, Final, temp);
    TToolStep &step = A.Step;
    SetTool(step, TProcessType::ffmpeg, Environment.FFmpegPath);
    step.Arguments = TCommandArgs{QStringLiteral("-y"), QStringLiteral("-i")};
    step.Arguments.AddPath(Final);
    // Final already holds the finished picture, so the video is copied and only the sound is
    // encoded again.
    step.Arguments.Add({QStringLiteral("-c:v"), QStringLiteral("copy")});
    // The table gives one text that may hold several words. Each has to become an argument of its
    // own, or FFmpeg would read them as a single one.
    step.Arguments.Add(
        MencoderTables::ReencodeAudioCodec(Options.AudioCodec).split(QLatin1Char(' ')));
    step.Arguments.Add({QStringLiteral("-ab"), Options.AudioBitrate + QStringLiteral("k")});
    step.Arguments.AddPath(temp);
    step.Caption = QStringLiteral("Encoding");
    step.Output = temp;
    step.CheckFile = temp;
    A.AddStep();
    A.DVDLogLines << (Options.AudioCodec == acVorbis ? QStringLiteral("Ogg encoding command: ")
                                                     : QStringLiteral("Audio encoding command: ")) +
                         step.Arguments.Text().mid(1);

    // A separate step after the re-encode, because FFmpeg cannot write to the file it is reading.
    // CheckFile goes back to Final, the name that has to exist once the temporary file has taken
    // its place.
    SetTool(step, TProcessType::renametool, Environment.DVDRenamePath);
    step.Arguments = TCommandArgs();
    step.Arguments.AddPath(listFile);
    step.Caption = QStringLiteral("Renaming");
    step.CheckFile = Final;
    // Logs show the renaming tool's command with the tool at its front.
    step.DisplayText = Quoted(step.Program) + step.Arguments.Text();
    A.AddStep();
    A.DVDLogLines << QStringLiteral("Renaming command: ") + step.DisplayText;
}

} // namespace

// The checks run from cheap to specific and return before an output name is reserved, so a
// rejected combination leaves no reservation behind. Status is set as soon as the item is known
// and is therefore filled in for most error results too.
TItemEncodeJobs CreateEncodeJobs(const QList<TFileInfoItem> &Items, int Index,
                                 const ConversionOptions &Options, int RunEncoder, bool RunTwoPass,
                                 const TEncodeEnvironment &Environment) {
    TItemEncodeJobs result;
    if (Index < 0 || Index >= Items.size()) {
        result.Error = QStringLiteral("No media item at position ") + QString::number(Index);
        return result;
    }
    const TFileInfoItem &item = Items.at(Index);
    result.Status = QStringLiteral("Creating command lines (") + FileNameOf(item.FilePath) +
                    QStringLiteral(")");

    const bool hasVideo = item.FFMmpegVideoID != -1;
    // Nothing would be left to write: say so instead of running a tool that must fail.
    if (!hasVideo && (Options.AudioCodec == acNone || item.AudioIndex < 0)) {
        result.Error = QStringLiteral("Cannot convert ") + item.FilePath +
                       QStringLiteral(": it has no video stream and no audio to encode");
        return result;
    }
    // Reached only by items with video, as the check above has caught those with neither stream.
    // Dropping the picture of a silent item would leave nothing.
    if (item.AudioIndex < 0 && Options.VideoCodec == vcNone) {
        result.Error = QStringLiteral("Cannot convert ") + item.FilePath +
                       QStringLiteral(": it has no audio track and the video codec is None");
        return result;
    }
    // The builders read TwoPass from the options, so the item's own choice has to go into the
    // copy. A sound-only item in a two-pass MEncoder run becomes a single FFmpeg pass.
    result.TwoPass = hasVideo && RunTwoPass;
    ConversionOptions options = Options;
    options.TwoPass = result.TwoPass;
    options.Encoder = hasVideo ? RunEncoder : enFFmpeg;

    const QString unsupported = UnsupportedCombination(
        options, options.Encoder, hasVideo, item.AudioIndex >= 0, item.SelectedAudioExt());
    if (!unsupported.isEmpty()) {
        result.Error = unsupported;
        return result;
    }

    // Each encoder has its own fitting function, and the notice has to come from the one whose
    // command line is built below, or it would announce a size that is not used.
    if (hasVideo) {
        const TFrameFit fit = options.Encoder == enMEncoder
                                  ? FitMencoderFrame(options, item.VideoWidth, item.VideoHeight)
                                  : FitFFmpegFrame(options, item.VideoWidth, item.VideoHeight);
        result.Notice = FrameFitNotice(FileNameOf(item.FilePath), fit, options.VideoCodec);
    }

    TAssembly a;
    a.Job.Item = Index;
    a.Job.Caption = FileNameOf(item.FilePath);
    a.Job.SourceFileName = item.FilePath;

    if (options.Encoder != enMEncoder) {
        AddFFmpegSteps(item, Index, options, Environment, a);
    } else {
        const QString avi = AddMencoderSteps(item, Index, options, Environment, a);
        QString final = avi;
        if (options.Container == ctMP4)
            final = AddMp4Steps(item, options, Environment, avi, a);
        // The name stays right when the audio is re-encoded afterwards, because the renaming step
        // puts the new file under this same name.
        a.Job.FilesToCheck << final;
        if (MencoderTables::AudioReencodedByFFmpeg(options.AudioCodec))
            AddAudioReencodeSteps(Index, options, Environment, final, a);
    }
    // Has to come before the job is handed over, so that a job with unusable options is dropped
    // with all its steps.
    if (!a.Error.isEmpty()) {
        result.Error =
            QStringLiteral("Cannot convert ") + item.FilePath + QStringLiteral(": ") + a.Error;
        return result;
    }
    // The file the item's last step leaves must hold sound when sound was asked for.
    const bool withAudio = item.AudioIndex >= 0 && options.AudioCodec != acNone;
    // There is a last step on every path, since AddPassSteps adds at least one. It is changed
    // inside the job's list, which has to happen before the job is copied into the result.
    TToolStep &last = a.Job.Steps.last();
    last.CheckStreams.Audio = withAudio && !last.CheckFile.isEmpty();
    result.DVDLogLines = a.DVDLogLines;
    result.Jobs << a.Job;
    return result;
}
