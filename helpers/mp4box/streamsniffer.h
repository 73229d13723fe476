#pragma once

#include <QByteArray>
#include <QString>

// Recognises the raw elementary video streams MEncoder writes with
// "-of rawvideo -ovc copy" by their first bytes, whatever the file is called.
// Returns the FFmpeg input format for such a stream ("h264", "m4v", "h263",
// "mpegvideo"), or an empty text for a file FFmpeg should probe itself
// (containers, audio files, anything unknown).
QString RawStreamFormat(const QByteArray &head);
QString RawStreamFormatOfFile(const QString &path);
