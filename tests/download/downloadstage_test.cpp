// What a download row shows: the stage in words from the job's kind and the tool's
// console lines (recorded from yt-dlp 2023.03.04 and FFmpeg 5.1), and readable
// format names.
#include "download/downloadstage.h"

#include <QList>

#include <gtest/gtest.h>

using namespace DownloadStage;

// Each console line is judged together with the job's kind: ordinary tool output means Merging for
// a mux but Converting for a conversion, while a download's lines are told apart by their own
// wording. An ERROR line takes precedence over the kind, and a leading extractor and clip name are
// cut from it, so "[generic] clip: Unable to download webpage" begins at "Unable".
TEST(DownloadStage, LinesBecomeStages) {
    struct Case {
        const char *info;
        const char *line;
        const char *text; // "" keeps the row's text
    };
    // Percentages are cut, not rounded: 1.6% shows as 1. Rates go from binary to decimal units:
    // 149.69KiB/s is 149.69 * 1024, about 153283 bytes, shown as 153 KB/s. The time left loses its
    // leading zero, so 00:12 becomes 0:12, and where rate and time are unknown the percentage
    // stands alone.
    const QList<Case> cases{
        // A download: inspecting, the transfer, the end.
        {"[Downloading]", "[debug] Loaded 1786 extractors", "Inspecting"},
        {"[Downloading]", "[generic] Extracting URL: http://127.0.0.1/clip.mp4", "Inspecting"},
        {"[Downloading]", "[info] clip: Downloading 1 format(s): mp4", "Inspecting"},
        {"[Downloading]", "WARNING: [generic] Falling back on generic information extractor", ""},
        {"[Downloading]", "[download] Destination: /tmp/out/Downloaded/clip.mp4", "Downloading"},
        {"[Downloading]", "[download] Resuming download at byte 31744", "Resuming"},
        {"[Downloading]", "[download]  42.0% of   10.00MiB at    1.20MiB/s ETA 00:12",
         "Downloading 42 % at 1.3 MB/s, 0:12 left"},
        {"[Downloading]", "[download]  16.2% of  388.05KiB at  149.69KiB/s ETA 01:02:03",
         "Downloading 16 % at 153 KB/s, 1:02:03 left"},
        {"[Downloading]", "[download]   1.6% of   61.58KiB at  132.50KiB/s ETA 00:00",
         "Downloading 1 % at 136 KB/s, 0:00 left"},
        {"[Downloading]", "[download]   0.0% of ~ 1.59KiB at  Unknown B/s ETA Unknown (frag 0/2)",
         "Downloading 0 %"},
        {"[Downloading]", "[download]  50.0% of ~   1.59KiB at   12.17KiB/s ETA 00:00 (frag 1/2)",
         "Downloading 50 % at 12 KB/s, 0:00 left"},
        {"[Downloading]", "[download] 100% of   61.58KiB in 00:00:00 at 3.95MiB/s",
         "Downloading 100 %"},
        {"[Downloading]", "[download] /tmp/x.mp4 has already been downloaded", "Downloading 100 %"},
        {"[Downloading]", "[Merger] Merging formats into \"x.mp4\"", "Merging"},
        {"[Downloading]", "[FixupM4a] Correcting container of \"x.m4a\"", "Finishing"},
        {"[Downloading]", "ERROR: [generic] clip: Unable to download webpage: HTTP Error 404",
         "Error: Unable to download webpage: HTTP Error 404"},
        {"[Downloading]", "ERROR: unable to write data", "Error: unable to write data"},
        {"[Downloading]", "   ", ""},
        {"[Downloading]", "some other text", ""},
        // The other jobs: FFmpeg's lines say only that the stage goes on.
        {"[Muxing]", "frame=   50 fps=0.0 q=-1.0 size=  256kB time=00:00:02.00", "Merging"},
        {"[Converting]", "Input #0, mov,mp4,m4a,3gp,3g2,mj2, from 'x.mp4':", "Converting"},
        {"[Renaming]", "", ""},
        {"[Remuxing]", "ISO File Writing: |====| (50/100)", "Repairing"},
        {"[Extracting audio]", "size=  12kB time=00:00:01.00", "Extracting audio"},
        {"[Converting]", "ERROR: x", "Error: x"},
    };
    // EXPECT lets the remaining cases run after a mismatch, and the printed kind and line identify
    // the row. QString compares null and empty as equal, so either passes where the table holds
    // "".
    for (const Case &c : cases)
        EXPECT_EQ(LineText(c.info, c.line), QString(c.text)) << c.info << " " << c.line;
}

// StartText needs only the job's kind, as there is no console line yet. Renaming starts as
// Finishing, and its blank line in the table above leaves that text standing.
TEST(DownloadStage, StartAndSpeedTexts) {
    EXPECT_EQ(StartText("[Downloading]"), "Inspecting");
    EXPECT_EQ(StartText("[Muxing]"), "Merging");
    EXPECT_EQ(StartText("[Converting]"), "Converting");
    EXPECT_EQ(StartText("[Renaming]"), "Finishing");
    EXPECT_EQ(SpeedText(0), "0 B/s");
    EXPECT_EQ(SpeedText(999), "999 B/s");
    // The unit changes at 1000, not at 1024, so 999 is the last value shown in bytes.
    EXPECT_EQ(SpeedText(1000), "1.0 KB/s");
    // This is 1.20 MiB in bytes, the rate of the 42 % line in the stage table.
    EXPECT_EQ(SpeedText(1258291), "1.3 MB/s");
    // The decimal is dropped for larger numbers: 25 MB/s here, against 1.3 MB/s above and 3.2 GB/s
    // below.
    EXPECT_EQ(SpeedText(25e6), "25 MB/s");
    EXPECT_EQ(SpeedText(3.2e9), "3.2 GB/s");
}

// The parts are regrouped as well as respelled. The picture size joins the container name without
// a comma, and "VIDEO, ONLY" moves forward from the end, merging with an earlier "DASH, VIDEO"
// into "DASH video only". Codec tags become common names, such as AVC1.64000D to H.264, and the
// "MP4_DASH, CONTAINER" pair disappears.
TEST(DownloadStage, ReadableFormatNames) {
    struct Case {
        const char *description;
        const char *name;
    };
    const QList<Case> cases{
        {"MP4, UNKNOWN", "MP4"},
        {"MP4, 320X240, DASH, VIDEO, 175K", "MP4 320x240, DASH video, 175 kbit/s"},
        {"MP4, 320X240, DASH, VIDEO, 100K, MP4_DASH, CONTAINER, AVC1.64000D, 25FPS, VIDEO, ONLY",
         "MP4 320x240, DASH video only, 100 kbit/s, H.264, 25 fps"},
        {"M4A, AUDIO, ONLY, DASH, AUDIO, 129K, M4A_DASH, CONTAINER, MP4A.40.2, 44100HZ",
         "M4A, DASH audio only, 129 kbit/s, AAC, 44100 Hz"},
        {"WEBM, 1920X1080, 1080P, 2500K, VP9, 30FPS, VIDEO, ONLY, 50.00MIB",
         "WEBM 1920x1080, video only, 1080p, 2500 kbit/s, VP9, 30 fps, 50.00 MiB"},
        {"WEBM, AUDIO, ONLY, TINY, 160K, OPUS", "WEBM, audio only, tiny, 160 kbit/s, Opus"},
        {"MP4, 640X360, 360P, 500K, AVC1.42001E, MP4A.40.2, (BEST)",
         "MP4 640x360, 360p, 500 kbit/s, H.264, AAC, best"},
        {"", ""},
    };
    // An empty description has to give an empty name, with no stray comma or space.
    for (const Case &c : cases)
        EXPECT_EQ(ReadableFormatName(c.description), QString(c.name)) << c.description;
}
