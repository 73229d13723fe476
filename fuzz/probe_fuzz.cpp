// The probe readers: FFmpeg's description of its input and MPlayer's identify lines.
#include "fuzzsupport.h"

#include "media/probeparse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QStringList lines = FuzzLines(data, size);
    TProbeResult result;
    ParseFFmpegProbe(lines, result);
    ParseMPlayerProbe(lines, result);
    // The lists that belong together are filled together.
    FUZZ_CHECK(result.AudioStreams.size() == result.AudioIndexes.size());
    FUZZ_CHECK(result.AudioStreams.size() == result.AudioExtensions.size());
    FUZZ_CHECK(result.SubtitleTracks.size() == result.SubtitleTrackIndexes.size());
    FUZZ_CHECK(result.AudioMencoderIndexes.size() <= lines.size());
    for (const QString &ext : result.AudioExtensions)
        FUZZ_CHECK(ext.isEmpty() || ext.startsWith(QLatin1Char('.')));
    for (const QString &line : lines.mid(0, 8))
        (void)AudioExtensionForCodec(line);
    return 0;
}
