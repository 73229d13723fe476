/*
 * Turns one options record into the Video, Audio and Subtitle nodes of a summary tree. Both tree
 * builders assemble the video node themselves and take the other two from shared helpers, so those
 * two nodes come out identical for the same input. Everything is computed from the arguments, with
 * no state kept between calls.
 */
#include "encode/summary.h"

using namespace OptionLists;

namespace Summary {

namespace {

// Size index 0 stands for the source size, so Width and Height are ignored then.
QString SizeText(const ConversionOptions &o) {
    return o.SizeIndex != 0 ? o.Width + "x" + o.Height : QStringLiteral(" Original ");
}

// CRF is shown only when all three conditions hold; H.264 with X264UseCRF set but X264Advanced off
// still shows the bitrate.
QString RateLine(const ConversionOptions &o) {
    if (o.VideoCodec == vcH264 && o.X264Advanced && o.X264UseCRF)
        return "CRF: " + o.X264CRF;
    return "Bitrate: " + o.VideoBitrate + " kbps";
}

QStringList PictureLines(const ConversionOptions &o) {
    return {"Aspect ratio: " + ItemText(Aspects, o.AspectIndex),
            QStringLiteral("Force aspect ratio: ") + (o.ForceAspect ? "True" : "False"),
            "FPS: " + o.FpsText, "Container: " + ItemText(Containers, o.Container)};
}

TSummaryNode AudioNode(const ConversionOptions &o) {
    TSummaryNode n{"Audio", {}};
    if (o.AudioCodec == acDirectCopy) {
        n.Children << "Codec: Direct Stream Copy";
    } else if (o.AudioCodec == acNone) {
        n.Children << "Method: Video-only encoding";
    } else {
        n.Children << "Codec: " + ItemText(AudioCodecs, o.AudioCodec);
        // FLAC gets its codec line alone, without bitrate, sample rate or channels.
        if (o.AudioCodec != acFlac) {
            n.Children << "Bitrate: " + o.AudioBitrate + " kbps"
                       << "Sample rate: " + o.SampleRateText
                       << "Channels: " + ItemText(Channels, o.ChannelsIndex);
        }
    }
    return n;
}

TSummaryNode SubtitleNode(const ConversionOptions &o, const TSummarySubtitleTexts &sub) {
    TSummaryNode n{"Subtitle", {}};
    // Both conditions must hold, so an item for another encoder shows "Disabled" even with
    // BurnSubtitles set.
    if (!o.BurnSubtitles || o.Encoder != enMEncoder) {
        n.Children << "Disabled";
        return n;
    }
    n.Children << "Language: " + sub.Language << "Font: " + sub.FontName
               << ItemText(SubAutoScaleMethods, o.SubAutoScale) << "Default scale: " + o.SubScale
               << "Position: " + QString::number(o.SubPosition);
    return n;
}

} // namespace

TSummaryTree MainSummary(const ConversionOptions &o, const TSummarySubtitleTexts &sub) {
    TSummaryNode video{"Video", {"Codec: " + ItemText(VideoCodecs, o.VideoCodec)}};
    // Direct copy ends up with the codec line alone, and None with the codec and method lines.
    const bool copyOrNone = o.VideoCodec == vcDirectCopy || o.VideoCodec == vcNone;
    if (!copyOrNone)
        video.Children << RateLine(o) << "Size: " + SizeText(o);
    if (o.VideoCodec == vcNone)
        video.Children << "Method: Audio-only encoding";
    if (!copyOrNone)
        video.Children << PictureLines(o);
    return {video, AudioNode(o), SubtitleNode(o, sub)};
}

TSummaryTree RunSummary(const ConversionOptions &o, const TSummarySubtitleTexts &sub) {
    TSummaryNode video{"Video", {"Codec: " + ItemText(VideoCodecs, o.VideoCodec)}};
    // Unlike in MainSummary, these two lines are added before the codec is looked at.
    video.Children << RateLine(o) << "Size: " + SizeText(o);
    if (o.VideoCodec == vcDirectCopy)
        video.Children << "Codec: Direct Stream Copy";
    else if (o.VideoCodec == vcNone)
        video.Children << "Method: Audio-only encoding";
    else
        video.Children << PictureLines(o);
    return {video, AudioNode(o), SubtitleNode(o, sub)};
}

} // namespace Summary
