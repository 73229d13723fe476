#pragma once

#include "encode/conversionoptions.h"
#include "encode/encodeenvironment.h"
#include "encode/processtype.h"
#include "external/toolstep.h"
#include "media/fileinfoitem.h"

#include <QList>
#include <QString>
#include <QStringList>

// What the assembly of one item gives the conversion run. Nothing is written while it
// is made: the run writes the job's FilesToWrite (the renaming list) before the job's
// first step and says the log lines.
struct TItemEncodeJobs {
    // The item's one job (its steps in the order they must run, all in one slot), or
    // none when the item cannot be converted. Each step's Kind is an int(TProcessType),
    // its Caption the "State" text, its Duration the seconds the tool reports on.
    QList<TToolJob> Jobs;
    bool TwoPass = false;    // the two-pass choice used for this item
    QString Error;           // set when the item cannot be converted; Jobs is empty then
    QString Notice;          // for the main log: the picture size is changed to one the codec takes
    QString Status;          // for the adding window: "Creating command lines (name)"
    QStringList DVDLogLines; // for the DVD command log: the commands of the renaming path
};

// Turns the media item Items[Index] into its ordered tool runs: FFmpeg single or
// two-pass; MEncoder single or two-pass, followed for MP4 by audio extraction,
// raw-video extraction and muxing with MP4Box, and for audio MEncoder cannot encode
// (Ogg Vorbis, AAC, AC3, Mp2, Wmav2) by an FFmpeg re-encode of the audio and the
// renaming tool, whose list file goes into the temporary folder.
//
// RunEncoder and RunTwoPass are the run's frozen choices after the start-of-run
// rules; an item without video always gets FFmpeg in a single pass (the result's
// TwoPass says which was used). Options.TwoPass is not looked at. The same inputs
// give the same result; names are reserved in Environment.Reservation when it is set.
TItemEncodeJobs CreateEncodeJobs(const QList<TFileInfoItem> &Items, int Index,
                                 const ConversionOptions &Options, int RunEncoder, bool RunTwoPass,
                                 const TEncodeEnvironment &Environment);

// Writes a job's FilesToWrite (UTF-8); false with *error naming the file that could not
// be written.
bool WriteJobFiles(const TToolJob &Job, QString *Error = nullptr);

// Raw-video extension of the MP4 path by video codec ("_.h264", "_.m4v", ...).
QString RawVideoExtension(int VideoCodec);
// Extracted-audio extension of the MP4 path by audio codec ("_.mp3", ...).
QString ExtractedAudioExtension(int AudioCodec);

// A renaming list: a byte-order mark, CR LF line ends, the final file on line 1 and the
// file that replaces it on line 2 (written as UTF-8).
TFileToWrite RenameListFile(const QString &ListPath, const QString &FinalFile,
                            const QString &ReplacementFile);
// Writes a renaming list file at once.
bool WriteRenameListFile(const QString &ListPath, const QString &FinalFile,
                         const QString &ReplacementFile);
