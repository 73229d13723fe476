#include "streamsniffer.h"

#include <QFile>

namespace {

// Position just past the first start code (00 00 01, or 00 00 00 01) at the very
// beginning of the data, or -1.
int startCodeEnd(const QByteArray &head) {
    if (head.size() >= 4 && head.startsWith(QByteArray("\0\0\0\1", 4)))
        return 4;
    if (head.size() >= 3 && head.startsWith(QByteArray("\0\0\1", 3)))
        return 3;
    return -1;
}

} // namespace

QString RawStreamFormat(const QByteArray &head) {
    // Containers carry their own description.
    if (head.size() >= 8) {
        const QByteArray box = head.mid(4, 4);
        if (box == "ftyp" || box == "moov" || box == "mdat" || box == "styp" || box == "free" ||
            box == "wide" || box == "skip")
            return QString();
    }
    if (head.startsWith("RIFF") || head.startsWith("OggS") || head.startsWith("fLaC") ||
        head.startsWith("\x1A\x45\xDF\xA3"))
        return QString();

    // H.263 picture start code: 0000 0000 0000 0000 1000 00xx.
    if (head.size() >= 3 && head.at(0) == 0 && head.at(1) == 0 &&
        (static_cast<unsigned char>(head.at(2)) & 0xFC) == 0x80)
        return QStringLiteral("h263");

    const int pos = startCodeEnd(head);
    if (pos < 0 || pos >= head.size())
        return QString();
    const unsigned char code = static_cast<unsigned char>(head.at(pos));

    // MPEG-4 part 2: visual object sequence, visual object, video object, video
    // object layer, or a VOP.
    if (code == 0xB0 || code == 0xB5 || code == 0xB6 || (code >= 0x20 && code <= 0x2F) ||
        code == 0x00)
        return QStringLiteral("m4v");
    // MPEG-1/2 video: sequence header.
    if (code == 0xB3)
        return QStringLiteral("mpegvideo");
    // H.264 Annex B: the forbidden bit is clear, the unit type is one a stream
    // opens with (access unit delimiter, SEI, sequence or picture parameters,
    // a slice).
    if ((code & 0x80) == 0) {
        const int type = code & 0x1F;
        if (type == 9 || type == 6 || type == 7 || type == 8 || type == 5 || type == 1)
            return QStringLiteral("h264");
    }
    return QString();
}

QString RawStreamFormatOfFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return RawStreamFormat(file.read(64));
}
