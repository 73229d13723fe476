#pragma once

#include "external/toolstep.h"

#include <QList>
#include <QString>

// Which tool a job runs, in this order.
enum class TProcessType { mencoder, ffmpeg, mp4box, renametool, imagemagick };

enum class TEncoderStatus { esEncoding, esStopped, esDone };

// One tool run of a worker slot; copied by value into and out of job lists.
struct TEncodeJob {
    QString CommandLine; // the tool's argument text (begins with a space)
    // The canonical form when the job was made from a tool step (the program even when
    // ProcessPath is empty, and its argument list); CommandLine is rendered from it.
    QString Program;
    TCommandArgs Arguments;
    QString ProcessPath; // tool executable; empty when CommandLine begins with it
    TProcessType ProcessType = TProcessType::ffmpeg;
    QString SourceFileName;
    int SourceDuration = 0;      // seconds, for FFmpeg progress
    QString EncodingInformation; // "State" column text while the job runs
    int FileListIndex = 0;
    QString EncodingOutputFilePath; // deleted when stopped and asked to
    QString FinalFilePath;          // declared, left empty by the job assembly
    // The file the job must leave behind, not empty, to count as done; empty when the
    // job writes nothing that can be checked on its own (a first pass to the null device).
    QString CheckFilePath;
    // The checked file must also hold sound: the item's last job, when the item has a
    // chosen audio track and the audio is not turned off.
    bool CheckAudio = false;

    // Filled by the slot that runs the job.
    TJobEnd End = TJobEnd::NotRun;
    int ExitStatus = 0; // exit code (Exited) or signal number (Killed)
    bool Done = false;  // exited with 0 and left its checked file
    QString Failure;    // why the job did not count as done
};

using TEncodeJobList = QList<TEncodeJob>;

// Until the converter's slots run tool jobs themselves: the slot jobs of one tool job,
// one per step, in order.
TEncodeJobList EncodeJobsOfToolJob(const TToolJob &Job);

// "exit code 1", "killed by signal 9", "could not be started", ...
QString JobEndText(const TEncodeJob &Job);
// The tool's name for messages ("ffmpeg", "mencoder", ...), from its path when known.
QString JobToolName(const TEncodeJob &Job);
