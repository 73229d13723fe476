// Exact FFmpeg argument texts, piece by piece, for the builder's main paths and its
// edge cases. Each expected text is written out from the command templates; a
// single missing or extra space fails.
#include "builder_fixture.h"

#include "encode/ffmpegcommandline.h"
#include "encode/threadcmd.h"
#include "testutil.h"

#include <QFileInfo>
#include <QLocale>

#include <gtest/gtest.h>

#include <clocale>

using namespace OptionLists;

namespace {

// Default first-start options for the pieces that every case shares:
// Mp3 128k, 44100 Hz, 2 channels, no volume change.
const QString kMp3 = QStringLiteral(" -c:a libmp3lame -ab 128k ") +
                     " -af aresample=resampler=soxr -ar 44100" + " -ac 2 " + " " + " ";
// The whole 10 s source: a range that reaches the source's end has no length.
const QString kTrim10 = QStringLiteral(" -ss 00:00:00");

// The pass texts must be empty, since a case that slips into two-pass mode would leave the single
// text empty. EXPECT is used because gtest's ASSERT macros return without a value and cannot stand
// in a function that returns a QString.
QString single(BuilderFixture &f) {
    TFFMpegCommandLineCreator c(f.item, 0, f.o, f.env);
    const TFFMpegCommandLine l = c.FMpegCommandLine();
    EXPECT_TRUE(l.FirstPassCMD.IsEmpty());
    EXPECT_TRUE(l.SecondPassCMD.IsEmpty());
    return l.SinglePassCMD.Text();
}

// Head of a single-pass line with a zero delay, no threads and no extra arguments.
QString head(const BuilderFixture &f) {
    // The pieces in order: overwrite, audio delay, threads, input, extra arguments. The fixture's
    // one processor leaves the thread slot a lone blank, and the empty string holds the place of
    // the extra arguments.
    return QStringLiteral(" -y ") + " -itsoffset 0" + " " + " -i " + "\"" + f.item.FilePath + "\"" +
           "  " + "" + " ";
}

// The expected text is a function, not a string, because it quotes the temporary output folder,
// which differs from run to run, and may use a source path that the setup has changed. Pieces such
// as "" or " " mark slots that a case leaves unused; CommandText folds the blanks this doubles.
const GoldenCase kSingleCases[] = {
    {"H264CrfKeepAspectSameFps",
     [](BuilderFixture &f) {
         f.o.VideoCodec = vcH264;
         f.o.Container = ctMP4;
         f.o.X264Advanced = true;
         f.o.X264UseCRF = true;
         f.o.AspectIndex = 0;
         f.o.SizeIndex = 0;
     },
     [](const BuilderFixture &f) {
         return head(f) + kTrim10 + " -c:v libx264  -crf " + "23" + " " + "" + " " + "" + "" + " " +
                "" + " -map 0:0 -map 0:1 " + kMp3 + " " + f.q("clip.mp4");
     }},
    {"XvidVideoAtStream1GetsContainerPart", [](BuilderFixture &f) { f.item.FFMmpegVideoID = 1; },
     [](const BuilderFixture &f) {
         // The default bitrate of 512 is written in bits, as 512000. The map appears twice because
         // the setup moves the video to stream 1, where the fixture's audio is too. The -f part
         // comes with that move: the rows of this table with video at stream 0 have none.
         return head(f) + kTrim10 + " -c:v libxvid  -b:v " + "512000 " + "-aspect 4:3" + " " +
                " -vf scale=352:288" + " " + " -f avi " + " -map 0:1 -map 0:1 " + kMp3 + " " +
                f.q("clip.avi");
     }},
    {"AudioOnlySourceMp3",
     [](BuilderFixture &f) {
         f.item.FilePath = QStringLiteral("/media/src/song.wav");
         // An id of -1 means the source has no video: -vn is written and the name takes the audio
         // codec's extension, but the delay part of head() stays. Audio id 0 becomes -map 0:0.
         f.item.FFMmpegVideoID = -1;
         f.item.AudioIDs = {0};
     },
     [](const BuilderFixture &f) {
         return head(f) + kTrim10 + " -vn " + " -map 0:0 " + kMp3 + " " + f.q("song.mp3");
     }},
    {"NoVideoDirectCopyAudioKeepsTrackExtension",
     [](BuilderFixture &f) {
         f.o.VideoCodec = vcNone;
         f.o.AudioCodec = acDirectCopy;
     },
     [](const BuilderFixture &f) {
         // Codec None on a source with video also gives -vn, but the delay slot is blank here, so
         // head() does not fit. A copied track keeps its format, hence .aac from the item's
         // AudioExtensions; the re-encoded track in the next row gets .mp3 from its codec.
         return QStringLiteral(" -y ") + " " + " " + " -i " + "\"/media/src/clip.mkv\"" + "  " +
                " " + kTrim10 + " -vn " + " -map 0:1 " + " -c:a copy" + " " + f.q("clip.aac");
     }},
    {"NoVideoMp3TakesAudioExtension", [](BuilderFixture &f) { f.o.VideoCodec = vcNone; },
     [](const BuilderFixture &f) {
         return QStringLiteral(" -y ") + " " + " " + " -i " + "\"/media/src/clip.mkv\"" + "  " +
                " " + kTrim10 + " -vn " + " -map 0:1 " + kMp3 + " " + f.q("clip.mp3");
     }},
    {"DirectCopyInto3gpWritesAvi",
     [](BuilderFixture &f) {
         f.o.VideoCodec = vcDirectCopy;
         f.o.Container = ct3GP;
         f.item.FFMmpegVideoID = 1;
     },
     [](const BuilderFixture &f) {
         // Format and file name part ways: -f names the chosen 3gp container while the output ends
         // in .avi. Deriving one from the other would break this row.
         return head(f) + kTrim10 + " -c:v copy" + " " + " -f 3gp " + " -map 0:1 -map 0:1 " + kMp3 +
                " " + f.q("clip.avi");
     }},
    {"RotationOnlyWithFrameRate",
     [](BuilderFixture &f) {
         f.o.SizeIndex = 0;
         f.o.AspectIndex = 0;
         // The transpose number is one below the rotate index: 1 gives transpose=0 here, and 8
         // further down gives transpose=7.
         f.o.RotateIndex = 1;
         f.o.SetFpsIndex(7);
     },
     [](const BuilderFixture &f) {
         return head(f) + kTrim10 + " -c:v libxvid  -b:v " + "512000 " + "" + " -r 25" +
                " -vf transpose=0" + " " + " -map 0:0 -map 0:1 " + kMp3 + " " + f.q("clip.avi");
     }},
    {"ConstantBitrate1000",
     [](BuilderFixture &f) {
         f.o.VideoBitrate = QStringLiteral("1000");
         f.o.VideoCBR = true;
         f.o.SizeIndex = 0;
     },
     [](const BuilderFixture &f) {
         // 1000 times 1000 gives 1000000 for target, minimum and maximum, which pins the rate;
         // buffer and mux rate are twice that, 2000000.
         return head(f) + kTrim10 + " -c:v libxvid  -b:v " +
                "1000000  -minrate 1000000  -maxrate 1000000  -bufsize 2000000 -muxrate 2000000 " +
                "-aspect 4:3" + " " + " " + " -map 0:0 -map 0:1 " + kMp3 + " " + f.q("clip.avi");
     }},
    {"AllFiltersInOneChainWithYadif",
     [](BuilderFixture &f) {
         f.o.CropEnabled = true;
         f.o.CropWidth = QStringLiteral("300");
         f.o.CropHeight = QStringLiteral("200");
         f.o.CropX = QStringLiteral("4");
         f.o.CropY = QStringLiteral("2");
         f.o.ForceAspect = true;
         f.o.RotateIndex = 8;
         f.o.DeinterlaceEnabled = true;
         f.o.DeinterlaceMethod = 5;
         f.o.AspectIndex = 0;
     },
     [](const BuilderFixture &f) {
         // The filters share one comma-joined chain because FFmpeg takes one -vf value per output
         // stream. Their order counts: the crop cuts the source picture before it is scaled, and
         // the rotation turns the scaled one. With ForceAspect FFmpeg works out the height: a
         // 300x200 crop has a = 1.5, 352 / 1.5 / 2 is 117.3, cut to 117 and doubled to 234, an
         // even number.
         return head(f) + kTrim10 + " -c:v libxvid  -b:v " + "512000 " + " " +
                " -vf crop=300:200:4:2,scale=352:trunc(ow/a/2)*2,transpose=7,yadif" + " " +
                " -map 0:0 -map 0:1 " + kMp3 + " " + f.q("clip.avi");
     }},
    {"CropWithZerosStillWritten",
     [](BuilderFixture &f) {
         f.o.CropEnabled = true;
         f.o.SizeIndex = 0;
         f.o.AspectIndex = 6;
     },
     // A crop of no size leaves the picture size unknown, so the codec's rounding
     // to even sides follows it.
     [](const BuilderFixture &f) {
         // The added crop takes an odd side down by one: 321 / 2 is cut to 160, which gives 320.
         // An even side stays as it is. It joins the same chain after a comma.
         return head(f) + kTrim10 + " -c:v libxvid  -b:v " + "512000 " + "-aspect 1.7777" + " " +
                " -vf crop=0:0:0:0" + ",crop=trunc(iw/2)*2:trunc(ih/2)*2" + " " +
                " -map 0:0 -map 0:1 " + kMp3 + " " + f.q("clip.avi");
     }},
    {"X264AdvancedOptionsInOrderWithBitrate",
     [](BuilderFixture &f) {
         f.o.VideoCodec = vcH264;
         f.o.Container = ctMKV;
         f.o.X264Advanced = true;
         f.o.X264ProfileIndex = 3;
         f.o.X264PresetIndex = 7;
         f.o.X264TuneIndex = 1;
         f.o.SetX264LevelIndex(10); // "3.1"
         f.o.SizeIndex = 0;
         f.o.AspectIndex = 2;
         f.o.FFmpegCustomVideo = QStringLiteral("-g 50");
     },
     [](const BuilderFixture &f) {
         // With X264UseCRF off, the advanced switch still writes the bitrate. Profile, preset,
         // tune and level come in this order, then the custom text, then the maps. The level loses
         // its point, so "3.1" becomes 31.
         return head(f) + kTrim10 + " -c:v libx264  -b:v " + "512000 " + "-aspect 16:9" + " " +
                " -profile:v high -preset slow -tune film -level 31" + " -g 50" +
                " -map 0:0 -map 0:1 " + kMp3 + " " + f.q("clip.mkv");
     }},
    {"CrfAndLevelIgnoredWithoutAdvancedSwitch",
     [](BuilderFixture &f) {
         f.o.VideoCodec = vcH264;
         f.o.X264UseCRF = true; // without the advanced switch: bitrate
         f.o.SetX264LevelIndex(2);
         f.o.SizeIndex = 0;
         f.o.AspectIndex = 0;
     },
     [](const BuilderFixture &f) {
         // The next row has the same level index and does write -level; the difference is
         // X264Advanced, which gates the level as well as the CRF.
         return head(f) + kTrim10 + " -c:v libx264  -b:v " + "512000 " + " " + " " +
                " -map 0:0 -map 0:1 " + kMp3 + " " + f.q("clip.avi");
     }},
    {"X264Level1bKeptAsTyped",
     [](BuilderFixture &f) {
         f.o.VideoCodec = vcH264;
         f.o.X264Advanced = true;
         f.o.SetX264LevelIndex(2); // "1b"
         f.o.SizeIndex = 0;
         f.o.AspectIndex = 0;
     },
     [](const BuilderFixture &f) {
         return head(f) + kTrim10 + " -c:v libx264  -b:v " + "512000 " + " " + " -level 1b" + " " +
                " -map 0:0 -map 0:1 " + kMp3 + " " + f.q("clip.avi");
     }},
    {"WmvFrameRateTwiceNoFormat",
     [](BuilderFixture &f) {
         f.o.VideoCodec = vcWMV;
         f.o.Container = ctWMV;
         f.o.SetFpsIndex(9);
         f.o.SizeIndex = 0;
         f.o.AspectIndex = 0;
         f.item.FFMmpegVideoID = 1;
     },
     [](const BuilderFixture &f) {
         // The frame rate stands once before the codec and once after the bitrate, and both are
         // expected. Video at stream 1 brings a -f part for AVI, 3GP and MP4 in other tests, so
         // this row also pins that WMV gets none.
         return head(f) + kTrim10 + " -r 30" + " -c:v wmv2 " + " -b:v " + "512000 " + " -r 30" +
                " " + " -map 0:1 -map 0:1 " + kMp3 + " " + f.q("clip.wmv");
     }},
    {"ProResProfileAndQuality",
     [](BuilderFixture &f) {
         f.o.VideoCodec = vcProRes;
         f.o.Container = ctMOV;
         f.o.ProResProfileIndex = 2;
         f.o.SizeIndex = 0;
         f.o.AspectIndex = 0;
         f.o.AudioCodec = acWAV;
     },
     [](const BuilderFixture &f) {
         // ProRes is steered by its profile and -qscale:v, so no bitrate is written. acWAV
         // likewise writes its codec alone, without the bitrate, sample rate and channel parts,
         // though those options keep their defaults.
         return head(f) + kTrim10 + " -c:v prores " + " " + " -profile:v 2 -qscale:v 13" + " " +
                " -map 0:0 -map 0:1 " + " -c:a pcm_alaw" + " " + f.q("clip.mov");
     }},
    {"X265PresetHuffyuvStyleRows",
     [](BuilderFixture &f) {
         f.o.VideoCodec = vcX265;
         f.o.Container = ctMKV;
         f.o.X265PresetIndex = 1;
         f.o.SizeIndex = 0;
         f.o.AspectIndex = 0;
         f.o.AudioCodec = acNone;
     },
     [](const BuilderFixture &f) {
         // The preset is written while X264Advanced is off, as that switch does not govern X265.
         // Audio None writes -an, yet the map of the audio track stays.
         return head(f) + kTrim10 + " -c:v libx265  -b:v " + "512000 " + " " +
                " -preset ultrafast" + " " + " -map 0:0 -map 0:1 " + " -an " + " " +
                f.q("clip.mkv");
     }},
    {"NoAudioTrackDropsDelayMapAndAudio",
     [](BuilderFixture &f) {
         f.item.AudioIndex = -1;
         f.o.SizeIndex = 0;
         f.o.AspectIndex = 0;
     },
     [](const BuilderFixture &f) {
         // An audio index of -1 drops the delay, the audio part and both maps, the video's
         // included, which leaves the choice of streams to FFmpeg. Audio codec None differs: it
         // writes -an and keeps the maps.
         return QStringLiteral(" -y ") + "" + " " + " -i " + "\"/media/src/clip.mkv\"" + "  " +
                " " + kTrim10 + " -c:v libxvid  -b:v " + "512000 " + " " + " " + " " + "" + " " +
                f.q("clip.avi");
     }},
    {"DelayVolumeSampleRateChannelsCustomAudio",
     [](BuilderFixture &f) {
         f.item.AudioDelay = -0.25;
         f.o.SizeIndex = 0;
         f.o.AspectIndex = 0;
         f.o.AudioCodec = acVorbis;
         f.o.AudioBitrate = QStringLiteral("96");
         f.o.SetSampleRateIndex(7);
         f.o.ChannelsIndex = 2;
         f.o.VolumeEnabled = true;
         f.o.VolumePercent = 37;
         f.o.FFmpegCustomAudio = QStringLiteral("-cutoff 18000");
     },
     [](const BuilderFixture &f) {
         // Sample rate index 7 empties the aresample and -ar part, channel index 2 is written as
         // six channels, and 37 percent becomes 37 / 100 = 0.37. Custom text follows the volume.
         // The name stays .avi for Vorbis, because with video present the container sets the
         // extension.
         return QStringLiteral(" -y ") + " -itsoffset -0.25" + " " + " -i " +
                "\"/media/src/clip.mkv\"" + "  " + " " + kTrim10 + " -c:v libxvid  -b:v " +
                "512000 " + " " + " " + " -map 0:0 -map 0:1 " + " -c:a libvorbis -ab 96k " + " " +
                " -ac 6 " + " -af volume=0.37" + " " + "-cutoff 18000" + " " + f.q("clip.avi");
     }},
    {"TrimHoursAndExtraArguments",
     [](BuilderFixture &f) {
         f.item.StartPosition = 65;
         f.item.EndPosition = 3725;
         f.item.ConstDuration = 7200;
         f.o.FFmpegExtraArgs = QStringLiteral("-hide_banner");
         f.o.SizeIndex = 0;
         f.o.AspectIndex = 0;
         f.o.AudioCodec = acNone;
     },
     [](const BuilderFixture &f) {
         // FFmpeg's -t is a length, not an end time: 3725 - 65 = 3660 seconds, written 01:01:00.
         // The duration of 7200 puts the end position before the end of the source; otherwise no
         // length would be written. The extra arguments go between the input and the trim.
         return QStringLiteral(" -y ") + " -itsoffset 0" + " " + " -i " +
                "\"/media/src/clip.mkv\"" + "  " + "-hide_banner" + " " +
                " -ss 00:01:05 -t 01:01:00" + " -c:v libxvid  -b:v " + "512000 " + " " + " " +
                " -map 0:0 -map 0:1 " + " -an " + " " + f.q("clip.avi");
     }},
    {"NoTrimSettingAndEqualPositions",
     [](BuilderFixture &f) {
         // The fixture's range of 0 to 10 stays set but is ignored, so even the -ss 00:00:00 of
         // kTrim10 is gone.
         f.o.NoTrim = true;
         f.o.SizeIndex = 0;
         f.o.AspectIndex = 0;
         f.o.AudioCodec = acNone;
     },
     [](const BuilderFixture &f) {
         return head(f) + " " + " -c:v libxvid  -b:v " + "512000 " + " " + " " +
                " -map 0:0 -map 0:1 " + " -an " + " " + f.q("clip.avi");
     }},
    // A range that stops before the source's end gives its length; one that reaches
    // the end (a sound under a second is 0 to 1 of 1) keeps everything after its start.
    {"RangeBeforeTheEndHasALength",
     [](BuilderFixture &f) {
         f.item.StartPosition = 2;
         f.item.EndPosition = 9;
         f.o.SizeIndex = 0;
         f.o.AspectIndex = 0;
         f.o.AudioCodec = acNone;
     },
     [](const BuilderFixture &f) {
         return head(f) + " -ss 00:00:02 -t 00:00:07" + " -c:v libxvid  -b:v " + "512000 " + " " +
                " " + " -map 0:0 -map 0:1 " + " -an " + " " + f.q("clip.avi");
     }},
    {"SubSecondSourceIsConvertedWhole",
     [](BuilderFixture &f) {
         f.item.EndPosition = 1;
         // Both values have to change together: with the duration left at 10, an end of 1 would
         // count as stopping early and bring a -t.
         f.item.ConstDuration = 1;
         f.o.SizeIndex = 0;
         f.o.AspectIndex = 0;
         f.o.AudioCodec = acNone;
     },
     [](const BuilderFixture &f) {
         return head(f) + " -ss 00:00:00" + " -c:v libxvid  -b:v " + "512000 " + " " + " " +
                " -map 0:0 -map 0:1 " + " -an " + " " + f.q("clip.avi");
     }},
};

class FFmpegGolden : public ::testing::TestWithParam<GoldenCase> {};

// The setup runs in a statement of its own because both sides of the comparison read the changed
// fixture. CommandText tidies the expected side and not the built one, so the builder itself has
// to put single blanks between arguments.
TEST_P(FFmpegGolden, SinglePassLine) {
    BuilderFixture f;
    GetParam().setup(f);
    EXPECT_EQ(single(f), CommandText(GetParam().expected(f)));
}

// The row's name becomes part of the test's name, so one row can be run alone with a filter. gtest
// wants these names unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Table, FFmpegGolden, ::testing::ValuesIn(kSingleCases),
                         [](const auto &info) { return std::string(info.param.name); });

// The audio rows differ in small spacing details (two spaces after "k" for Mp2 and
// Wmav2, "-strict experimental" for AAC, "-f ogg" for Speex).
TEST(FFmpegBuilder, AudioCodecRows) {
    const QString rest =
        QStringLiteral(" -af aresample=resampler=soxr -ar 44100") + " -ac 2 " + " " + " ";
    const struct {
        int codec;
        QString part;
        QString ext;
    } rows[] = {
        {acAAC, " -strict experimental -c:a aac -ab 128k " + rest, ".m4a"},
        {acVorbis, " -c:a libvorbis -ab 128k " + rest, ".ogg"},
        {acWAV, " -c:a pcm_alaw", ".wav"},
        {acAC3, " -c:a ac3 -ab 128k " + rest, ".ac3"},
        {acMp2, " -c:a mp2 -ab 128k  " + rest, ".mp2"},
        {acWmav2, " -c:a wmav2 -ab 128k  " + rest, ".wma"},
        {acSpeex, " -f ogg -c:a libspeex -ab 128k " + rest, ".spx"},
        // libopus takes no 44100 Hz: the nearest rate it takes.
        {acOpus, " -c:a libopus -ab 128k " + QString(rest).replace("44100", "48000"), ".opus"},
        {acFlac, " -c:a flac -compression_level 12 " + rest, ".flac"},
        {acNone, " -an ", ".avi"}, // None leaves the extension of the container
    };
    // A new fixture per row keeps one codec's settings out of the next. Without video the codec
    // decides the extension, which is what the ext column checks. The audio id stays 1, so -map
    // 0:1 is written even beside the -an of None.
    for (const auto &row : rows) {
        BuilderFixture f;
        f.item.FFMmpegVideoID = -1;
        f.item.FilePath = QStringLiteral("/media/a.flac");
        f.o.AudioCodec = row.codec;
        const QString expected = head(f) + kTrim10 + " -vn " + " -map 0:1 " + row.part + " " +
                                 f.q(QStringLiteral("a") + row.ext);
        EXPECT_EQ(single(f), CommandText(expected)) << "audio codec " << row.codec;
    }
}

// Indexes 1 and 3 to 6 end as 48000, while 0 and 2 give 8000 and 16000, which libopus accepts as
// they are.
TEST(FFmpegBuilder, OpusSampleRates) {
    const struct {
        int index;
        const char *written;
    } rows[] = {{0, "8000"},  {1, "48000"}, {2, "16000"}, {3, "48000"},
                {4, "48000"}, {5, "48000"}, {6, "48000"}};
    for (const auto &r : rows) {
        BuilderFixture f;
        f.o.AudioCodec = acOpus;
        f.o.SetSampleRateIndex(r.index);
        // The search runs on into the channel option, so the number has to end exactly there and
        // the two parts have to be neighbours.
        EXPECT_TRUE(single(f).contains(QStringLiteral(" -ar ") + r.written + " -ac 2 ")) << r.index;
    }
    BuilderFixture f;
    f.o.AudioCodec = acOpus;
    // Index 7 writes no sample rate, and the Opus adjustment must not bring an -ar back.
    f.o.SetSampleRateIndex(7);
    EXPECT_FALSE(single(f).contains(" -ar "));
}

// The first pass gathers statistics in the log and the second reads them, so both lines must name
// the same log file and encode the video with the same settings. The first goes without delay,
// maps and audio. Both write to clip.mp4, and -y lets the second replace what the first left.
TEST(FFmpegBuilder, TwoPassLinesShareOutputAndPassLog) {
    BuilderFixture f;
    f.o.VideoCodec = vcMpeg4;
    f.o.Container = ctMP4;
    f.o.TwoPass = true;
    f.o.SizeIndex = 0;
    f.o.AspectIndex = 0;
    // Neither expected line holds this text: extra arguments stay out of both passes.
    f.o.FFmpegExtraArgs = QStringLiteral("-ignored_in_passes");
    f.item.FFMmpegVideoID = 1;
    f.env.ProcessorCount = 8;
    TFFMpegCommandLineCreator c(f.item, 0, f.o, f.env);
    const TFFMpegCommandLine l = c.FMpegCommandLine();
    const QString video = QStringLiteral(" -c:v mpeg4  -b:v ") + "512000 " + " " + " ";
    EXPECT_TRUE(l.SinglePassCMD.IsEmpty());
    EXPECT_EQ(l.FirstPassCMD.Text(),
              CommandText(QStringLiteral(" -y ") + " -threads 8 " + " -i " +
                          "\"/media/src/clip.mkv\"" + " -pass 1 -passlogfile " +
                          "\"/data/clip.log\"" + " " + kTrim10 + video + " -f mp4 " + " -an " +
                          f.q("clip.mp4")));
    EXPECT_EQ(l.SecondPassCMD.Text(),
              CommandText(QStringLiteral(" -y ") + " -itsoffset 0" + " -threads 8 " + " -i " +
                          "\"/media/src/clip.mkv\"" + " -pass 2 -passlogfile " +
                          "\"/data/clip.log\"" + " " + kTrim10 + video + " -f mp4 " +
                          " -map 0:1 -map 0:1 " + kMp3 + " " + f.q("clip.mp4")));
    EXPECT_EQ(c.OutputFile(), f.out + "/clip.mp4");
}

// Decimal numbers keep "." whatever the user's locale says.
TEST(FFmpegBuilder, DecimalsIgnoreLocale) {
    // QLocale governs Qt's number texts and setlocale those of the C library, so both are switched
    // to a locale with a decimal comma. Where the system has no de_DE.UTF-8, setlocale changes
    // nothing and the test covers the Qt half.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    BuilderFixture f;
    f.item.AudioDelay = 1.5;
    f.o.VolumeEnabled = true;
    f.o.VolumePercent = 50;
    f.o.VideoCodec = vcH264;
    f.o.X264Advanced = true;
    f.o.X264UseCRF = true;
    // A typed comma is accepted and comes out as a point, 20.5.
    f.o.X264CRF = QStringLiteral("20,5");
    const QString line = single(f);
    // Both settings hold for the whole process, so they are put back before the checks and later
    // tests do not run under German rules.
    QLocale::setDefault(saved);
    std::setlocale(LC_ALL, "C");
    EXPECT_TRUE(line.contains(" -itsoffset 1.5 ")) << line.toStdString();
    EXPECT_TRUE(line.contains(" -af volume=0.5 ")) << line.toStdString();
    EXPECT_TRUE(line.contains(" -crf 20.5 ")) << line.toStdString();
}

TEST(FFmpegBuilder, DecimalTextShortestForm) {
    const struct {
        double value;
        const char *text;
    } rows[] = {{0, "0"},       {1, "1"},       {0.37, "0.37"},     {1.5, "1.5"},
                {-0.1, "-0.1"}, {2.25, "2.25"}, {100.0 / 100, "1"}, {0.0 / 100, "0"}};
    for (const auto &r : rows)
        EXPECT_EQ(DecimalText(r.value), QString::fromLatin1(r.text)) << r.value;
}

// The first argument of ThreadCMD picks the form, 1 for FFmpeg and 0 for MEncoder. One thread
// writes no option. FFmpeg's text is then a blank between arguments, but MEncoder's is empty,
// because it is joined into a suboption list where a blank would end the argument.
TEST(ThreadOption, ProcessorsItemsAndProcesses) {
    const struct {
        int processors, items, processes;
        const char *ffmpeg;
        const char *mencoder;
    } rows[] = {
        {8, 1, 1, " -threads 8 ", ":threads=8"},
        {16, 1, 1, " -threads 8 ", ":threads=8"},    // limit when items < processors
        {8, 10, 2, " -threads 4 ", ":threads=4"},    // many items: processors / processes
        {32, 40, 2, " -threads 16 ", ":threads=16"}, // no limit there
        {4, 4, 4, " ", ""},
        {4, 4, 3, " ", ""}, // 4 div 3 is 1
        {2, 1, 1, " -threads 2 ", ":threads=2"},
        {1, 1, 1, " ", ""},
        {4, 0, 1, " ", ""}, // an empty list never divides by zero
    };
    for (const auto &r : rows) {
        EXPECT_EQ(ThreadCMD(1, r.processors, r.items, r.processes), QLatin1String(r.ffmpeg))
            << r.processors << "/" << r.items << "/" << r.processes;
        EXPECT_EQ(ThreadCMD(0, r.processors, r.items, r.processes), QLatin1String(r.mencoder))
            << r.processors << "/" << r.items << "/" << r.processes;
    }
}

// Output naming: sub-folder after the source's folder, "_1", "_2" for taken names,
// the source's own folder, and the doubled separator of a folder text ending in "/".
TEST(FFmpegBuilder, OutputNaming) {
    BuilderFixture f;
    const QString srcDir = f.dir.path() + "/Holiday";
    // The source folder and file are really made, since a source path that does not exist gets no
    // sub-folder. The steps below build on each other: files and options from one stay for the
    // next.
    QDir().mkpath(srcDir);
    f.item.FilePath = srcDir + "/clip.mpg";
    f.touch(f.item.FilePath);
    f.o.Container = ctMP4;

    // A new creator per call chooses the name against the folders as they then stand, and f is
    // captured by reference so that changed options are seen. Building makes the sub-folder but
    // not the output file, so the test touches a name to make it taken.
    auto build = [&f](QString *line) {
        TFFMpegCommandLineCreator c(f.item, 0, f.o, f.env);
        *line = c.FMpegCommandLine().SinglePassCMD.Text();
        return c.OutputFile();
    };
    QString line;
    EXPECT_EQ(build(&line), f.out + "/Holiday/clip.mp4");
    EXPECT_TRUE(QFileInfo(f.out + "/Holiday").isDir());
    f.touch(f.out + "/Holiday/clip.mp4");
    EXPECT_EQ(build(&line), f.out + "/Holiday/clip_1.mp4");
    EXPECT_TRUE(line.endsWith(" \"" + f.out + "/Holiday/clip_1.mp4\""));
    f.touch(f.out + "/Holiday/clip_1.mp4");
    EXPECT_EQ(build(&line), f.out + "/Holiday/clip_2.mp4");

    f.o.NoFolderStructure = true;
    EXPECT_EQ(build(&line), f.out + "/clip.mp4");

    // The source's folder wins over the output folder. The source is clip.mpg, so clip.mp4 beside
    // it is free and gets no number.
    f.o.UseSourceFolder = true;
    EXPECT_EQ(build(&line), srcDir + "/clip.mp4");

    // A sub-folder that cannot be made sends the output to the output folder itself.
    f.o.UseSourceFolder = false;
    f.o.NoFolderStructure = false;
    f.touch(f.out + "/Holiday2");
    const QString src2 = f.dir.path() + "/Holiday2";
    QDir().mkpath(src2);
    f.item.FilePath = src2 + "/x.mpg";
    f.touch(f.item.FilePath);
    f.touch(f.out + "/Holiday2"); // a file where the sub-folder would go
    EXPECT_EQ(build(&line), f.out + "/x.mp4");

    // Output folder text ending with "/": the line shows one separator.
    f.item.FilePath = QStringLiteral("/media/none/clip.mpg");
    f.o.OutputFolder = f.out + "/";
    // OutputFile() keeps the doubled separator while the command text does not, so the two cannot
    // be compared as plain strings.
    EXPECT_EQ(build(&line), f.out + "//clip.mp4");
    EXPECT_TRUE(line.endsWith(" \"" + f.out + "/clip.mp4\"")) << line.toStdString();
}

// Two sources with the same name, no folder structure: the same output path; names
// are not reserved between items of a run.
TEST(FFmpegBuilder, SameNamesFromTwoFoldersShareOutput) {
    BuilderFixture f;
    f.o.NoFolderStructure = true;
    TFileInfoItem a = f.item;
    TFileInfoItem b = f.item;
    a.FilePath = f.dir.path() + "/a/clip.mpg";
    b.FilePath = f.dir.path() + "/b/clip.mpg";
    // Numbering looks at files on disk, and neither output exists while these commands are built.
    // Had the first been written before the second was built, the second would be clip_1.mp4.
    TFFMpegCommandLineCreator ca(a, 0, f.o, f.env);
    TFFMpegCommandLineCreator cb(b, 1, f.o, f.env);
    ca.FMpegCommandLine();
    cb.FMpegCommandLine();
    EXPECT_EQ(ca.OutputFile(), cb.OutputFile());
}

} // namespace
