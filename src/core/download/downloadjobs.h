#pragma once

#include "credentials.h"
#include "downloaditem.h"
#include "videoinfoextractor.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class TDownloadOrigins;
class TOutputReservation;

// One tool run of a download slot.
struct TDownloadJob {
    enum TKind {
        Tool,         // runs ProcessPath (or the program leading CommandLine)
        ConvertProbe, // probes Source with FFmpeg, then becomes the conversion jobs
    };
    TKind Kind = Tool;
    QString CommandLine;        // the argument text the tool is started with
    QString DisplayCommandLine; // the same as shown and stored (password as asterisks)
    QString ProcessPath;        // empty when CommandLine begins with the program
    QString ProcessType;        // "5" download, "" mux, "6" renaming, "7" conversion, "1" repair
    QString Info;               // "[Downloading]", "[Muxing]", ...
    int FileIndex = 0;          // the row
    QString StdinText;          // written to the tool's standard input, then closed
    QString Source;             // ConvertProbe: the downloaded file
    QString OutputPath;         // the file the job writes, when one is known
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
    TDownloadOrigins *Origins = nullptr;
};

struct TRowJobs {
    QList<TDownloadJob> Jobs;
    QStringList FilesToCheck;
    QStringList TempFiles; // renaming lists, removed after the run
    bool Skipped = false;  // already downloaded
    QString Expected;      // the expected downloaded file
    QString Error;         // the row cannot be downloaded; Jobs is empty then
};

// The jobs of one row: the download of the chosen format; for a video-only DASH
// format the audio part, the FFmpeg mux and the renaming step; the conversion when
// asked; the repair of audio-only DASH formats. Every file name the row writes is
// reserved in `names` ("_1", "_2", ... before the extension when taken). The
// renaming list file is written here.
//
// A file is "already downloaded" only when it came from the row's own link (or, for
// files from before links were recorded, when it has the plain name). A partial file
// ("NAME.ext.part") of the same link is the row's own: its name is taken again, and
// youtube-dl's "-c" continues it. The row's names are recorded as its link's in
// in.Origins.
TRowJobs BuildRowJobs(const TRowJobsInput &in, TOutputReservation &names);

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
