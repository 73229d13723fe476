#pragma once

#include "commandargs.h"

#include <QList>
#include <QString>
#include <QStringList>

// How a step's tool run ended.
enum class TJobEnd {
    NotRun,     // not started (yet)
    Exited,     // the tool exited by itself; ExitStatus is its exit code
    Killed,     // a signal ended the tool; ExitStatus is the signal number
    NotStarted, // the tool could not be started (missing, not executable, bad arguments)
    Stopped,    // the user stopped the run while it ran
    Skipped,    // not run, because an earlier step of the same job failed
};

// The kinds of streams an output file is made to hold.
struct TOutputStreams {
    bool Video = false;
    bool Audio = false;
    bool Frames = false; // a picture of at least one frame (an animated GIF)
    bool Any() const { return Video || Audio || Frames; }
    bool operator==(const TOutputStreams &) const = default;
};

// A file a job's run writes before its steps start (a renaming list), so that the
// builders that make jobs stay free of side effects.
struct TFileToWrite {
    QString Path;
    QString Content;
    bool operator==(const TFileToWrite &) const = default;
};

// One tool run: what runs, what it is given, what it writes and what proves it worked;
// the slot that runs it fills in how it ended.
struct TToolStep {
    QString Program;        // the executable (path or name)
    TCommandArgs Arguments; // canonical; the command text is rendered from it
    // The command text as shown and stored when it differs from Arguments.Text() (a
    // password shown as asterisks); empty otherwise.
    QString DisplayText;
    QString Stdin;         // written to the tool's standard input, which is then closed
    int Kind = 0;          // the subsystem's tool kind; selects its progress parser
    QString Caption;       // what the step does, for the row ("[Muxing]", "Pass 1", ...)
    int Duration = 0;      // seconds of media the step works through, for its percentage
    QString Output;        // the file the step writes; removed when it is stopped or fails
    QString CheckFile;     // must exist and not be empty after the tool exited 0
    TOutputStreams CheckStreams; // and hold these streams

    // Filled by the slot that runs the step.
    TJobEnd End = TJobEnd::NotRun;
    int ExitStatus = 0; // exit code (Exited) or signal number (Killed)
    bool Done = false;  // exited with 0 and left what it was checked for
    QString Failure;    // why the step did not count as done

    // The command text as shown in logs: DisplayText, or the rendered arguments.
    QString CommandText() const { return DisplayText.isEmpty() ? Arguments.Text() : DisplayText; }
};

// One job: the ordered tool steps made for one item (a file, a link, a DVD title, a
// tool run). Its steps run one after another in one slot; a step that is not done
// fails the job and skips the steps after it.
struct TToolJob {
    QList<TToolStep> Steps;
    int Item = 0;           // the item (file list index, download row, queue row)
    QString Caption;        // the item's text for rows and summaries
    QString SourceFileName; // the item's source, when it has one
    QList<TFileToWrite> FilesToWrite; // written by the run before the first step
    QStringList FilesToCheck; // the job's results, checked after its last step
    QStringList TempFiles;    // intermediates removed after the job
    QStringList LogLines;     // said in the main log when the job is queued

    int StepCount() const { return int(Steps.size()); }
    // Done when every step is done.
    bool Done() const;
    // The first step that ended and is not done; -1 when none.
    int FailedStep() const;
};

// "exit code 1", "killed by signal 9", "could not be started", ...
QString StepEndText(const TToolStep &step);
// The tool's name for messages: the program's file name.
QString StepToolName(const TToolStep &step);
