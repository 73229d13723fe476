// Audio tracks as a person reads them, from FFmpeg's stream lines as the prober keeps
// them; the language rules still work on the kept text.
#include "media/mediaitemfactory.h"
#include "media/probeparse.h"
#include "media/tracktext.h"

#include <gtest/gtest.h>

// Each line goes through the prober's parser first, so the text tested is what the program really
// keeps. The codec is shown in upper case with its first bracket, while the "mp4a" tag, sample
// rate, sample format and bit rate are dropped. A missing code and "und" both read as "Unknown
// language"; a code without a known name, such as "xyz", is shown in capitals.
TEST(TrackText, StreamLinesReadAsLanguageCodecAndChannels) {
    const struct {
        const char *line;
        const char *shown;
    } cases[] = {
        {"  Stream #0:1(und): Audio: aac (LC) (mp4a / 0x6134706D), 44100 Hz, stereo, fltp, "
         "128 kb/s (default)",
         "Unknown language, AAC (LC), stereo"},
        {"  Stream #0:1(eng): Audio: ac3, 48000 Hz, 5.1(side), fltp, 384 kb/s (default)",
         "English, AC3, 5.1(side)"},
        {"  Stream #0:2(fre): Audio: mp3 (mp3float), 22050 Hz, mono, fltp, 64 kb/s",
         "French, MP3 (MP3FLOAT), mono"},
        {"  Stream #0:1[0x1c0]: Audio: mp2, 48000 Hz, stereo, s16p, 224 kb/s",
         "Unknown language, MP2, stereo"},
        {"  Stream #0:0: Audio: flac, 96000 Hz, 6 channels, s32 (24 bit)",
         "Unknown language, FLAC, 6 channels"},
        {"  Stream #0:1(de): Audio: opus, 48000 Hz, 7.1, fltp", "German, OPUS, 7.1"},
        {"  Stream #0:1: Audio: aac (LC) (mp4a / 0x6134706D), 48000 Hz, stereo, fltp",
         "Unknown language, AAC (LC), stereo"},
        {"  Stream #0:1(xyz): Audio: vorbis, 44100 Hz, stereo, fltp", "XYZ, VORBIS, stereo"},
    };
    for (const auto &c : cases) {
        // A fresh result for each row keeps the count at one, and the assertion stops the test
        // before index 0 is read from an empty list.
        TProbeResult probe;
        ParseFFmpegProbe({QString::fromLatin1(c.line)}, probe);
        ASSERT_EQ(probe.AudioStreams.size(), 1) << c.line;
        EXPECT_EQ(TrackText::ReadableAudioTrack(probe.AudioStreams[0]), c.shown) << c.line;
    }
}

// Codes match in any letter case, and two-letter codes work too, as "de" does above. Text that is
// not a track line comes back unchanged.
TEST(TrackText, LanguageNamesAndTextsThatAreNoTrack) {
    EXPECT_EQ(TrackText::LanguageName("ENG"), "English");
    EXPECT_EQ(TrackText::LanguageName("jpn"), "Japanese");
    EXPECT_EQ(TrackText::LanguageName("ger"), "German"); // the bibliographic code too
    EXPECT_EQ(TrackText::LanguageName("Und"), "Unknown language");
    EXPECT_EQ(TrackText::LanguageName(""), "Unknown language");
    EXPECT_EQ(TrackText::ReadableAudioTrack("No audio"), "No audio");
}

// The chooser shows readable text; the default-language choice still reads the kept
// upper-case text.
TEST(TrackText, LanguageRulesStillMatchTheKeptText) {
    TProbeResult probe;
    ParseFFmpegProbe({"  Stream #0:1(eng): Audio: ac3, 48000 Hz, 5.1(side), fltp",
                      "  Stream #0:2(jpn): Audio: aac (LC) (mp4a / 0x6134706D), 48000 Hz, "
                      "stereo, fltp"},
                     probe);
    ASSERT_EQ(probe.AudioStreams.size(), 2);
    // The result is a position in AudioStreams, counted from 0, not FFmpeg's stream number, which
    // is 2 for this track. Japanese is placed second so that simply taking the first track would
    // fail.
    EXPECT_EQ(DefaultLanguageIndex(probe.AudioStreams, "japanese;jpn"), 1);
    EXPECT_EQ(TrackText::ReadableAudioTrack(probe.AudioStreams[1]), "Japanese, AAC (LC), stereo");
}
