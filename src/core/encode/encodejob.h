#pragma once

#include <QList>
#include <QString>

// Which tool a job runs, in this order.
enum class TProcessType { mencoder, ffmpeg, mp4box, renametool, imagemagick };

enum class TEncoderStatus { esEncoding, esStopped, esDone };

// One tool run of a worker slot; copied by value into and out of job lists.
struct TEncodeJob {
    QString CommandLine; // the tool's argument text (begins with a space)
    QString ProcessPath; // tool executable; empty when CommandLine begins with it
    TProcessType ProcessType = TProcessType::ffmpeg;
    QString SourceFileName;
    int SourceDuration = 0;      // seconds, for FFmpeg progress
    QString EncodingInformation; // "State" column text while the job runs
    int FileListIndex = 0;
    QString EncodingOutputFilePath; // deleted when stopped and asked to
    QString FinalFilePath;          // declared, left empty by the job assembly
};

using TEncodeJobList = QList<TEncodeJob>;
