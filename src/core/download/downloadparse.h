#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Plain functions over youtube-dl's console lines and the downloader's inputs.

// One parsed line of the format table.
struct TTypeInfo {
    QString ID;
    QString Info;
};

// The format table of "-F": descriptions (upper case), codes and "." + container
// word of each format, parallel.
struct TFormatTable {
    bool HeaderFound = false;
    QStringList FormatList;
    QStringList FormatInts;
    QStringList OutExt;
};

namespace DownloadParse {

// Splits a format line at blanks: the first piece is the code, the others joined by
// ", " (lone "," pieces left out) are the description. False for fewer than two pieces.
bool ParseFormatLine(const QString &line, TTypeInfo *info);
TFormatTable ParseFormatTable(const QStringList &lines);

// The file name of "--get-filename" output, without its extension.
QString ParseFileName(const QStringList &lines);
// The lines a "--get-filename" query prints, out of a run that went on after
// printing the name (writing a thumbnail): everything up to and including the first
// line that is not one of the tool's own messages ("WARNING:", "ERROR:", "[...").
// All lines when there is no such line.
QStringList FileNameQueryLines(const QStringList &lines);

// The subtitle choices: "Do not download subtitles" first, then the languages in
// upper case.
QStringList ParseSubtitles(const QStringList &lines);
QString NoSubtitlesText();

// The entries of a flat playlist listing ("--flat-playlist --print url"): each
// entry's own link ("http://" or "https://"; youtube-dl's private "#__youtubedl_smuggle"
// fragment removed) or a bare video id. Other lines longer than 3 characters go to
// *rejected ("NA", an entry without a link, is not one); the tool's own "WARNING:",
// "ERROR:" and "[...]" lines are neither.
QStringList ParsePlaylistEntries(const QStringList &lines, QStringList *rejected = nullptr);
// The link to add for one entry: the entry itself when it is a link, the watch-page
// link on host when it is a bare video id.
QString PlaylistEntryLink(const QString &host, const QString &entry);

// The percentage of a "[download]  45.3% of ..." line (whole percent, 0..100);
// 0 for any other line.
int GetDownloadPercent(const QString &line);

// The size a "[download]  45.3% of ~10.00MiB at ..." line announces, in bytes (an
// estimate marked "~" counts too); -1 for any other line or an unknown size.
qint64 AnnouncedBytes(const QString &line);

// ".jpg", ".gif", ".png", ".bmp", ".tiff" by the first bytes, empty otherwise
// (also for fewer than 5 bytes or a missing file).
QString ImageTypeOfBytes(const QByteArray &head);
QString ImageTypeOf(const QString &path);

// Width and height from a JPEG's frame header; false when none is found.
bool JpegSize(const QString &path, int *width, int *height);
// The same over the picture's first bytes.
bool JpegSizeOfBytes(const QByteArray &data, int *width, int *height);

// A link the downloader accepts: begins with "http://" or "https://" (any case),
// has something after it, and holds no blank, quote or control character.
bool IsAcceptableLink(const QString &link);
// A video id: letters, digits, "-" and "_" only.
bool IsVideoId(const QString &id);
// The watch-page link of a video id on the given host ("https://host" form; an
// empty host is https://www.youtube.com).
QString WatchPageLink(const QString &host, const QString &id);

// The index of the first description holding preferred (case-insensitive); the
// last index when none does or preferred is empty; -1 without formats.
int PreferredFormatIndex(const QStringList &formats, const QString &preferred);

} // namespace DownloadParse
