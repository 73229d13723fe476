#pragma once

#include "fileinfoitem.h"
#include "probeparse.h"

#include <memory>

// The track a language setting picks: the setting is split at ";" into languages;
// for each language in turn, each track text in turn is searched for the language
// in upper case (plain, case-sensitive substring: a word may also hit the codec or
// channel text). The first hit wins; without a hit 0. -1 when there are no tracks.
int DefaultLanguageIndex(const QStringList &tracks, const QString &languages);

// Turns a finished probe of `path` into a media item with its default audio and
// subtitle choices. Returns null when the file is not to be added; *reason then
// holds the main log line ("Duration is zero: " + file name, ...).
// *durationText receives the row's "Duration" column.
std::unique_ptr<TFileInfoItem> MakeMediaItem(const QString &path, const TProbeResult &probe,
                                             const QString &audioLanguages,
                                             const QString &subtitleLanguages,
                                             QString *durationText, QString *reason);
