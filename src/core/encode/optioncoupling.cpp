/*
 * Keeps dependent conversion choices in step when one of them changes. Choosing a codec or a size
 * writes the follow-on values straight into the caller's ConversionOptions, while the control
 * queries just answer and change nothing. Sizes travel both ways through the VideoSizes table: an
 * index gives width and height, and typed numbers give an index or -1. No state is kept between
 * calls.
 */
#include "encode/optioncoupling.h"

using namespace OptionLists;

namespace OptionCoupling {

void VideoCodecChosen(ConversionOptions &o, int videoCodec) {
    o.VideoCodec = videoCodec;
    switch (videoCodec) {
    case vcMpeg1:
    case vcMpeg2:
        o.Container = ctMPEG;
        o.Encoder = enMEncoder;
        break;
    case vcXvid:
        o.Container = ctAVI;
        o.Encoder = enMEncoder;
        break;
    case vcMpeg4:
    case vcH264:
    case vcX265:
        o.Container = ctMP4;
        o.Encoder = enFFmpeg;
        break;
    case vcFLV:
        o.Container = ctFLV;
        o.Encoder = enFFmpeg;
        break;
    case vcWMV:
        o.Container = ctWMV;
        o.Encoder = enFFmpeg;
        break;
    case vcVP8:
        o.Container = ctWEBM;
        o.Encoder = enFFmpeg;
        break;
    case vcHuffyuv:
        o.Container = ctAVI;
        o.Encoder = enFFmpeg;
        break;
    case vcProRes:
        o.Container = ctMOV;
        o.Encoder = enFFmpeg;
        break;
    default: // Direct Copy, None: the user's container and encoder stay
        break;
    }
}

// Starts from the struct's defaults, all reachable, and switches off what the codec rules out:
// Huffyuv and ProRes lose the bitrate list but keep size and frame rate.
TVideoControls VideoControlsFor(int videoCodec) {
    TVideoControls c;
    if (videoCodec == vcDirectCopy || videoCodec == vcNone) {
        c.Bitrate = false;
        c.Others = false;
    } else if (videoCodec == vcHuffyuv || videoCodec == vcProRes) {
        c.Bitrate = false;
    }
    return c;
}

bool AudioControlsEnabledFor(int audioCodec) {
    return audioCodec != acDirectCopy && audioCodec != acNone;
}

bool SizeOfItem(int sizeIndex, QString &width, QString &height) {
    if (sizeIndex < 1 || sizeIndex >= VideoSizes.size())
        return false;
    // Trimmed because item 17 is stored as "854x480 "; without it the height would come out as
    // "480 ".
    const QStringList parts = VideoSizes.at(sizeIndex).trimmed().split('x');
    if (parts.size() != 2)
        return false;
    width = parts.at(0);
    height = parts.at(1);
    return true;
}

int SizeIndexOf(const QString &width, const QString &height) {
    const QString text = QStringLiteral("%1x%2").arg(width, height);
    for (int i = 1; i < VideoSizes.size(); ++i) {
        if (VideoSizes.at(i).compare(text, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// The index is stored even when SizeOfItem refuses it, so choosing 0 ("Original") leaves the
// previous width and height in place.
void SizeIndexChosen(ConversionOptions &o, int sizeIndex) {
    o.SizeIndex = sizeIndex;
    SizeOfItem(sizeIndex, o.Width, o.Height);
}

void SizeTyped(ConversionOptions &o, const QString &width, const QString &height) {
    o.Width = width;
    o.Height = height;
    o.SizeIndex = SizeIndexOf(width, height);
}

int IndexOfText(const QStringList &list, const QString &text) {
    return list.indexOf(text);
}

} // namespace OptionCoupling
