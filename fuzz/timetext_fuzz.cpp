// Times and progress out of console lines.
#include "fuzzsupport.h"

#include "media/timetext.h"

#include <climits>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QStringList lines = FuzzLines(data, size);
    // A duration from the first bytes, negative ones included.
    uint32_t bits = 0;
    // Reads up to four bytes, highest first; with fewer bytes the number is just smaller, and
    // empty input gives 0.
    for (size_t i = 0; i < size && i < 4; ++i)
        bits = bits * 256 + data[i];
    // The range is -1000 to 198999. Bytes 00 00 03 E8 make 1000, hence a duration of 0.
    const int duration = static_cast<int>(bits % 200000) - 1000;
    for (const QString &line : lines.mid(0, 16)) {
        FUZZ_CHECK(IsStringNumeric(line) == FuzzIsDigits(line));
        const int seconds = TimeToInt(line);
        FUZZ_CHECK(seconds >= 0);
        const QString time = IntegerToTime(seconds);
        // Only an eight-character time must read back to the same seconds; text of another length
        // is exempt.
        FUZZ_CHECK(TimeToInt(time) == seconds || time.size() != 8);
        // A well-formed time reads back as it was written.
        if (line.size() == 8 && line[2] == ':' && line[5] == ':' && FuzzIsDigits(line.left(2)) &&
            FuzzIsDigits(line.mid(3, 2)) && FuzzIsDigits(line.mid(6)) && line.mid(3, 2) < "60" &&
            line.mid(6) < "60")
            FUZZ_CHECK(IntegerToTime(seconds) == line);

        const QString ffmpeg = GetFFmpegPosition(line, duration);
        // An empty result is allowed only for an empty line or a duration that is not positive;
        // otherwise it must be all digits.
        FUZZ_CHECK(ffmpeg.isEmpty() ? (line.isEmpty() || duration <= 0) : FuzzIsDigits(ffmpeg));
        const QString ffmpeg2 = FFMpegPosition(line, QString::number(duration));
        FUZZ_CHECK(FuzzIsDigits(ffmpeg2));
        // The line also serves as the duration here, so a duration that is not a number must still
        // give digits.
        FUZZ_CHECK(FuzzIsDigits(FFMpegPosition(line, line)));
        FUZZ_CHECK(FuzzIsDigits(GetMencoderPosition(line)));
        FUZZ_CHECK(FuzzIsDigits(GetMp4Progress(line)));
    }
    FUZZ_CHECK(IntegerToTime(duration).size() >= 8);
    FUZZ_CHECK(IntegerToTime(INT_MAX).size() >= 8);
    // INT_MIN has no positive counterpart in an int, so it tests the negative case at its extreme.
    FUZZ_CHECK(IntegerToTime(INT_MIN) == QLatin1String("00:00:00"));
    return 0;
}
