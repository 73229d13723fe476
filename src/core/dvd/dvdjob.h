#pragma once

#include "dvd/dvdtitle.h"

#include <QList>
#include <QString>
#include <QStringList>

// The tool kind of a DVD rip step; it selects the progress parser.
enum class TDVDProcessType { dvdmencoder, dvdffmpeg, dvdmp4box, dvdrenametool };

// The MEncoder command texts of one rip: either SinglePassCMD or the two pass texts.
struct TCommandLine {
    QString SinglePassCMD;
    QString FirstPassCMD;
    QString SecondPassCMD;
    QString OutputFile; // the path MEncoder writes
};

// Where the DVD ripper finds its tools and folders. Filled by the window wiring (or
// the headless rip) from the application's folders and tool paths.
struct TDVDEnvironment {
    QString MPlayerPath;
    QString MencoderPath;
    QString FFmpegPath;
    QString Mp4BoxPath;
    QString DVDRenamePath;
    QString AppDataFolder; // pass logs
    QString TempFolder;    // renaming lists
    int ProcessorCount = 1;
};

// The DVD tab's choices for one job.
struct TDVDChoices {
    QString Folder;        // the DVD folder as typed
    bool HasTitle = false; // a title is chosen
    TTitle Title;          // the chosen title
    int TitleIndex = 0;    // 0-based
    QString TitleText;     // the title chooser's text, for the job's caption
    int AudioIndex = -1;   // index into Title.AudioStreams, -1 none
    bool DisableAudio = false;
    int SubtitleIndex = -1; // index into Title.SubtitleStreams, -1 none
    bool DisableSub = false;
    // Chapter range, 1-based and inclusive; 0 when the title has no chapter list.
    int StartChapter = 0;
    int EndChapter = 0;
    QString OutputName; // output base name without extension
};

// One queued rip: an ordered list of tool runs. The step lists grow together.
struct TDVDJob {
    QStringList CMDs;
    QStringList Infos;
    QStringList EncoderPaths; // empty for the renaming step (its text starts with the program)
    QList<TDVDProcessType> ProcessTypes;
    QList<int> ListItemIndexes;
    QStringList StepOutputs;  // what each step writes (removed when a stopped step leaves it)
    QStringList FilePaths;    // informational
    QStringList OutputFiles;  // informational
    QStringList TempFiles;    // intermediates removed after the run
    QStringList FilesToCheck; // final files tested after the run
    QString Caption;          // the job list's text
    QString OutputFile;       // the final file
    // Names this job holds in the queue's reservation (outputs, pass log, list).
    QStringList Reserved;
    // Renaming lists written for this job: list path, then its two lines.
    QStringList RenameList;

    int StepCount() const { return int(CMDs.size()); }
};
