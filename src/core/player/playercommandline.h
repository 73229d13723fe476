#pragma once

#include "playeroptions.h"

#include <QString>

// The argument text MPlayer is started with in slave mode. Empty when the MPlayer
// program file does not exist or the media file cannot be handed to MPlayer.
//
// Paths are made absolute, so a name beginning with "-" can never read as an
// option; a path MPlayer cannot take as it is (a double quote anywhere, or a comma
// in a subtitle list) is handed over through a link in env.LinkFolder.
QString BuildPlayerCommandLine(const TPlayerOptions &options, const TPlayerEnvironment &env);

// The parts, for tests and the other windows.
QString PlayerVideoFilters(const TPlayerOptions &options);
QString PlayerSubtitleOptions(const TPlayerOptions &options, const TPlayerEnvironment &env);
QString PlayerAspectOption(int aspectIndex);
// The "-subcp" name for a code page index: none for 24 ("None").
QString PlayerSubtitleCodePage(int index);

// A path MPlayer can take: absolute; when it holds a double quote (or, with
// listSafe, a comma) a symbolic link named after `linkName` in linkFolder stands in
// for it. Empty when no such path can be made.
QString PlayerSafePath(const QString &path, const QString &linkFolder, const QString &linkName,
                       bool listSafe);
