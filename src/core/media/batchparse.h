#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Both probe tools accept many files in one run and describe each in turn: FFmpeg
// as "Input #k, ..., from 'PATH':" followed by indented lines, MPlayer as a
// "Playing PATH." line followed by everything about that file. These functions cut
// one run's output into the lines each file would have produced on its own.
//
// A file gets its lines only when its part of the output is certainly complete;
// otherwise (the tool stopped, crashed or gave up on a file) that file and every
// later one get nothing, and the caller probes them on their own.
//
// Tags are printed as they are, line breaks included, so a tag can hold text that
// looks like another file's header. When the output is not clear (a header seen more
// than once or out of order, a file's part with other than one duration or with
// another input's streams, a "Playing" line more often than its file is listed),
// no file of the group gets lines: each is then probed on its own.

// FFmpeg: the lines of file k run from the end of file k-1's description (so the
// warnings printed while opening file k belong to it) to the end of its own.
QList<std::optional<QStringList>> SplitFFmpegInputs(const QStringList &lines,
                                                    const QStringList &files);

// MPlayer: the lines of file k run from its "Playing" line to the next file's
// "Playing" line; the first file also gets what came before. The last file's part
// counts only when the run ended on its own ("ID_EXIT=EOF") and endedNormally.
QList<std::optional<QStringList>> SplitMPlayerFiles(const QStringList &lines,
                                                    const QStringList &files, bool endedNormally);
