// Exact MEncoder argument texts, piece by piece. The Linux forms: no "-priority"
// option (the runner lowers the priority) and /dev/null for the first pass.
#include "builder_fixture.h"

#include "encode/mencodercommandline.h"
#include "testutil.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <clocale>

using namespace OptionLists;

namespace {

// Returns the single-pass text after checking that no pass text was written. The unnamed namespace
// lets this helper share its name with those of other test files.
QString single(BuilderFixture &f) {
    TMencoderCommandLineCreator c(f.item, 0, f.o, f.env);
    const TMencoderCommandLine l = c.CommandLines();
    EXPECT_TRUE(l.FirstPassCMD.IsEmpty());
    EXPECT_TRUE(l.SecondPassCMD.IsEmpty());
    return l.SinglePassCMD.Text();
}

// Xvid, AVI, Mp3 128 at 44100 Hz, two channels, size "Original", aspect "Keep", no
// trim, video bitrate 512, audio id 1, video id 0.
void plain(BuilderFixture &f) {
    // Cases call this first and then change what they test; a later call would set these fields
    // back. NoTrim empties the leading -ss slot. The .avi source name matters too, as a .VOB
    // source gets a different line.
    f.o.SizeIndex = 0;
    f.o.AspectIndex = 0;
    f.o.NoTrim = true;
    f.item.FilePath = QStringLiteral("/media/src/a.avi");
}

// The order is sample rate, codec, channels, delay, volume. The empty strings hold the slots of
// the custom lame options and the volume; the colon before the first is written even without
// custom text.
const QString kMp3 = QStringLiteral(" -srate 44100") + " -oac  mp3lame -lameopts cbr:br=" + "128" +
                     ":" + "" + " -channels 2 " + " -delay 0 " + "";

QString tail(const BuilderFixture &f, const QString &name) {
    return QStringLiteral(" -o ") + f.q(name) + " " + "\"" + f.item.FilePath + "\"";
}

const GoldenCase kSingleCases[] = {
    {"XvidAviMp3Plain", [](BuilderFixture &f) { plain(f); },
     [](const BuilderFixture &f) {
         // From the left: trim, -mc, audio id, video id, filters, codec, container, subtitles,
         // audio, output, source. plain() leaves the trim and filter slots blank. The bitrate is
         // the bare 512, not the 512000 of the FFmpeg lines.
         return QStringLiteral(" ") + " -mc 0 " + " -aid 1 " + " -vid 0 " + " " + "" +
                " -ovc xvid -xvidencopts bitrate=" + "512" + "" + "" + " -of avi " + " -nosub " +
                kMp3 + tail(f, "a.avi");
     }},
    {"VobSourceWithoutAudioId",
     [](BuilderFixture &f) {
         plain(f);
         // The -aid slot is blank for this extension although the fixture has audio id 1. It is in
         // upper case, so a comparison with a lower-case ".vob" alone would fail the row.
         f.item.FilePath = QStringLiteral("/media/src/a.VOB");
     },
     [](const BuilderFixture &f) {
         return QStringLiteral(" ") + " -mc 0 " + " " + " -vid 0 " + " " +
                " -ovc xvid -xvidencopts bitrate=512" + " -of avi " + " -nosub " + kMp3 +
                tail(f, "a.avi");
     }},
    {"DatSourceKeepsAudioId",
     [](BuilderFixture &f) {
         plain(f);
         f.item.FilePath = QStringLiteral("/media/src/a.dat");
     },
     [](const BuilderFixture &f) {
         return QStringLiteral(" ") + " -mc 0 " + " -aid 1 " + " -vid 0 " + " " +
                " -ovc xvid -xvidencopts bitrate=512" + " -of avi " + " -nosub " + kMp3 +
                tail(f, "a.avi");
     }},
    {"CropScaleRotateDeinterlaceAspectFps",
     [](BuilderFixture &f) {
         plain(f);
         f.o.VideoCodec = vcMpeg4;
         f.o.CropEnabled = true;
         f.o.CropWidth = QStringLiteral("300");
         f.o.CropHeight = QStringLiteral("200");
         f.o.SizeIndex = 4;
         f.o.Width = QStringLiteral("320");
         f.o.Height = QStringLiteral("240");
         f.o.RotateIndex = 2;
         f.o.DeinterlaceEnabled = true;
         f.o.DeinterlaceMethod = 0;
         f.o.AspectIndex = 1;
         f.o.SetFpsIndex(6);
     },
     [](const BuilderFixture &f) {
         // Each filter has its own -vf-add, and as that option appends to the chain, the order
         // written is the order in which they run. Crop offsets left unset come out as 0:0, and
         // rotate index 2 becomes rotate=1. The aspect is a codec suboption here, with a slash,
         // not an option of its own.
         return QStringLiteral(" ") + " -mc 0 " + " -aid 1 " + " -vid 0 " +
                " -vf-add crop=300:200:0:0" + " -vf-add scale=320:240" + " -vf-add rotate=1" +
                " -vf-add yadif=0," + " -ofps 23.976" +
                " -ovc lavc -lavcopts  vcodec=mpeg4:vbitrate=" + "512" + ":aspect=4/3" + ":" +
                " -of avi " + " -nosub " + kMp3 + tail(f, "a.avi");
     }},
    {"H264CrfPresetSlow",
     [](BuilderFixture &f) {
         plain(f);
         f.o.VideoCodec = vcH264;
         f.o.X264Advanced = true;
         f.o.X264UseCRF = true;
         f.o.X264CRF = QStringLiteral("20");
         f.o.X264PresetIndex = 7;
         f.o.Container = ctMKV;
     },
     [](const BuilderFixture &f) {
         // The crf value takes the place of the bitrate in the suboption list. global_header
         // appears in this MKV row and not in the AVI row that follows.
         return QStringLiteral(" ") + " -mc 0 " + " -aid 1 " + " -vid 0 " + " " +
                " -ovc x264 -x264encopts crf=20" + ":global_header" + ":preset=slow" +
                " -of lavf -lavfopts format=matroska  " + " -nosub " + kMp3 + tail(f, "a.mkv");
     }},
    {"H264CustomTextJoinsX264OptionsWithoutSeparator",
     [](BuilderFixture &f) {
         plain(f);
         f.o.VideoCodec = vcH264;
         f.o.X264Advanced = true;
         f.o.X264ProfileIndex = 1;
         f.o.X264TuneIndex = 8;
         f.o.SetX264LevelIndex(13);
         f.o.MEncoderCustomVideo = QStringLiteral("bframes=2");
         f.o.AspectIndex = 2; // H264 takes no aspect suboption
     },
     [](const BuilderFixture &f) {
         return QStringLiteral(" ") + " -mc 0 " + " -aid 1 " + " -vid 0 " + " " +
                " -ovc x264 -x264encopts bitrate=512" + ":" + "bframes=2" +
                "profile=baseline:tune=zerolatency:level=41" + " -of avi " + " -nosub " + kMp3 +
                tail(f, "a.avi");
     }},
    {"Mpeg2WithBufferSuboptionsIntoMpeg",
     [](BuilderFixture &f) {
         plain(f);
         f.o.VideoCodec = vcMpeg2;
         f.o.Container = ctMPEG;
         f.o.AspectIndex = 3;
         f.o.AudioCodec = acMp2; // written as PCM, FFmpeg makes the Mp2 audio
         f.o.ChannelsIndex = 3;
     },
     [](const BuilderFixture &f) {
         // The maximum rate is 9800 although the bitrate is 512;
         // Mpeg2MaximumRateFollowsHighBitrates covers a bitrate above it. Audio written as PCM has
         // no bitrate and no -channels.
         return QStringLiteral(" ") + " -mc 0 " + " -aid 1 " + " -vid 0 " + " " +
                " -ovc lavc -lavcopts  vcodec=mpeg2video:vbitrate=512" + ":aspect=1.85/1" +
                ":vrc_buf_size=1835:vrc_maxrate=9800:vstrict=0" + ":" + " -of mpeg " + " -nosub " +
                " -srate 44100" + " -oac  pcm " + " " + " -delay 0 " + tail(f, "a.mpeg");
     }},
    {"Vp8WebmIsAviWithWebmExtension",
     [](BuilderFixture &f) {
         plain(f);
         f.o.VideoCodec = vcVP8;
         f.o.Container = ctWEBM;
         f.o.AudioCodec = acVorbis;
         f.o.VolumeEnabled = true;
         f.o.VolumeDb = QStringLiteral("-6");
     },
     [](const BuilderFixture &f) {
         // The container part says avi while the name ends in .webm. PCM drops the -channels part
         // even with the default of two channels. The volume comes from VolumeDb, so "-6" is
         // written as -6:0, whereas the FFmpeg builder uses VolumePercent.
         return QStringLiteral(" ") + " -mc 0 " + " -aid 1 " + " -vid 0 " + " " +
                " -ffourcc VP80 -ovc lavc -lavcopts  vcodec=libvpx:vbitrate=512" + "" + ":" +
                " -of avi " + " -nosub " + " -srate 44100" + " -oac  pcm " + " -delay 0 " +
                " -af-add volume=-6:0" + tail(f, "a.webm");
     }},
    {"FlvWmvHuffyuvRowsHaveNoThreads",
     [](BuilderFixture &f) {
         plain(f);
         f.o.VideoCodec = vcFLV;
         f.o.Container = ctFLV;
         // Four processors give :threads=4 in the Huffyuv row below; they are set here to show
         // that FLV gets no such suboption.
         f.env.ProcessorCount = 4;
         f.o.AudioCodec = acNone;
     },
     [](const BuilderFixture &f) {
         return QStringLiteral(" ") + " -mc 0 " + " -aid 1 " + " -vid 0 " + " " +
                " -ovc lavc -lavcopts  vcodec=flv:vbitrate=512" + ":" +
                " -of lavf -lavfopts format=flv  " + " -nosub " + " -nosound " + tail(f, "a.flv");
     }},
    {"HuffyuvWithThreadsFlacAudioTrim",
     [](BuilderFixture &f) {
         plain(f);
         f.o.NoTrim = false;
         f.item.StartPosition = 5;
         f.item.EndPosition = 15;
         f.item.ConstDuration = 20;
         f.o.VideoCodec = vcHuffyuv;
         f.env.ProcessorCount = 4;
         f.o.AudioCodec = acFlac;
         f.o.ChannelsIndex = 0;
         f.o.MEncoderCustomAudio = QStringLiteral("o=compression_level=5");
         f.item.AudioDelay = 0.5;
     },
     [](const BuilderFixture &f) {
         // The -endpos value is a length counted from -ss: 15 - 5 = 10. It is written because 15
         // lies before the duration of 20. Huffyuv takes threads but no bitrate, and the custom
         // audio text goes straight after the colon of acodec=flac. Channel index 0 is one
         // channel.
         return QStringLiteral(" -ss 5 -endpos 10") + " -mc 0 " + " -aid 1 " + " -vid 0 " + " " +
                " -ovc lavc -lavcopts  vcodec=ffvhuff" + ":threads=4" + ":" + " -of avi " +
                " -nosub " + " -srate 44100" +
                " -oac  lavc -lavcopts acodec=flac:" + "o=compression_level=5" + " -channels 1 " +
                " -delay 0.5 " + tail(f, "a.avi");
     }},
    {"RangeToTheEndHasNoEndPosition",
     [](BuilderFixture &f) {
         plain(f);
         f.o.NoTrim = false;
         f.item.StartPosition = 4;
         f.item.EndPosition = 10; // the whole rest of the source
     },
     [](const BuilderFixture &f) {
         return QStringLiteral(" -ss 4") + " -mc 0 " + " -aid 1 " + " -vid 0 " + " " +
                " -ovc xvid -xvidencopts bitrate=512" + " -of avi " + " -nosub " + kMp3 +
                tail(f, "a.avi");
     }},
    {"DirectCopyVideoInto3gpAndCopiedAudio",
     [](BuilderFixture &f) {
         plain(f);
         f.o.VideoCodec = vcDirectCopy;
         f.o.Container = ct3GP;
         f.o.AudioCodec = acDirectCopy;
     },
     [](const BuilderFixture &f) {
         // The copy option also takes the filter slot, since a copied picture cannot be filtered.
         // Copied audio loses its sample rate and channel parts but keeps the delay. As in the
         // FFmpeg builder, the 3gp format goes with an .avi name.
         return QStringLiteral(" ") + " -mc 0 " + " -aid 1 " + " -vid 0 " + " -ovc copy " + "" +
                " -of lavf -lavfopts format=3gp  " + " -nosub " + " -oac  copy " + "" +
                " -delay 0 " + tail(f, "a.avi");
     }},
    {"NoVideoIdNoAudioTrack",
     [](BuilderFixture &f) {
         plain(f);
         f.item.MEncoderVideoID = -1;
         f.item.AudioIndex = -1;
         f.o.Container = ctWMV;
         f.o.VideoCodec = vcWMV;
     },
     [](const BuilderFixture &f) {
         // The two -1 values blank -vid and -aid, but the audio part is still written in full; in
         // the FFmpeg builder an audio index of -1 drops it. WMV has no -of part.
         return QStringLiteral(" ") + " -mc 0 " + " " + "" + " " +
                " -ovc lavc -lavcopts  vcodec=wmv2:vbitrate=512" + ":" + "" + " -nosub " + kMp3 +
                tail(f, "a.wmv");
     }},
};

class MencoderGolden : public ::testing::TestWithParam<GoldenCase> {};

// A fixture of its own gives each row an empty output folder, so no expected name needs a number.
// The built text is compared as it comes, without CommandText.
TEST_P(MencoderGolden, SinglePassLine) {
    BuilderFixture f;
    GetParam().setup(f);
    EXPECT_EQ(single(f), CommandText(GetParam().expected(f)));
}

INSTANTIATE_TEST_SUITE_P(Table, MencoderGolden, ::testing::ValuesIn(kSingleCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Xvid names the pass with pass= and lavc with vpass=, so both run through the same expected
// pieces. The first pass collects statistics: no audio id, no subtitle part, -nosound, output to
// /dev/null, and turbo, which the second does not get. The second has to name the same log to read
// them.
TEST(MencoderBuilder, TwoPassXvidAndLavcPassSuboptions) {
    for (int codec : {vcXvid, vcMpeg4}) {
        BuilderFixture f;
        plain(f);
        f.o.VideoCodec = codec;
        f.o.TwoPass = true;
        f.o.AspectIndex = 1;
        f.o.BurnSubtitles = true;
        // The -sid number is looked up in this list, so choosing track 0 gives the stored 3 and
        // not the position.
        f.item.SubtitleTrackIndexes = {3};
        f.item.SubtitleTracks = {QStringLiteral("ENG")};
        f.item.SubtitleTrackIndex = 0;
        TMencoderCommandLineCreator c(f.item, 0, f.o, f.env);
        const TMencoderCommandLine l = c.CommandLines();
        const bool xvid = codec == vcXvid;
        // The video id, a lone space for size "Original", then the codec option.
        const QString front = QStringLiteral(" -vid 0 ") + " " +
                              (xvid ? " -ovc xvid -xvidencopts bitrate=512"
                                    : " -ovc lavc -lavcopts  vcodec=mpeg4:vbitrate=512");
        const QString back = QStringLiteral(":aspect=4/3:");
        EXPECT_TRUE(l.SinglePassCMD.IsEmpty());
        EXPECT_EQ(l.FirstPassCMD.Text(),
                  CommandText(QStringLiteral(" ") + " -mc 0 " + front +
                              (xvid ? ":pass=1:turbo" : ":vpass=1:turbo") + back + " -of avi " +
                              " -passlogfile " + "\"/data/a.log\"" + " -nosound -o /dev/null " +
                              "\"/media/src/a.avi\""));
        // The second pass writes audio before the subtitle part.
        EXPECT_EQ(l.SecondPassCMD.Text(),
                  CommandText(QStringLiteral(" ") + " -mc 0 " + " -aid 1 " + front +
                              (xvid ? ":pass=2" : ":vpass=2") + back + " -of avi " + kMp3 +
                              " -sid 3" + " -passlogfile " + "\"/data/a.log\"" + tail(f, "a.avi")));
        EXPECT_EQ(c.OutputFile(), f.out + "/a.avi");
    }
}

// The subtitle part by source: off, embedded, a styled ASS file, a plain file with
// font options and delay, a vanished file.
TEST(MencoderBuilder, SubtitleParts) {
    BuilderFixture f;
    const QString ass = f.dir.path() + "/a.ass";
    const QString srt = f.dir.path() + "/a.srt";
    f.touch(ass);
    f.touch(srt);
    f.o.SubFontPath = QStringLiteral("/fonts/DejaVuSans.ttf");
    // Cuts the subtitle part out of the line, between container and sample rate. " -of avi " has
    // nine characters; adding 8 keeps its last blank, which matches the leading blank CommandText
    // gives the expected side. This needs the fixture's AVI container and an audio codec that
    // writes -srate.
    auto part = [&f]() {
        const QString line = single(f);
        const qsizetype from = line.indexOf(QLatin1String(" -of avi ")) + 8;
        const qsizetype to = line.indexOf(QLatin1String(" -srate "));
        return line.mid(from, to - from);
    };
    EXPECT_EQ(part(), CommandText(QStringLiteral(" -nosub ")));

    f.o.BurnSubtitles = true;
    f.item.SelectedSubtitleType = TSubtitleType::embedded;
    EXPECT_EQ(part(), CommandText(QStringLiteral(" -nosub "))); // no track chosen
    f.item.SubtitleTracks = {QStringLiteral("ENG"), QStringLiteral("FRE")};
    f.item.SubtitleTrackIndexes = {0, 1};
    f.item.SubtitleTrackIndex = 1;
    EXPECT_EQ(part(), CommandText(QStringLiteral(" -sid 1")));

    f.item.SelectedSubtitleType = TSubtitleType::subfile;
    // KeepSSAStyles is still at its default, so the ASS file is passed twice, as subtitles and as
    // styles, and the font options are left out.
    f.item.SubtitleFiles = {ass, srt};
    f.item.SubtitleIndex = 0;
    EXPECT_EQ(part(), CommandText(" -ass -sub \"" + ass + "\" -ass-styles \"" + ass + "\""));

    const QString fontOptions = QStringLiteral(" -subfont-autoscale 3") +
                                " -subfont-blur 2 -subfont-outline 2 -subfont " +
                                "\"/fonts/DejaVuSans.ttf\"";
    // With its styles switched off, the same ASS file gets the font, code page and position
    // options of a plain file. No -subdelay appears until a delay is set below.
    f.o.KeepSSAStyles = false;
    EXPECT_EQ(part(), CommandText(fontOptions + " -subcp Unicode" + " -subpos 100" +
                                  " -subfont-text-scale 15" + " -sub \"" + ass + "\""));

    f.item.SubtitleIndex = 1;
    f.item.SubtitleDelay = 1.5;
    f.o.SubCodePageIndex = 21;
    f.o.SubPosition = 90;
    EXPECT_EQ(part(),
              CommandText(fontOptions + " -subcp CP1251" + " -subpos 90" +
                          " -subfont-text-scale 15" + " -sub \"" + srt + "\"" + " -subdelay 1.5"));

    // SubtitleIndex still points at the removed file. The builder checks the disk when it writes
    // the line and falls back to -nosub instead of naming a file MEncoder could not open.
    QFile::remove(srt);
    EXPECT_EQ(part(), CommandText(QStringLiteral(" -nosub ")));
}

TEST(MencoderBuilder, Mpeg2MaximumRateFollowsHighBitrates) {
    BuilderFixture f;
    f.o.VideoCodec = vcMpeg2;
    // 12000 exceeds the usual maximum of 9800 and replaces it, so the limit does not end up below
    // the bitrate. The buffer size stays 1835.
    f.o.VideoBitrate = QStringLiteral("12000");
    EXPECT_TRUE(single(f).contains(":vrc_buf_size=1835:vrc_maxrate=12000:vstrict=0:"));
}

// Indexes outside the table, such as -1 and 99, give Unicode like index 0, so an out-of-range
// setting still yields a code page.
TEST(MencoderBuilder, SubtitleCodePages) {
    const struct {
        int index;
        const char *page;
    } rows[] = {{0, "Unicode"},  {1, "UTF-8"},    {8, "ISO-8859-6"}, {13, "ISO-8859-8"},
                {14, "KOI8-R"},  {15, "KOI8-RU"}, {18, "SHIFT-JIS"}, {23, "CP1256"},
                {24, "Unicode"}, {-1, "Unicode"}, {99, "Unicode"}};
    for (const auto &r : rows)
        EXPECT_EQ(MencoderTables::GetSubtitleCodePage(r.index), QLatin1String(r.page)) << r.index;
}

TEST(MencoderBuilder, SubtitleDelayIgnoresLocale) {
    // French rules would turn -2.75 into "-2,75". The Qt and the C library locale are both
    // switched, as either could format the number.
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    std::setlocale(LC_ALL, "fr_FR.UTF-8");
    BuilderFixture f;
    const QString srt = f.dir.path() + "/a.srt";
    f.touch(srt);
    f.o.BurnSubtitles = true;
    f.item.SelectedSubtitleType = TSubtitleType::subfile;
    f.item.SubtitleFiles = {srt};
    f.item.SubtitleIndex = 0;
    f.item.SubtitleDelay = -2.75;
    f.item.AudioDelay = 0.125;
    const QString line = single(f);
    // The locale goes back before the checks because it holds for the whole process and would
    // reach later tests.
    QLocale::setDefault(QLocale::c());
    std::setlocale(LC_ALL, "C");
    // The delay closes the subtitle part and the audio part starts right after it, so -srate in
    // the search pins the place as well as the number.
    EXPECT_TRUE(line.contains(" -subdelay -2.75 -srate ")) << line.toStdString();
    EXPECT_TRUE(line.contains(" -delay 0.125 ")) << line.toStdString();
}

} // namespace
