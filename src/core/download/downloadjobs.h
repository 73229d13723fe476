#pragma once

#include "credentials.h"
#include "downloaditem.h"
#include "videoinfoextractor.h"

#include "external/toolstep.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class TDownloadOrigins;
class TOutputReservation;

// The downloader's tool kinds (TToolStep::Kind): what a step's console lines mean.
enum TDownloadStepKind : int {
    dkDownload = 1, // youtube-dl: "[download]  45.3% of ..." lines
    dkMux,          // FFmpeg joining a DASH video with its audio
    dkRename,       // the renaming tool
    dkProbe,        // FFmpeg reading the downloaded file; the conversion steps follow it
    dkConvert,      // the conversion of the downloaded file
    dkRepair,       // MP4Box or FFmpeg mending an audio-only DASH file
};

// The inputs of one row's jobs.
struct TRowJobsInput {
    TDownloadItem Item;
    int Row = 0;
    QString OutFolder; // the chosen output folder (with or without a trailing "/")
    TUserPass Pass;
    TDownloadTools Tools;
    bool DashVideo = true;      // "When a "DASH" video is selected download audio too"
    bool DoubleDownload = true; // "Don't download again if local file contains audio"
    bool Convert = false;       // conversion wanted and possible with the current codecs
    // Number of audio streams of a file (MediaInfo); tests give their own.
    std::function<int(const QString &)> AudioStreamCount;
    // The links the files of the Downloaded folder came from (none: every partial
    // file counts as another link's and a file without audio check is never skipped
    // by its link).
    const TDownloadOrigins *Origins = nullptr;
};

struct TRowJobs {
    // The row's steps in the order they run, its files to check, its renaming list
    // (in FilesToWrite, and in TempFiles to be removed after it). No steps when the
    // row is skipped or refused.
    TToolJob Job;
    // Every file the row writes: the run reserves them and records them as the
    // row's link's (TakeRowNames) before it builds the next row.
    QStringList Names;
    bool Skipped = false; // already downloaded
    QString Expected;     // the expected downloaded file
    QString Error;        // the row cannot be downloaded; no steps then
};

// The jobs of one row: the download of the chosen format; for a video-only DASH
// format the audio part, the FFmpeg mux and the renaming step; the probe of the
// downloaded file that the conversion steps follow, when asked; the repair of
// audio-only DASH formats. Reads the disk and `names`, writes nothing: the same
// inputs give the same jobs.
//
// Every file name the row writes is free in `names` and on disk ("_1", "_2", ...
// before the extension when taken). A file is "already downloaded" only when it came
// from the row's own link (or, for files from before links were recorded, when it has
// the plain name). A partial file ("NAME.ext.part") of the same link is the row's
// own: its name is taken again, and youtube-dl's "-c" continues it.
TRowJobs BuildRowJobs(const TRowJobsInput &in, const TOutputReservation &names);

// Reserves the row's names for the run and records them as its link's.
void TakeRowNames(const TRowJobs &row, const QString &link, TOutputReservation &names,
                  TDownloadOrigins *origins);

// The DASH audio part for a video format description (upper case): audio code,
// audio extension, muxed video extension.
struct TDashAudio {
    QString Code;
    QString AudioExt;
    QString VideoExt;
};
TDashAudio DashAudioFor(const QString &format);

// "%" doubled, as youtube-dl's output template needs for literal text.
QString TemplateEscaped(const QString &text);

// The text of the downloader's renaming list: a byte-order mark, then one path per
// line, each ending with CR LF (written as UTF-8).
QString RenameListText(const QStringList &paths);
