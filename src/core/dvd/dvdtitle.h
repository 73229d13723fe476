#pragma once

#include "app/namelength.h"

#include <QList>
#include <QString>
#include <QStringList>

// One audio stream of a DVD title: what the user sees and the id given to
// MPlayer/MEncoder as "-aid".
struct TAudioStream {
    QString Name;
    QString ID;
    bool operator==(const TAudioStream &) const = default;
};

// One subtitle stream of a DVD title; ID is given as "-sid".
struct TSubtitleStream {
    QString Name;
    QString ID;
    bool operator==(const TSubtitleStream &) const = default;
};

// One title of a DVD-Video folder as MPlayer describes it.
struct TTitle {
    QList<TAudioStream> AudioStreams;       // in the order MPlayer printed them
    QList<TSubtitleStream> SubtitleStreams; // in the order MPlayer printed them
    // Chapter boundaries as MPlayer printed them, from the second on: the starts of
    // chapters 2, 3, ..., which are also the ends of chapters 1, 2, ...
    QStringList Chapters;
    QString DurationStr = QStringLiteral("0"); // seconds with a decimal point

    // The length as "hh:mm:ss.f" (fraction in milliseconds without leading zeros).
    QString DurationFormatedStr() const;
    // Number of chapters of the title: one more than the boundaries listed.
    int ChapterCount() const { return int(Chapters.size()) + 1; }
    // The chooser items of the chapter range, one per chapter: "k, " + the start of
    // chapter k as hh:mm:ss.zzz.
    QStringList ChapterItems() const;
    // The two language texts of the streams (the part after the last ", " of a name).
    static QString AudioLanguage(const TAudioStream &Stream);
};

// Parsers of MPlayer's identify output (each line trimmed before it is tested).

// A DVD-Video holds at most this many titles.
constexpr int MaxDVDTitles = 99;

// The number after the last "ID_DVD_TITLES=" line; 0 when absent, not a number or
// negative. A larger count than a DVD-Video can hold (a damaged disc) gives
// MaxDVDTitles: the reader starts a run and keeps a title for each.
int ParseTitleCount(const QStringList &Lines);

// The length, streams and chapters of title TitleIndex (1-based).
TTitle ParseTitleInfo(const QStringList &Lines, int TitleIndex);

// The longest output base name, in UTF-8 bytes, a rip takes: the file system's 255
// bytes leave room for "_N", "_temp" and the longest extension.
constexpr int kMaxDVDOutputNameBytes = int(kMaxOutputBaseBytes);

// The proposed output base name: the last component of Folder without its
// extension, then "_title" T "_chapters" S "-" E (all numbers as given). A folder
// name too long for the whole to stay within kMaxDVDOutputNameBytes is cut (never
// inside a character).
QString BuildDVDOutputName(const QString &Folder, int TitleNumber, int StartChapter,
                           int EndChapter);
