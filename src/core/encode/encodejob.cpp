/*
 * Flattens a tool job into the one-step records a worker slot runs, and words a record's result
 * and tool for messages. The conversion leaves the result fields at their defaults, so a new
 * record reads as "did not run" until its slot fills them in.
 */
#include "encodejob.h"

#include "external/commandline.h"

#include <QFileInfo>

TEncodeJobList EncodeJobsOfToolJob(const TToolJob &Job) {
    TEncodeJobList jobs;
    for (const TToolStep &step : Job.Steps) {
        TEncodeJob job;
        job.Program = step.Program;
        job.Arguments = step.Arguments;
        // Converted by number, so the step's kinds must keep the same order as TProcessType.
        job.ProcessType = TProcessType(step.Kind);
        // The renaming tool is named at the front of its command text.
        if (job.ProcessType == TProcessType::renametool) {
            // ProcessPath stays empty here, which tells the reader of the job that the program is
            // already in the command text.
            job.CommandLine = Quoted(step.Program) + step.Arguments.Text();
        } else {
            job.ProcessPath = step.Program;
            job.CommandLine = step.Arguments.Text();
        }
        // Source name and list index come from the whole job, so its steps all point to the same
        // item.
        job.SourceFileName = Job.SourceFileName;
        job.SourceDuration = step.Duration;
        job.EncodingInformation = step.Caption;
        job.FileListIndex = Job.Item;
        job.EncodingOutputFilePath = step.Output;
        job.CheckFilePath = step.CheckFile;
        job.CheckAudio = step.CheckStreams.Audio;
        jobs << job;
    }
    return jobs;
}

QString JobEndText(const TEncodeJob &Job) {
    switch (Job.End) {
    case TJobEnd::NotRun:
        return QStringLiteral("did not run");
    case TJobEnd::Exited:
        return QStringLiteral("exit code ") + QString::number(Job.ExitStatus);
    case TJobEnd::Killed:
        // ExitStatus is a signal number in this case; without a positive one, only "killed" is
        // told.
        return Job.ExitStatus > 0
                   ? QStringLiteral("killed by signal ") + QString::number(Job.ExitStatus)
                   : QStringLiteral("killed");
    case TJobEnd::NotStarted:
        return QStringLiteral("could not be started");
    case TJobEnd::Stopped:
        return QStringLiteral("stopped");
    case TJobEnd::Skipped:
        return QStringLiteral("skipped");
    }
    return QString();
}

QString JobToolName(const TEncodeJob &Job) {
    // A known path gives the real file name, such as "ffmpeg" for "/usr/bin/ffmpeg". The fixed
    // names below serve jobs without a path, as renaming steps are.
    if (!Job.ProcessPath.isEmpty())
        return QFileInfo(Job.ProcessPath).fileName();
    switch (Job.ProcessType) {
    case TProcessType::mencoder:
        return QStringLiteral("mencoder");
    case TProcessType::ffmpeg:
        return QStringLiteral("ffmpeg");
    case TProcessType::mp4box:
        return QStringLiteral("MP4Box");
    case TProcessType::renametool:
        return QStringLiteral("renaming tool");
    case TProcessType::imagemagick:
        return QStringLiteral("convert");
    }
    return QString();
}
