// The downloaded thumbnail's first bytes: its picture type and a JPEG's frame size.
#include "fuzzsupport.h"

#include "download/downloadparse.h"

#include <QByteArray>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QString type = DownloadParse::ImageTypeOfBytes(bytes);
    FUZZ_CHECK(type.isEmpty() || type.startsWith(QLatin1Char('.')));
    FUZZ_CHECK(DownloadParse::ImageTypeOfBytes(bytes.left(5)) == type);

    int width = -7;
    int height = -7;
    if (DownloadParse::JpegSizeOfBytes(bytes, &width, &height)) {
        // Only a picture that opens like a JPEG has a frame size.
        FUZZ_CHECK(size >= 4 && data[0] == 0xFF && data[1] == 0xD8);
        FUZZ_CHECK(width > 0 && width <= 65535);
        FUZZ_CHECK(height > 0 && height <= 65535);
    }
    return 0;
}
