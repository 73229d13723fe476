// Every MEncoder path on the real tools: each video codec MEncoder may run, each
// audio codec (PCM plus an FFmpeg re-encode where this MEncoder has no working
// encoder), every container including the extract-and-mux MP4 path through the
// MP4Box stand-in, two-pass, filters, trim, delays, burned-in subtitles from a file
// and from an embedded track, x264 options with CRF, and the refusals.
#include "realtools_fixture.h"

using namespace OptionLists;
using namespace realtools;

namespace {

using O = ConversionOptions;
using I = TFileInfoItem;

// Sets the four choices that all cases vary. Every other option keeps the value it came in with,
// so a case that needs more assigns it after this call.
void mav(O &o, int video, int container, int audio) {
    o.Encoder = enMEncoder;
    o.VideoCodec = video;
    o.Container = container;
    o.AudioCodec = audio;
}

// The subtitle file beside the two-track clip, chosen as the item's subtitle file.
void subtitleFile(I &i, const QString &name) {
    // The subtitle text is taken from beside the two-track clip, whichever clip the case converts.
    // Subtitles_TrimmedRangeInside relies on this: it burns the same text into the dense-keys
    // clip.
    const QString srt = QFileInfo(testutil::clipTwoTracksMkv()).absolutePath() + "/sub_en.srt";
    const QString copy = QFileInfo(testutil::clipTwoTracksMkv()).absolutePath() + "/" + name;
    // QFile::copy does not overwrite, so a copy left by an earlier run is used again as it is. The
    // four callers pass four different names, so no two cases share a copy.
    if (!QFileInfo::exists(copy))
        QFile::copy(srt, copy);
    // The list holds one file, so index 0 is the only valid choice. The type must be set as well,
    // since an item can also take an embedded track, as the embedded-track case does.
    i.SubtitleFiles = {copy};
    i.SubtitleIndex = 0;
    i.SelectedSubtitleType = TSubtitleType::subfile;
}

// Builds the table anew on each call: once for the batch run and once for the test instantiation.
// A case's name is the only link between the two, so names must be unique, the same on every call,
// and made of letters, digits and underscores, as GoogleTest demands. The setup lambdas are only
// stored here and run later, on the options of their own case.
QList<Case> MencoderCases() {
    QList<Case> c;
    c << Case{"Mpeg1_Mpeg_Mp3", Clip::VideoAudio, [](O &o, I &) { mav(o, vcMpeg1, ctMPEG, acMp3); },
              ".mpeg"};
    c << Case{"Mpeg2_Mpeg_Mp3_TwoPass", Clip::VideoAudio,
              [](O &o, I &) {
                  mav(o, vcMpeg2, ctMPEG, acMp3);
                  o.TwoPass = true;
                  o.AspectIndex = 2;
              },
              ".mpeg"};
    c << Case{"Xvid_Avi_Mp3", Clip::VideoAudio, [](O &o, I &) { mav(o, vcXvid, ctAVI, acMp3); },
              ".avi"};
    // Same codecs and container as the single-pass case above, so if only this one fails, the
    // cause lies in the second pass or the aspect choice.
    c << Case{"Xvid_Avi_Mp3_TwoPass", Clip::VideoAudio,
              [](O &o, I &) {
                  mav(o, vcXvid, ctAVI, acMp3);
                  o.TwoPass = true;
                  o.AspectIndex = 1;
              },
              ".avi"};
    c << Case{"Mpeg4_Avi_Wav", Clip::VideoAudio, [](O &o, I &) { mav(o, vcMpeg4, ctAVI, acWAV); },
              ".avi"};
    c << Case{"H264_Mkv_Flac", Clip::VideoAudio, [](O &o, I &) { mav(o, vcH264, ctMKV, acFlac); },
              ".mkv"};
    c << Case{"Flv_Flv_Mp3", Clip::VideoAudio, [](O &o, I &) { mav(o, vcFLV, ctFLV, acMp3); },
              ".flv"};
    c << Case{"Wmv_Wmv_Mp3", Clip::VideoAudio, [](O &o, I &) { mav(o, vcWMV, ctWMV, acMp3); },
              ".wmv"};
    c << Case{"Vp8_Webm_Vorbis", Clip::VideoAudio,
              [](O &o, I &) { mav(o, vcVP8, ctWEBM, acVorbis); }, ".webm"};
    c << Case{"Huffyuv_Avi_Mp3", Clip::VideoAudio,
              [](O &o, I &) { mav(o, vcHuffyuv, ctAVI, acMp3); }, ".avi"};
    c << Case{"Mpeg4_Mov_Mp3", Clip::VideoAudio, [](O &o, I &) { mav(o, vcMpeg4, ctMOV, acMp3); },
              ".mov"};
    // The two numbers after the extension are the expected video and audio streams: 1 and 0,
    // because acNone drops the sound. They are written out only where a case differs from the
    // defaults or needs a value behind them.
    c << Case{"H264_3gp_AudioNone",
              Clip::VideoAudio,
              [](O &o, I &) { mav(o, vcH264, ct3GP, acNone); },
              ".3gp",
              1,
              0};
    c << Case{"Xvid_Avi_OggVorbis", Clip::VideoAudio,
              [](O &o, I &) { mav(o, vcXvid, ctAVI, acVorbis); }, ".avi"};
    // The MP4 path: encode to AVI, extract audio and raw video, mux with MP4Box.
    c << Case{"H264_Mp4_Mp3", Clip::VideoAudio, [](O &o, I &) { mav(o, vcH264, ctMP4, acMp3); },
              ".mp4"};
    // Two passes together with the MP4 path: both passes have to be over before the streams are
    // extracted and muxed.
    c << Case{"Mpeg4_Mp4_Flac_TwoPass", Clip::VideoAudio,
              [](O &o, I &) {
                  mav(o, vcMpeg4, ctMP4, acFlac);
                  o.TwoPass = true;
              },
              ".mp4"};
    c << Case{"Xvid_Mp4_Wav", Clip::VideoAudio, [](O &o, I &) { mav(o, vcXvid, ctMP4, acWAV); },
              ".mp4"};
    c << Case{"Mpeg1_Mp4_AudioNone",
              Clip::VideoAudio,
              [](O &o, I &) { mav(o, vcMpeg1, ctMP4, acNone); },
              ".mp4",
              1,
              0};
    c << Case{"H264_Mp4_Vorbis_TwoPass_SevenJobs", Clip::VideoAudio,
              [](O &o, I &) {
                  mav(o, vcH264, ctMP4, acVorbis);
                  o.TwoPass = true;
              },
              ".mp4"};
    // Audio this MEncoder cannot encode: the start rules hand the run to FFmpeg...
    c << Case{"Aac_HandedToFFmpeg", Clip::VideoAudio,
              [](O &o, I &) { mav(o, vcXvid, ctAVI, acAAC); }, ".avi"};
    // ...and, given to the assembly directly, MEncoder writes PCM that FFmpeg
    // re-encodes.
    c << Case{"Pcm_Reencoded_Aac_Mkv",
              Clip::VideoAudio,
              [](O &o, I &) { mav(o, vcMpeg4, ctMKV, acAAC); },
              ".mkv",
              1,
              1,
              3.0,
              "",
              false};
    c << Case{"Pcm_Reencoded_Ac3_Avi",
              Clip::VideoAudio,
              [](O &o, I &) { mav(o, vcXvid, ctAVI, acAC3); },
              ".avi",
              1,
              1,
              3.0,
              "",
              false};
    c << Case{"Pcm_Reencoded_Mp2_Mov",
              Clip::VideoAudio,
              [](O &o, I &) { mav(o, vcMpeg2, ctMOV, acMp2); },
              ".mov",
              1,
              1,
              3.0,
              "",
              false};
    c << Case{"Pcm_Reencoded_Wmav2_Wmv",
              Clip::VideoAudio,
              [](O &o, I &) { mav(o, vcWMV, ctWMV, acWmav2); },
              ".wmv",
              1,
              1,
              3.0,
              "",
              false};
    // Joins the two longer routes: the sound is re-encoded from PCM and the result still goes
    // through the MP4 extraction and muxing.
    c << Case{"Pcm_Reencoded_Aac_Mp4",
              Clip::VideoAudio,
              [](O &o, I &) { mav(o, vcH264, ctMP4, acAAC); },
              ".mp4",
              1,
              1,
              3.0,
              "",
              false};
    // Filters, trim, delays, x264 options.
    c << Case{"Mpeg4_Avi_AllFilters", Clip::VideoAudio,
              [](O &o, I &) {
                  // Crop, size and volume are given as text, not as numbers. The crop needs a
                  // source of at least 308x208, since 8 + 300 = 308 across and 8 + 200 = 208 down;
                  // a smaller clip would not hold the rectangle.
                  mav(o, vcMpeg4, ctAVI, acMp3);
                  o.CropEnabled = true;
                  o.CropWidth = "300";
                  o.CropHeight = "200";
                  o.CropX = "8";
                  o.CropY = "8";
                  o.SizeIndex = 4;
                  o.Width = "320";
                  o.Height = "240";
                  o.RotateIndex = 3;
                  o.DeinterlaceEnabled = true;
                  o.DeinterlaceMethod = 3;
                  o.VolumeEnabled = true;
                  o.VolumeDb = "-6";
                  o.SetFpsIndex(7);
              },
              ".avi"};
    // Only a start is set, so the run goes on to the end of the clip: 3 seconds less the first 1
    // leaves the expected 2.0. The audio delay of 0.3 moves the sound and is not added to that
    // length.
    c << Case{"Xvid_Avi_ForceAspectScaleTrimDelay",
              Clip::VideoAudioDenseKeys,
              [](O &o, I &i) {
                  mav(o, vcXvid, ctAVI, acMp3);
                  o.SizeIndex = 6;
                  o.ForceAspect = true;
                  i.StartPosition = 1;
                  i.AudioDelay = 0.3;
              },
              ".avi",
              1,
              1,
              2.0};
    c << Case{"H264_Mkv_X264AdvancedCrf", Clip::VideoAudio,
              [](O &o, I &) {
                  // CRF sets a constant quality instead of a bitrate, and a higher number means a
                  // smaller, coarser picture; 26 lies above x264's own default of 23.
                  mav(o, vcH264, ctMKV, acMp3);
                  o.X264Advanced = true;
                  o.X264UseCRF = true;
                  o.X264CRF = "26";
                  o.X264ProfileIndex = 2;
                  o.X264PresetIndex = 1;
                  o.X264TuneIndex = 7;
                  o.SetX264LevelIndex(12);
              },
              ".mkv"};
    // Burned-in subtitles: a file (with delay and a code page), an ASS file with
    // its own styles, an embedded track; Direct Copy audio stays with MEncoder.
    c << Case{"Subtitles_File", Clip::TwoTracksSub,
              [](O &o, I &i) {
                  // Burning takes two settings: the switch in the options and the chosen subtitle
                  // in the item. The delay belongs to the item too, while the code page is an
                  // option.
                  mav(o, vcXvid, ctAVI, acMp3);
                  o.BurnSubtitles = true;
                  o.SubCodePageIndex = 1;
                  subtitleFile(i, "burn.srt");
                  i.SubtitleDelay = 0.5;
              },
              ".avi"};
    c << Case{"Subtitles_EmbeddedTrack_FFmpegChoiceMovedToMencoder", Clip::TwoTracksSub,
              [](O &o, I &i) {
                  // The fields are set by hand because mav() would choose MEncoder, and the case
                  // is about starting from FFmpeg. It also needs the start rules, which make the
                  // move, so the last value of Case stays at its default.
                  o.Encoder = enFFmpeg;
                  o.VideoCodec = vcH264;
                  o.Container = ctMKV;
                  o.AudioCodec = acMp3;
                  o.BurnSubtitles = true;
                  i.SelectedSubtitleType = TSubtitleType::embedded;
                  i.AudioIndex = 1;
              },
              ".mkv"};
    // The shape of a refusal: no extension, no streams, zero length, then the message expected.
    // This message names the sound of the clip itself, so changing the clip can change the
    // outcome.
    c << Case{"Refused_SubtitlesWithCopiedAac",
              Clip::TwoTracksSub,
              [](O &o, I &i) {
                  mav(o, vcMpeg4, ctMKV, acDirectCopy);
                  o.BurnSubtitles = true;
                  subtitleFile(i, "copy.srt");
              },
              "",
              0,
              0,
              0,
              "Mencoder cannot copy AAC audio!"};
    // Both ends are set, so the expected length is 2 - 1 = 1.0 second.
    c << Case{"Subtitles_TrimmedRangeInside",
              Clip::VideoAudioDenseKeys,
              [](O &o, I &i) {
                  mav(o, vcMpeg4, ctAVI, acMp3);
                  o.BurnSubtitles = true;
                  subtitleFile(i, "inside.srt");
                  i.StartPosition = 1;
                  i.EndPosition = 2;
              },
              ".avi",
              1,
              1,
              1.0};
    // Burned-in text becomes part of the picture, so it has to be drawn during the encode to AVI;
    // the later extraction and muxing only move finished streams.
    c << Case{"Subtitles_Mp4Path", Clip::TwoTracksSub,
              [](O &o, I &i) {
                  mav(o, vcH264, ctMP4, acMp3);
                  o.BurnSubtitles = true;
                  subtitleFile(i, "mp4.srt");
              },
              ".mp4"};
    // Refused: what MEncoder cannot write into the chosen container...
    c << Case{"Refused_WavInMpeg",
              Clip::VideoAudio,
              [](O &o, I &) { mav(o, vcMpeg1, ctMPEG, acWAV); },
              "",
              0,
              0,
              0,
              "WAV audio cannot be stored in the MPEG container with Mencoder!"};
    // Huffyuv converts in AVI and Mp3 is accepted in MP4 by other cases, so only this pairing of
    // video and container is refused.
    c << Case{"Refused_HuffyuvInMp4",
              Clip::VideoAudio,
              [](O &o, I &) { mav(o, vcHuffyuv, ctMP4, acMp3); },
              "",
              0,
              0,
              0,
              "Huffyuv video cannot be stored in the MP4 container with Mencoder!"};
    // The same video and container convert without sound in H264_3gp_AudioNone, which leaves the
    // audio as the sole reason.
    c << Case{"Refused_Mp3In3gp",
              Clip::VideoAudio,
              [](O &o, I &) { mav(o, vcH264, ct3GP, acMp3); },
              "",
              0,
              0,
              0,
              "Mp3 audio cannot be stored in the 3GP container with Mencoder!"};
    // ...and what it has no encoder for.
    c << Case{"Refused_Speex",
              Clip::VideoAudio,
              [](O &o, I &) { mav(o, vcXvid, ctAVI, acSpeex); },
              "",
              0,
              0,
              0,
              "Mencoder does not support encoding audio with Speex codec!"};
    c << Case{"Refused_Opus",
              Clip::VideoAudio,
              [](O &o, I &) { mav(o, vcXvid, ctAVI, acOpus); },
              "",
              0,
              0,
              0,
              "Mencoder does not support encoding audio with Opus codec!"};
    c << Case{"Refused_ProRes",
              Clip::VideoAudio,
              [](O &o, I &) { mav(o, vcProRes, ctMOV, acMp3); },
              "",
              0,
              0,
              0,
              "Mencoder does not support encoding video with ProRes codec!"};
    // H264_Mkv_X264AdvancedCrf converts with this container and audio, so the refusal comes from
    // the codec, and the message names no container.
    c << Case{"Refused_X265",
              Clip::VideoAudio,
              [](O &o, I &) { mav(o, vcX265, ctMKV, acMp3); },
              "",
              0,
              0,
              0,
              "Mencoder does not support encoding video with x265 codec!"};
    return c;
}

class MencoderRealTools : public ::testing::TestWithParam<Case> {
public:
    // Runs the whole batch once, before the first test. The folder is created first because the
    // runs write into it.
    static void SetUpTestSuite() {
        s_dir = new QTemporaryDir;
        s_outcomes = new QMap<std::string, Outcome>(
            RunCases(SelectedCases(MencoderCases()), s_dir->path(), 2));
    }
    // Deleting the QTemporaryDir removes the converted files, so it waits until the last test of
    // the suite is done.
    static void TearDownTestSuite() {
        delete s_outcomes;
        delete s_dir;
    }
    // Static because GoogleTest builds a new fixture object for each test, while the batch is
    // shared by all of them.
    static QTemporaryDir *s_dir;
    static QMap<std::string, Outcome> *s_outcomes;
};
QTemporaryDir *MencoderRealTools::s_dir = nullptr;
QMap<std::string, Outcome> *MencoderRealTools::s_outcomes = nullptr;

TEST_P(MencoderRealTools, Converts) {
    // value() gives a default Outcome for a name that was not run, so a missing result reaches
    // CheckOutcome instead of crashing here.
    CheckOutcome(GetParam(), s_outcomes->value(GetParam().name));
}

INSTANTIATE_TEST_SUITE_P(Matrix, MencoderRealTools, ::testing::ValuesIn(MencoderCases()),
                         [](const auto &info) { return info.param.name; });

} // namespace
