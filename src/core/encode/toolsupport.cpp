#include "toolsupport.h"

#include "encode/mencodercommandline.h"

#include <QList>

using namespace OptionLists;

namespace {

bool In(int value, const QList<int> &set) {
    return set.contains(value);
}

// Video codecs FFmpeg writes into a container.
bool FFmpegVideoFits(int Container, int Video) {
    switch (Container) {
    case ctMP4:
        return In(Video, {vcMpeg1, vcMpeg2, vcXvid, vcMpeg4, vcH264, vcX265});
    case ctMOV:
        return Video != vcVP8;
    case ctFLV:
        return In(Video, {vcFLV, vcH264});
    case ctWMV:
        return Video != vcX265;
    case ctWEBM:
        return Video == vcVP8;
    case ct3GP:
        return In(Video, {vcXvid, vcMpeg4, vcH264});
    default:
        return true; // AVI, MPEG, MKV
    }
}

// Audio codecs FFmpeg writes into a container (with a video stream beside them).
bool FFmpegAudioFits(int Container, int Audio) {
    switch (Container) {
    case ctAVI:
    case ctWMV:
        return !In(Audio, {acSpeex, acOpus});
    case ctMPEG:
        return In(Audio, {acMp3, acAC3, acMp2});
    case ctMP4:
        return In(Audio, {acMp3, acAAC, acVorbis, acAC3, acMp2, acOpus});
    case ctMOV:
        return In(Audio, {acMp3, acAAC, acVorbis, acWAV, acAC3, acMp2, acWmav2});
    case ctMKV:
        return Audio != acSpeex;
    case ctFLV:
        return In(Audio, {acMp3, acAAC, acWAV});
    case ctWEBM:
        return In(Audio, {acVorbis, acOpus});
    case ct3GP:
        return Audio == acAAC;
    default:
        return true;
    }
}

// Video codecs MEncoder writes into a container (for MP4 and WEBM: into the file
// the later steps turn into that container).
bool MencoderVideoFits(int Container, int Video) {
    switch (Container) {
    case ctMPEG:
        return In(Video, {vcMpeg1, vcMpeg2, vcXvid, vcMpeg4});
    case ctMP4:
        return In(Video, {vcMpeg1, vcMpeg2, vcXvid, vcMpeg4, vcH264});
    case ctMOV:
        return Video != vcVP8;
    case ctFLV:
        return In(Video, {vcFLV, vcH264});
    case ctWEBM:
        return Video == vcVP8;
    case ct3GP:
        return In(Video, {vcXvid, vcMpeg4, vcH264});
    default:
        return true; // AVI, MKV, WMV (an AVI file)
    }
}

// Audio MEncoder itself writes: MP3, PCM (also for the codecs FFmpeg re-encodes
// afterwards) or FLAC.
bool MencoderAudioFits(int Container, int Audio) {
    const bool pcm = Audio == acWAV || MencoderTables::AudioReencodedByFFmpeg(Audio);
    switch (Container) {
    case ctMPEG:
        return Audio == acMp3;
    case ctMOV:
    case ctFLV:
        return Audio == acMp3 || pcm;
    case ct3GP:
        return false;
    default:
        return true; // AVI (also for MP4, WEBM, WMV) and MKV
    }
}

QString VideoMessage(int Video, int Container, const char *Tool) {
    return QStringLiteral("%1 video cannot be stored in the %2 container with %3! Please select "
                          "another container or video codec.")
        .arg(ItemText(VideoCodecs, Video), ItemText(Containers, Container), QLatin1String(Tool));
}

QString AudioMessage(int Audio, int Container, const char *Tool) {
    return QStringLiteral("%1 audio cannot be stored in the %2 container with %3! Please select "
                          "another container or audio codec.")
        .arg(ItemText(AudioCodecs, Audio), ItemText(Containers, Container), QLatin1String(Tool));
}

} // namespace

QString OpusSampleRate(const QString &SampleRateText) {
    static const QStringList rates = {"8000", "12000", "16000", "24000", "48000"};
    return rates.contains(SampleRateText) ? SampleRateText : QStringLiteral("48000");
}

QString UnsupportedCombination(const ConversionOptions &Options, int Encoder, bool HasVideo,
                               bool HasAudio, const QString &SourceAudioExt) {
    const int video = Options.VideoCodec;
    const int audio = Options.AudioCodec;
    // Direct Copy into 3GP is written with the ".avi" extension, which is what
    // decides the format of FFmpeg's usual output (video at stream 0).
    const int container =
        (Encoder != enMEncoder && video == vcDirectCopy && Options.Container == ct3GP)
            ? int(ctAVI)
            : Options.Container;
    // Without a video stream in the output the audio goes into its own audio file.
    const bool videoOut = HasVideo && video != vcNone;
    const bool audioOut = HasAudio && audio != acNone && audio != acDirectCopy;

    if (Encoder != enMEncoder) {
        if (!videoOut)
            return QString();
        if (video != vcDirectCopy && !FFmpegVideoFits(container, video))
            return VideoMessage(video, container, "FFMpeg");
        if (!audioOut)
            return QString();
        if (audio == acSpeex)
            return QStringLiteral("Speex audio can only be written into an audio file without "
                                  "video! Please select None as video codec or another audio "
                                  "codec.");
        if (!FFmpegAudioFits(container, audio))
            return AudioMessage(audio, container, "FFMpeg");
        if (container == ctFLV && (audio == acMp3 || audio == acWAV) &&
            In(Options.SampleRateIndex, {0, 2, 4, 6}))
            return QStringLiteral("The FLV container takes Mp3 and WAV audio only at 11025Hz, "
                                  "22050Hz and 44100Hz! Please select another sample rate.");
        return QString();
    }

    if (video != vcDirectCopy && !MencoderVideoFits(container, video))
        return VideoMessage(video, container, "Mencoder");
    // MEncoder copies MP3 or AC3 audio, but refuses to copy AAC.
    const QString ext = SourceAudioExt.toLower();
    if (HasAudio && audio == acDirectCopy &&
        (ext == QLatin1String(".m4a") || ext == QLatin1String(".aac")))
        return QStringLiteral("Mencoder cannot copy AAC audio! Please select another audio "
                              "codec.");
    if (!audioOut)
        return QString();
    if (!MencoderAudioFits(container, audio))
        return AudioMessage(audio, container, "Mencoder");
    // The audio FFmpeg re-encodes must fit the final file.
    if (MencoderTables::AudioReencodedByFFmpeg(audio) && !FFmpegAudioFits(container, audio))
        return AudioMessage(audio, container, "Mencoder");
    return QString();
}
