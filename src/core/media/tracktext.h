#pragma once

#include <QString>

// Readable text for an audio track as the prober stores it (upper case, for the
// language rules), for example "UND, AAC (LC) (MP4A / 0X6134706D), 48000 HZ,
// STEREO, FLTP (DEFAULT)" shown as "Unknown language, AAC (LC), stereo": the language
// name, the codec without FFmpeg's codec tag, and the channel layout.
namespace TrackText {

QString ReadableAudioTrack(const QString &track);

// The name of an ISO 639 language code ("ENG", "fre", "de"), "Unknown language" for
// "und" and empty codes; a text that is no known code stays as given.
QString LanguageName(const QString &code);

} // namespace TrackText
