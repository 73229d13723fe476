#include "encodejobs.h"

#include <utility>

#include "encode/ffmpegcommandline.h"
#include "encode/framesize.h"
#include "encode/mencodercommandline.h"
#include "encode/outputnaming.h"
#include "encode/toolsupport.h"
#include "external/commandline.h"
#include "logs/logs.h"

#include <QFile>

using namespace OptionLists;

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

bool WriteRenameListFile(const QString &ListPath, const QString &FinalFile,
                         const QString &ReplacementFile) {
    QFile file(ListPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray data("\xEF\xBB\xBF");
    data += FinalFile.toUtf8() + "\r\n" + ReplacementFile.toUtf8() + "\r\n";
    const bool ok = file.write(data) == data.size();
    file.close();
    return ok && file.error() == QFileDevice::NoError;
}

namespace {

QString FileNameOf(const QString &Path) {
    return Path.mid(Path.lastIndexOf(QLatin1Char('/')) + 1);
}

// The single-pass job, or the two pass jobs, of one tool; returns the file the
// last one writes. MakeLines builds that tool's command lines and output name once:
// both passes write the same, reserved, file. A pass that writes to the null device
// (MEncoder's first) has no file of its own to check.
template <typename MakeLines>
QString AddPassJobs(bool TwoPass, TEncodeJob &Job, TItemEncodeJobs &Result, MakeLines make) {
    // Named copies rather than structured bindings: the lambda below uses them, and
    // clang before 16 cannot capture a structured binding.
    const auto made = make();
    const auto &lines = made.first;
    const QString file = made.second;
    auto add = [&](const QString &commandLine, const char *label) {
        Job.CommandLine = commandLine;
        Job.EncodingInformation = QLatin1String(label);
        Job.EncodingOutputFilePath = file;
        const bool writesFile = commandLine.contains(Quoted(file)) ||
                                commandLine.contains(Quoted(CommandLinePath(file)));
        Job.CheckFilePath = writesFile ? file : QString();
        Result.Jobs << Job;
    };
    if (!TwoPass) {
        add(lines.SinglePassCMD, " Encoding");
    } else {
        add(lines.FirstPassCMD, " 1st pass of 2");
        add(lines.SecondPassCMD, " 2nd pass of 2");
    }
    return file;
}

void AddFFmpegJobs(const TFileInfoItem &Item, int Index, const ConversionOptions &Options,
                   const TEncodeEnvironment &Environment, TEncodeJob &Job,
                   TItemEncodeJobs &Result) {
    Job.ProcessType = TProcessType::ffmpeg;
    Job.ProcessPath = Environment.FFmpegPath;
    Job.SourceDuration = Item.EndPosition - Item.StartPosition;
    Result.FilesToCheck << AddPassJobs(Options.TwoPass, Job, Result, [&] {
        TFFMpegCommandLineCreator creator(Item, Index, Options, Environment);
        // The output name is known once the lines are built.
        const TFFMpegCommandLine lines = creator.FMpegCommandLine();
        return std::pair(lines, creator.OutputFile());
    });
}

// The MEncoder run(s); returns the file the last one writes.
QString AddMencoderJobs(const TFileInfoItem &Item, int Index, const ConversionOptions &Options,
                        const TEncodeEnvironment &Environment, TEncodeJob &Job,
                        TItemEncodeJobs &Result) {
    Job.ProcessType = TProcessType::mencoder;
    Job.ProcessPath = Environment.MencoderPath;
    return AddPassJobs(Options.TwoPass, Job, Result, [&] {
        TMencoderCommandLineCreator creator(Item, Index, Options, Environment);
        const TMencoderCommandLine lines = creator.CommandLines();
        return std::pair(lines, creator.OutputFile());
    });
}

// MEncoder cannot write MP4: pull the audio and the raw video out of its AVI file
// and let MP4Box put them into the MP4 file. Returns the muxed file.
QString AddMp4Jobs(const TFileInfoItem &Item, const ConversionOptions &Options,
                   const TEncodeEnvironment &Environment, const QString &Avi, TEncodeJob &Job,
                   TItemEncodeJobs &Result) {
    const bool withAudio = Item.AudioIndex != -1 && Options.AudioCodec != acNone;
    QString audio;
    if (withAudio) {
        audio = ReservedName(ChangeFileExt(Avi, ExtractedAudioExtension(Options.AudioCodec)),
                             Environment.Reservation);
        Job.CommandLine = QStringLiteral(" -y -i ") + Quoted(Avi) + QStringLiteral(" -vn -f mp4 ") +
                          QStringLiteral(" ") + Quoted(audio);
        Job.ProcessType = TProcessType::ffmpeg;
        Job.ProcessPath = Environment.FFmpegPath;
        Job.EncodingInformation = QStringLiteral("Extracting audio");
        Job.SourceDuration = Item.EndPosition - Item.StartPosition;
        Job.EncodingOutputFilePath = audio;
        Job.CheckFilePath = audio;
        Result.Jobs << Job;
    }
    const QString video = ReservedName(ChangeFileExt(Avi, RawVideoExtension(Options.VideoCodec)),
                                       Environment.Reservation);
    Job.CommandLine = QStringLiteral(" -of rawvideo -ovc copy -nosound ") + Quoted(Avi) +
                      QStringLiteral(" -o ") + Quoted(video);
    Job.ProcessType = TProcessType::mencoder;
    Job.ProcessPath = Environment.MencoderPath;
    Job.EncodingInformation = QStringLiteral("Extracting video");
    Job.EncodingOutputFilePath = video;
    Job.CheckFilePath = video;
    Result.Jobs << Job;

    const QString muxed = GetMuxedFileName(Avi, QStringLiteral(".mp4"), Environment.Reservation);
    Job.CommandLine = QStringLiteral(" -add ") + Quoted(video) +
                      (withAudio ? QStringLiteral(" -add ") + Quoted(audio) : QString()) +
                      QStringLiteral(" -new ") + Quoted(muxed);
    Job.ProcessType = TProcessType::mp4box;
    Job.ProcessPath = Environment.Mp4BoxPath;
    Job.EncodingInformation = QStringLiteral("Muxing");
    Job.SourceDuration = Item.EndPosition - Item.StartPosition;
    Job.EncodingOutputFilePath = muxed;
    Job.CheckFilePath = muxed;
    Result.Jobs << Job;

    Result.TempFilesToDelete << video;
    if (withAudio)
        Result.TempFilesToDelete << audio;
    Result.TempFilesToDelete << Avi;
    return muxed;
}

// MEncoder wrote the audio as PCM: FFmpeg re-encodes it into a temporary file and
// the renaming tool puts that file in the final file's place.
bool AddAudioReencodeJobs(int Index, const ConversionOptions &Options,
                          const TEncodeEnvironment &Environment, const QString &Final,
                          TEncodeJob &Job, TItemEncodeJobs &Result) {
    const QString temp = ReservedName(TempNameBeside(Final), Environment.Reservation);
    const QString listFile = TEncodeEnvironment::InFolder(
        Environment.TempFolder, QString::number(Index) + QStringLiteral(".txt"));
    if (!WriteRenameListFile(listFile, Final, temp)) {
        Result.Error = QStringLiteral("Cannot write the renaming list file ") + listFile;
        return false;
    }
    Job.CommandLine = QStringLiteral("-y -i ") + Quoted(Final) + QStringLiteral(" -c:v copy ") +
                      MencoderTables::ReencodeAudioCodec(Options.AudioCodec) +
                      QStringLiteral(" -ab ") + Options.AudioBitrate + QStringLiteral("k ") +
                      Quoted(temp);
    Job.ProcessType = TProcessType::ffmpeg;
    Job.ProcessPath = Environment.FFmpegPath;
    Job.EncodingInformation = QStringLiteral("Encoding");
    Job.EncodingOutputFilePath = temp;
    Job.CheckFilePath = temp;
    Result.Jobs << Job;
    AddToLog(TLogs::DVDCMDLogId,
             (Options.AudioCodec == acVorbis ? QStringLiteral("Ogg encoding command: ")
                                             : QStringLiteral("Audio encoding command: ")) +
                 Job.CommandLine);

    Job.CommandLine = Quoted(Environment.DVDRenamePath) + QStringLiteral(" ") + Quoted(listFile);
    Job.ProcessType = TProcessType::renametool;
    Job.ProcessPath.clear();
    Job.EncodingInformation = QStringLiteral("Renaming");
    Job.CheckFilePath = Final;
    Result.Jobs << Job;
    AddToLog(TLogs::DVDCMDLogId, QStringLiteral("Renaming command: ") + Job.CommandLine);
    return true;
}

} // namespace

TItemEncodeJobs CreateEncodeJobs(const QList<TFileInfoItem> &Items, int Index,
                                 ConversionOptions &Options, int RunEncoder, bool RunTwoPass,
                                 const TEncodeEnvironment &Environment,
                                 const std::function<void(const QString &)> &Status) {
    TItemEncodeJobs result;
    if (Index < 0 || Index >= Items.size()) {
        result.Error = QStringLiteral("No media item at position ") + QString::number(Index);
        return result;
    }
    const TFileInfoItem &item = Items.at(Index);
    if (Status)
        Status(QStringLiteral("Creating command lines (") + FileNameOf(item.FilePath) +
               QStringLiteral(")"));
    // A double quote cannot be written into a command text without changing how
    // the text splits, so such a path is refused rather than passed on.
    for (const QString &path :
         {item.FilePath, Options.OutputFolder, Environment.AppDataFolder, Environment.TempFolder,
          item.SelectedSubtitleFile(), Options.SubFontPath}) {
        if (!IsQuotablePath(path)) {
            result.Error = QStringLiteral("Cannot convert ") + item.FilePath +
                           QStringLiteral(": the path ") + path +
                           QStringLiteral(" holds a double quote");
            return result;
        }
    }

    const bool hasVideo = item.FFMmpegVideoID != -1;
    // Nothing would be left to write: say so instead of running a tool that must fail.
    if (!hasVideo && (Options.AudioCodec == acNone || item.AudioIndex < 0)) {
        result.Error = QStringLiteral("Cannot convert ") + item.FilePath +
                       QStringLiteral(": it has no video stream and no audio to encode");
        return result;
    }
    if (item.AudioIndex < 0 && Options.VideoCodec == vcNone) {
        result.Error = QStringLiteral("Cannot convert ") + item.FilePath +
                       QStringLiteral(": it has no audio track and the video codec is None");
        return result;
    }
    Options.TwoPass = hasVideo && RunTwoPass;
    ConversionOptions options = Options;
    options.Encoder = hasVideo ? RunEncoder : enFFmpeg;

    const QString unsupported = UnsupportedCombination(
        options, options.Encoder, hasVideo, item.AudioIndex >= 0, item.SelectedAudioExt());
    if (!unsupported.isEmpty()) {
        result.Error = unsupported;
        return result;
    }

    if (hasVideo) {
        const TFrameFit fit = options.Encoder == enMEncoder
                                  ? FitMencoderFrame(options, item.VideoWidth, item.VideoHeight)
                                  : FitFFmpegFrame(options, item.VideoWidth, item.VideoHeight);
        result.Notice = FrameFitNotice(FileNameOf(item.FilePath), fit, options.VideoCodec);
    }

    TEncodeJob job;
    job.SourceFileName = item.FilePath;
    job.FileListIndex = Index;

    // The file the item's last job leaves must hold sound when sound was asked for.
    const bool withAudio = item.AudioIndex >= 0 && options.AudioCodec != acNone;
    const auto markAudio = [&result, withAudio] {
        if (!result.Jobs.isEmpty())
            result.Jobs.last().CheckAudio =
                withAudio && !result.Jobs.last().CheckFilePath.isEmpty();
        return result;
    };

    if (options.Encoder != enMEncoder) {
        AddFFmpegJobs(item, Index, options, Environment, job, result);
        return markAudio();
    }

    const QString avi = AddMencoderJobs(item, Index, options, Environment, job, result);
    QString final = avi;
    if (options.Container == ctMP4)
        final = AddMp4Jobs(item, options, Environment, avi, job, result);
    result.FilesToCheck << final;
    if (MencoderTables::AudioReencodedByFFmpeg(options.AudioCodec) &&
        !AddAudioReencodeJobs(Index, options, Environment, final, job, result)) {
        result.Jobs.clear();
        result.FilesToCheck.clear();
        result.TempFilesToDelete.clear();
    }
    return markAudio();
}
