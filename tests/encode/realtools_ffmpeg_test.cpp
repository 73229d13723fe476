// Every FFmpeg path on the real tools: each video codec, audio codec and container,
// two-pass, CBR, filters, trim, delay, x264 options with CRF, and the start-of-run
// refusals. Each case ends with a file FFmpeg reads back with the expected streams
// and length, or is refused before any job starts.
#include "realtools_fixture.h"

using namespace OptionLists;
using namespace realtools;

namespace {

using O = ConversionOptions;
using I = TFileInfoItem;

// All three choices are plain ints, so swapped arguments still compile; the order is video,
// container, audio.
void av(O &o, int video, int container, int audio) {
    o.VideoCodec = video;
    o.Container = container;
    o.AudioCodec = audio;
}

// Called once to register the tests and again in the suite set-up, so both calls must give the
// same cases. Names have to be unique, being the keys of the outcomes, and may hold only letters,
// digits and underscores, as GoogleTest requires of parameter names.
QList<Case> FFmpegCases() {
    QList<Case> c;
    // Video codecs, each in its container, covering audio codecs on the way.
    c << Case{"Mpeg1_Mpeg_Mp2", Clip::VideoAudio, [](O &o, I &) { av(o, vcMpeg1, ctMPEG, acMp2); },
              ".mpeg"};
    c << Case{"Mpeg2_Mpeg_Ac3_Cbr", Clip::VideoAudio,
              [](O &o, I &) {
                  av(o, vcMpeg2, ctMPEG, acAC3);
                  o.VideoCBR = true;
                  o.VideoBitrate = "1000";
              },
              ".mpeg"};
    c << Case{"Xvid_Avi_Mp3", Clip::VideoAudio, [](O &o, I &) { av(o, vcXvid, ctAVI, acMp3); },
              ".avi"};
    c << Case{"Mpeg4_Mp4_Aac", Clip::VideoAudio, [](O &o, I &) { av(o, vcMpeg4, ctMP4, acAAC); },
              ".mp4"};
    c << Case{"H264_Mp4_Aac", Clip::VideoAudio, [](O &o, I &) { av(o, vcH264, ctMP4, acAAC); },
              ".mp4"};
    c << Case{"Flv_Flv_Mp3", Clip::VideoAudio, [](O &o, I &) { av(o, vcFLV, ctFLV, acMp3); },
              ".flv"};
    c << Case{"Wmv_Wmv_Wmav2", Clip::VideoAudio, [](O &o, I &) { av(o, vcWMV, ctWMV, acWmav2); },
              ".wmv"};
    c << Case{"Vp8_Webm_Vorbis", Clip::VideoAudio,
              [](O &o, I &) { av(o, vcVP8, ctWEBM, acVorbis); }, ".webm"};
    c << Case{"Huffyuv_Avi_Wav", Clip::VideoAudio,
              [](O &o, I &) { av(o, vcHuffyuv, ctAVI, acWAV); }, ".avi"};
    c << Case{"ProRes_Mov_Ac3", Clip::VideoAudio,
              [](O &o, I &) {
                  av(o, vcProRes, ctMOV, acAC3);
                  o.ProResProfileIndex = 3;
              },
              ".mov"};
    c << Case{"X265_Mkv_Opus", Clip::VideoAudio,
              [](O &o, I &) {
                  av(o, vcX265, ctMKV, acOpus);
                  o.X265PresetIndex = 1;
                  o.SetSampleRateIndex(6);
              },
              ".mkv"};
    c << Case{"DirectCopy_Mkv_DirectCopy", Clip::VideoAudio,
              [](O &o, I &) { av(o, vcDirectCopy, ctMKV, acDirectCopy); }, ".mkv"};
    // The expected extension differs from the chosen container on purpose: a direct copy with 3GP
    // selected is written as AVI.
    c << Case{"DirectCopy_3gp_WritesAvi", Clip::VideoAudio,
              [](O &o, I &) { av(o, vcDirectCopy, ct3GP, acMp3); }, ".avi"};
    // Without video the container choice does not decide the file type. The extension follows the
    // audio codec, and the result must have no video stream and one audio stream.
    c << Case{"None_Mp3_AudioOnlyOutput",
              Clip::VideoAudio,
              [](O &o, I &) { av(o, vcNone, ctAVI, acMp3); },
              ".mp3",
              0,
              1};
    // With a direct copy there is no chosen codec to name the file after, so the extension has to
    // suit the audio track of the source.
    c << Case{"None_DirectCopy_TrackExtension",
              Clip::VideoAudio,
              [](O &o, I &) { av(o, vcNone, ctAVI, acDirectCopy); },
              ".m4a",
              0,
              1};
    c << Case{"H264_Mkv_AudioNone",
              Clip::VideoAudio,
              [](O &o, I &) { av(o, vcH264, ctMKV, acNone); },
              ".mkv",
              1,
              0};
    // Remaining containers.
    c << Case{"H264_3gp_Aac", Clip::VideoAudio,
              [](O &o, I &) {
                  av(o, vcH264, ct3GP, acAAC);
                  o.SetSampleRateIndex(3);
                  o.ChannelsIndex = 0;
              },
              ".3gp"};
    c << Case{"Mpeg4_Mov_Mp3", Clip::VideoAudio, [](O &o, I &) { av(o, vcMpeg4, ctMOV, acMp3); },
              ".mov"};
    // Audio-only source with every audio codec: the audio-only extension.
    const struct {
        const char *name;
        int codec;
        const char *ext;
    } audioRows[] = {{"AudioOnly_Mp3", acMp3, ".mp3"},
                     {"AudioOnly_Aac", acAAC, ".m4a"},
                     {"AudioOnly_Vorbis", acVorbis, ".ogg"},
                     {"AudioOnly_Wav", acWAV, ".wav"},
                     {"AudioOnly_Ac3", acAC3, ".ac3"},
                     {"AudioOnly_Mp2", acMp2, ".mp2"},
                     {"AudioOnly_Wmav2", acWmav2, ".wma"},
                     {"AudioOnly_Flac", acFlac, ".flac"},
                     {"AudioOnly_DirectCopy", acDirectCopy, ".avi"}};
    for (const auto &r : audioRows) {
        // The set-up function is stored in the case and runs later in RunCases, when audioRows no
        // longer exists, so it captures a copy of the number and not the row.
        const int codec = r.codec;
        c << Case{r.name, Clip::AudioOnly, [codec](O &o, I &) { o.AudioCodec = codec; }, r.ext, 0,
                  1};
    }
    // Kept out of the table because Speex needs another sample rate: at the default of 44100 it is
    // refused, as Refused_Speex44100 checks.
    c << Case{"AudioOnly_Speex16k",
              Clip::AudioOnly,
              [](O &o, I &) {
                  o.AudioCodec = acSpeex;
                  o.SetSampleRateIndex(2);
                  o.ChannelsIndex = 0;
              },
              ".spx",
              0,
              1};
    // Two-pass, trim, delay, filters, x264 options, the second audio track.
    c << Case{"Xvid_Avi_TwoPass", Clip::VideoAudio,
              [](O &o, I &) {
                  av(o, vcXvid, ctAVI, acMp3);
                  o.TwoPass = true;
              },
              ".avi"};
    c << Case{"H264_Mp4_TwoPass_Trim",
              Clip::VideoAudio,
              [](O &o, I &i) {
                  av(o, vcH264, ctMP4, acAAC);
                  o.TwoPass = true;
                  // Skipping the first second of the three-second clip leaves the 2.0 expected
                  // below. CheckOutcome allows 0.7 either way, so an ignored start position (3.0)
                  // would fail.
                  i.StartPosition = 1;
              },
              ".mp4",
              1,
              1,
              2.0};
    c << Case{"H264_Mp4_X264AdvancedCrf", Clip::VideoAudio,
              [](O &o, I &) {
                  av(o, vcH264, ctMP4, acAAC);
                  o.X264Advanced = true;
                  o.X264UseCRF = true;
                  // A decimal comma, as typed in many locales, has to reach the encoder in a form
                  // that FFmpeg accepts.
                  o.X264CRF = "28,5";
                  o.X264ProfileIndex = 3;
                  o.X264PresetIndex = 5;
                  o.X264TuneIndex = 1;
                  o.SetX264LevelIndex(13);
              },
              ".mp4"};
    c << Case{"Mpeg4_Mp4_AllVideoFilters", Clip::VideoAudio,
              [](O &o, I &) {
                  av(o, vcMpeg4, ctMP4, acAAC);
                  // All filters are on at once, so that FFmpeg has to accept the combined chain.
                  // The crop stays inside a 320x240 picture: 10 + 300 = 310 and 20 + 200 = 220.
                  o.CropEnabled = true;
                  o.CropWidth = "300";
                  o.CropHeight = "200";
                  o.CropX = "10";
                  o.CropY = "20";
                  o.SizeIndex = 4;
                  o.Width = "320";
                  o.Height = "240";
                  o.ForceAspect = true;
                  o.RotateIndex = 2;
                  o.DeinterlaceEnabled = true;
                  o.AspectIndex = 2;
                  o.SetFpsIndex(7);
              },
              ".mp4"};
    c << Case{"Xvid_Avi_VolumeDelayCustom",
              Clip::VideoAudio,
              [](O &o, I &i) {
                  av(o, vcXvid, ctAVI, acMp3);
                  o.VolumeEnabled = true;
                  o.VolumePercent = 50;
                  o.SizeIndex = 6;
                  // The effective arguments are set directly, without the switch and text fields
                  // that feed them in the window.
                  o.FFmpegCustomVideo = "-g 25";
                  o.FFmpegExtraArgs = "-hide_banner";
                  // Half a second of delay on the three-second clip gives the expected length of
                  // 3.5.
                  i.AudioDelay = 0.5;
              },
              ".avi",
              1,
              1,
              3.5};
    c << Case{"Mkv_SecondAudioTrack", Clip::TwoTracksSub,
              [](O &o, I &i) {
                  av(o, vcH264, ctMKV, acVorbis);
                  // Positions count from 0, so this is the second track. The default of one audio
                  // stream in the result also shows that the first track is not written along with
                  // it.
                  i.AudioIndex = 1;
              },
              ".mkv"};
    // Refused before any job starts.
    c << Case{"Refused_NoCodecs",
              Clip::VideoAudio,
              [](O &o, I &) { av(o, vcNone, ctAVI, acNone); },
              "",
              0,
              0,
              0,
              "Please select at a video or audio codec!"};
    c << Case{"Refused_CrfTwoPass",
              Clip::VideoAudio,
              [](O &o, I &) {
                  av(o, vcH264, ctMP4, acAAC);
                  o.X264Advanced = o.X264UseCRF = o.TwoPass = true;
              },
              "",
              0,
              0,
              0,
              "CRF is incompatible with two pass!"};
    c << Case{"Refused_Vp8WithAac",
              Clip::VideoAudio,
              [](O &o, I &) { av(o, vcVP8, ctWEBM, acAAC); },
              "",
              0,
              0,
              0,
              "VP8 video codec works with only OggVorbis"};
    // Only the codec is set, so the sample rate is still the default 44100 that the rule objects
    // to.
    c << Case{"Refused_Speex44100",
              Clip::AudioOnly,
              [](O &o, I &) { o.AudioCodec = acSpeex; },
              "",
              0,
              0,
              0,
              "Selected sample rate is not supported by Speex!"};
    // Stands next to the Speex refusal for contrast: the same default rate does not stop an Opus
    // run, which must give a file.
    c << Case{"AudioOnly_OpusAt44100Becomes48000",
              Clip::AudioOnly,
              [](O &o, I &) { o.AudioCodec = acOpus; },
              ".opus",
              0,
              1};
    // ProRes in MOV converts in ProRes_Mov_Ac3, so the audio codec is the only reason for a
    // refusal here.
    c << Case{"Refused_FlacInMov",
              Clip::VideoAudio,
              [](O &o, I &) { av(o, vcProRes, ctMOV, acFlac); },
              "",
              0,
              0,
              0,
              "Flac audio cannot be stored in the MOV container with FFMpeg!"};
    c << Case{"Refused_SpeexWithVideo",
              Clip::VideoAudio,
              [](O &o, I &) {
                  av(o, vcH264, ctMKV, acSpeex);
                  // Gives Speex the rate index that AudioOnly_Speex16k converts with, so that the
                  // sample rate rule does not refuse first and hide the rule meant here.
                  o.SetSampleRateIndex(2);
              },
              "",
              0,
              0,
              0,
              "Speex audio can only be written into an audio file without video!"};
    c << Case{"Refused_Mpeg4InWebm",
              Clip::VideoAudio,
              [](O &o, I &) { av(o, vcMpeg4, ctWEBM, acVorbis); },
              "",
              0,
              0,
              0,
              "Mpeg 4 video cannot be stored in the WEBM container with FFMpeg!"};
    c << Case{"Refused_BadBitrate",
              Clip::VideoAudio,
              [](O &o, I &) { o.VideoBitrate = "5k"; },
              "",
              0,
              0,
              0,
              "Please enter a valid video bitrate value!"};
    return c;
}

// The conversions run together in the suite set-up, two chains at a time, and each test only looks
// up and checks its own outcome. Running them inside the tests would lose that overlap.
class FFmpegRealTools : public ::testing::TestWithParam<Case> {
public:
    static void SetUpTestSuite() {
        s_dir = new QTemporaryDir;
        // SelectedCases asks GoogleTest for the current suite, so it has to be called while the
        // suite is running; elsewhere it would select nothing.
        s_outcomes = new QMap<std::string, Outcome>(
            RunCases(SelectedCases(FFmpegCases()), s_dir->path(), 2));
    }
    static void TearDownTestSuite() {
        delete s_outcomes;
        // Deleting the folder removes the converted files, which CheckOutcome still opens, so it
        // has to live until the last test of the suite is done.
        delete s_dir;
    }
    static QTemporaryDir *s_dir;
    static QMap<std::string, Outcome> *s_outcomes;
};
QTemporaryDir *FFmpegRealTools::s_dir = nullptr;
QMap<std::string, Outcome> *FFmpegRealTools::s_outcomes = nullptr;

TEST_P(FFmpegRealTools, Converts) {
    // A name that is not in the map gives an empty Outcome, which fails either way: it has no file
    // to check and no message that could contain a refusal text.
    CheckOutcome(GetParam(), s_outcomes->value(GetParam().name));
}

// The generated name must be exactly the case name, because SelectedCases compares the part after
// the last slash with it to decide what to run.
INSTANTIATE_TEST_SUITE_P(Matrix, FFmpegRealTools, ::testing::ValuesIn(FFmpegCases()),
                         [](const auto &info) { return info.param.name; });

// An audio-only item in a run with audio "None" has nothing to write: the assembly
// says so instead of starting FFmpeg.
TEST(FFmpegRealToolsAssembly, AudioOnlyWithAudioNoneIsRefused) {
    QTemporaryDir dir;
    // The run as a whole still has a video codec, so the start-of-run rules let it pass; only the
    // assembly sees that this item has no video. The extension is not checked, as CheckOutcome is
    // not used here.
    const QList<Case> cases{
        Case{"AudioOnly_None", Clip::AudioOnly, [](O &o, I &) { o.AudioCodec = acNone; }, ".avi"}};
    const Outcome out = RunCases(cases, dir.path()).value("AudioOnly_None");
    EXPECT_TRUE(out.assemblyError.contains("no audio to encode"))
        << out.assemblyError.toStdString();
    // An empty report means that no command was started.
    EXPECT_TRUE(out.report.isEmpty());
}

} // namespace
