#pragma once

#include "encode/conversionoptions.h"
#include "encode/encodeenvironment.h"
#include "encode/encodejob.h"
#include "media/fileinfoitem.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// What the assembly of one item gives the conversion run.
struct TItemEncodeJobs {
    TEncodeJobList Jobs;           // in the order they must run, all in one slot
    QStringList FilesToCheck;      // the output the item is expected to produce
    QStringList TempFilesToDelete; // intermediates removed after the run
    QString Error;                 // set when the item cannot be converted; Jobs is empty then
    QString Notice; // for the main log: the picture size is changed to one the codec takes
};

// Turns the media item Items[Index] into its ordered tool runs: FFmpeg single or
// two-pass; MEncoder single or two-pass, followed for MP4 by audio extraction,
// raw-video extraction and muxing with MP4Box, and for audio MEncoder cannot encode
// (Ogg Vorbis, AAC, AC3, Mp2, Wmav2) by an FFmpeg re-encode of the audio and the
// renaming tool, whose list file is written into the temporary folder.
//
// RunEncoder and RunTwoPass are the run's frozen choices after the start-of-run
// rules; an item without video always gets FFmpeg in a single pass. Options.TwoPass
// receives the value used for this item. Commands handed to the renaming step are
// also written to the DVD command log. Status, when given, receives the adding
// window's text before the first command is built.
TItemEncodeJobs CreateEncodeJobs(const QList<TFileInfoItem> &Items, int Index,
                                 ConversionOptions &Options, int RunEncoder, bool RunTwoPass,
                                 const TEncodeEnvironment &Environment,
                                 const std::function<void(const QString &)> &Status = {});

// Raw-video extension of the MP4 path by video codec ("_.h264", "_.m4v", ...).
QString RawVideoExtension(int VideoCodec);
// Extracted-audio extension of the MP4 path by audio codec ("_.mp3", ...).
QString ExtractedAudioExtension(int AudioCodec);

// Writes a renaming list file: UTF-8 with a byte-order mark, CR LF line ends, the
// final file on line 1 and the file that replaces it on line 2.
bool WriteRenameListFile(const QString &ListPath, const QString &FinalFile,
                         const QString &ReplacementFile);
