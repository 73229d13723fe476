#pragma once

#include "dvd/dvdtitle.h"
#include "external/toolstep.h"

#include <QList>
#include <QString>
#include <QStringList>

// The tool kind of a DVD rip step (TToolStep::Kind); it selects the progress parser.
enum class TDVDProcessType { dvdmencoder, dvdffmpeg, dvdmp4box, dvdrenametool };

// The MEncoder arguments of one rip: either SinglePass or the two passes.
struct TDVDCommandLine {
    TCommandArgs SinglePass;
    TCommandArgs FirstPass;
    TCommandArgs SecondPass;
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

// One queued rip: its tool job (steps, the renaming list the run writes, temporary
// files, the file to check) and what the DVD list keeps beside it.
struct TDVDJob {
    TToolJob Job;
    QString OutputFile; // the final file
    // Names this job holds in the queue's reservation (outputs, pass log, list).
    QStringList Reserved;
    // Lines for the DVD command log, said when the job is queued.
    QStringList CommandLogLines;
    // What the output will weigh (bitrate × the seconds ripped); 0 when unknown.
    qint64 ExpectedBytes = 0;

    int StepCount() const { return Job.StepCount(); }
};
