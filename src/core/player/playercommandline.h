#pragma once

#include "external/commandargs.h"
#include "playeroptions.h"

#include <QString>

// The command text of the player, for display: the options, then the media file in
// double quotes. Empty when the MPlayer program file does not exist or there is no
// media file.
//
// The media path is made absolute, so a name beginning with "-" can never read as an
// option. A subtitle or font path MPlayer cannot take as it is inside its options (a
// double quote anywhere, or a comma in a subtitle list) is handed over through a
// link in env.LinkFolder.
QString BuildPlayerCommandLine(const TPlayerOptions &options, const TPlayerEnvironment &env);

// The arguments MPlayer is started with: the same options, and the media file as one
// argument of its own, as it is (any name, a double quote in it too). False (args
// empty) when BuildPlayerCommandLine would give nothing.
bool BuildPlayerArguments(const TPlayerOptions &options, const TPlayerEnvironment &env,
                          TCommandArgs *args);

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
