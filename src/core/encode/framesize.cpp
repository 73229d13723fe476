#include "framesize.h"

#include "encode/optionlists.h"

#include <cmath>
#include <utility>

using namespace OptionLists;

TFrameMultiple CodecFrameMultiple(int VideoCodec) {
    switch (VideoCodec) {
    case vcXvid:
    case vcH264:
    case vcX265:
        return {2, 2};
    case vcWMV:
    case vcHuffyuv:
    case vcProRes:
        return {2, 1};
    default:
        return {};
    }
}

namespace {

// One side of the picture: its value when known (above 0), and whether it is known
// to be even even when its value is not (MEncoder's scale filter makes it so).
struct Side {
    int Value = -1;
    bool Even = false;

    bool Known() const { return Value > 0; }
    bool Fits(int Multiple) const {
        if (Multiple <= 1)
            return true;
        if (Known())
            return Value % Multiple == 0;
        return Multiple == 2 && Even;
    }
    static Side Of(int Value) { return Side{Value > 0 ? Value : -1, Value > 0 && Value % 2 == 0}; }
};

int Number(const QString &Text) {
    bool ok = false;
    const int v = Text.trimmed().toInt(&ok);
    return ok && v > 0 ? v : -1;
}

// Transpose and rotate: 0..3 turn the picture; 4..7 turn it only when it stands
// upright (taller than wide).
void Rotate(const ConversionOptions &Options, Side &W, Side &H) {
    if (Options.RotateIndex <= 0)
        return;
    const int dir = Options.RotateIndex - 1;
    if (dir < 4) {
        std::swap(W, H);
    } else if (W.Known() && H.Known()) {
        if (H.Value > W.Value)
            std::swap(W, H);
    } else {
        W = Side{};
        H = Side{};
    }
}

int RoundDown(int Value, int Multiple) {
    return Multiple > 1 ? Value / Multiple * Multiple : Value;
}

TFrameFit Finish(const Side &W, const Side &H, const TFrameMultiple &M) {
    TFrameFit fit;
    fit.Width = W.Value;
    fit.Height = H.Value;
    fit.EncodedWidth = W.Known() ? RoundDown(W.Value, M.Width) : -1;
    fit.EncodedHeight = H.Known() ? RoundDown(H.Value, M.Height) : -1;
    return fit;
}

} // namespace

TFrameFit FitFFmpegFrame(const ConversionOptions &Options, int SourceWidth, int SourceHeight) {
    Side w = Side::Of(SourceWidth);
    Side h = Side::Of(SourceHeight);
    if (Options.CropEnabled) {
        w = Side::Of(Number(Options.CropWidth));
        h = Side::Of(Number(Options.CropHeight));
    }
    if (Options.SizeIndex != 0) {
        const int width = Number(Options.Width);
        if (Options.ForceAspect) {
            // "trunc(ow/a/2)*2" with a = iw/ih: even whatever the source.
            Side height{-1, true};
            if (width > 0 && w.Known() && h.Known())
                height.Value = int(std::trunc(width / (double(w.Value) / h.Value) / 2)) * 2;
            if (height.Value <= 0)
                height.Value = -1;
            h = height;
        } else {
            h = Side::Of(Number(Options.Height));
        }
        w = Side::Of(width);
    }
    Rotate(Options, w, h);
    const TFrameMultiple m = CodecFrameMultiple(Options.VideoCodec);
    TFrameFit fit = Finish(w, h, m);
    if (!w.Fits(m.Width) || !h.Fits(m.Height)) {
        auto side = [](const char *name, int multiple) {
            return multiple > 1
                       ? QStringLiteral("trunc(%1/%2)*%2").arg(QLatin1String(name)).arg(multiple)
                       : QLatin1String(name);
        };
        // Cutting the odd line off keeps every other pixel as it is. FFmpeg's crop
        // would round a 4:2:0 picture's height down as well unless told to be exact.
        fit.Filter = QStringLiteral("crop=") + side("iw", m.Width) + QLatin1Char(':') +
                     side("ih", m.Height) + (m.Height > 1 ? QString() : QStringLiteral(":exact=1"));
    }
    return fit;
}

TFrameFit FitMencoderFrame(const ConversionOptions &Options, int SourceWidth, int SourceHeight) {
    Side w = Side::Of(SourceWidth);
    Side h = Side::Of(SourceHeight);
    if (Options.CropEnabled) {
        // MEncoder takes a missing or too large crop side as the whole side.
        const int cw = Number(Options.CropWidth);
        const int ch = Number(Options.CropHeight);
        if (cw > 0 && (!w.Known() || cw <= w.Value))
            w = Side::Of(cw);
        if (ch > 0 && (!h.Known() || ch <= h.Value))
            h = Side::Of(ch);
    }
    Side askedW = w;
    Side askedH = h;
    if (Options.SizeIndex != 0) {
        // The scale filter rounds the size it makes up to even numbers; a height
        // left to the aspect ("-2") follows the display aspect, not known here.
        askedW = Side::Of(Number(Options.Width));
        askedH = Options.ForceAspect ? Side{} : Side::Of(Number(Options.Height));
        auto up = [](const Side &s) { return Side{s.Known() ? (s.Value + 1) / 2 * 2 : -1, true}; };
        w = up(askedW);
        h = up(askedH);
    }
    Rotate(Options, askedW, askedH);
    Rotate(Options, w, h);
    const TFrameMultiple m = CodecFrameMultiple(Options.VideoCodec);
    TFrameFit fit = Finish(w, h, m);
    fit.Width = askedW.Value;
    fit.Height = askedH.Value;
    if (!w.Fits(m.Width) || !h.Fits(m.Height)) {
        if (w.Known() && h.Known()) {
            fit.Filter = QStringLiteral(" -vf-add crop=") + QString::number(fit.EncodedWidth) +
                         QLatin1Char(':') + QString::number(fit.EncodedHeight);
        } else {
            // Without the size, the scale filter's own rounding makes it even.
            fit.Filter = QStringLiteral(" -vf-add scale");
            fit.EncodedWidth = fit.EncodedHeight = -1;
        }
    }
    return fit;
}

QString FrameFitNotice(const QString &FileName, const TFrameFit &Fit, int VideoCodec) {
    const TFrameMultiple m = CodecFrameMultiple(VideoCodec);
    if (m.Any() || !Fit.Changed())
        return QString();
    auto size = [](int w, int h) {
        return QString::number(w) + QLatin1Char('x') + QString::number(h);
    };
    QString need;
    if (m.Width == 2 && m.Height == 2)
        need = QStringLiteral("an even width and height");
    else if (m.Width == 2)
        need = QStringLiteral("an even width");
    else
        need = QStringLiteral("a width divisible by %1 and a height divisible by %2")
                   .arg(m.Width)
                   .arg(m.Height);
    return FileName + QStringLiteral(": the picture size ") + size(Fit.Width, Fit.Height) +
           QStringLiteral(" is encoded as ") + size(Fit.EncodedWidth, Fit.EncodedHeight) +
           QStringLiteral(", because ") + ItemText(VideoCodecs, VideoCodec) +
           QStringLiteral(" needs ") + need + QLatin1Char('.');
}
