#pragma once

#include <QString>

// Language codes of a DVD's streams in the form media files store them.
namespace DVDLanguage {

// The ISO 639-2 code (the bibliographic form where there are two, as Matroska and
// MP4 use: "fre", "ger") of an ISO 639-1 two-letter code as a disc names it ("fr",
// "DE"); empty for anything else ("unknown", "", "xx").
QString Iso639_2(const QString &TwoLetter);

} // namespace DVDLanguage
