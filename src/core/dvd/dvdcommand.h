#pragma once

#include "dvd/dvdjob.h"
#include "encode/conversionoptions.h"

#include "app/userinterface.h"

#include <QString>

#include <functional>

class TOutputReservation;

// The checks made before a DVD job is built, in order. Each refusal shows its
// message (through Services::ui()) and returns false with *Message set. A two-pass
// VP8 rip would ask whether to do one pass instead: SinglePassAnswer is that answer
// (Yes clears Options.TwoPass).
bool CheckDVDJob(ConversionOptions &Options, const TDVDChoices &Choices, QString *Message = nullptr,
                 TAnswer SinglePassAnswer = TAnswer::No);
// The same checks, asking the two-pass VP8 question through Services::ui() when it
// comes up; Done gets the outcome and the refusal's text, at once or once the user
// has answered (not when Context is gone by then). Options must live as long as
// Context.
void CheckDVDJob(ConversionOptions &Options, const TDVDChoices &Choices, QObject *Context,
                 std::function<void(bool, const QString &)> Done);

// ":threads=" + processor count.
QString DVDThreadsCMD(int ProcessorCount);
// The x264 option suffix, with its leading ":" (empty unless H264 with the advanced
// options on).
QString CreateDVDx264CMD(const ConversionOptions &Options);
// The " -chapter A-B " piece; empty when the range is the whole title.
QString DVDChapterCMD(const TDVDChoices &Choices);
// MEncoder's output extension for the container.
QString DVDContainerExtension(int Container);

// The MEncoder arguments for Out (already reserved) with pass log PassLog.
TDVDCommandLine CreateDVDCMD(const ConversionOptions &Options, const TDVDChoices &Choices,
                             const TDVDEnvironment &Environment, const QString &Out,
                             const QString &PassLog);

// FFmpeg's option that names the chosen audio stream's language (" -metadata:s:a:0
// language=fre", the ISO 639-2 form of the disc's code) when the container holds a
// stream language; empty without a chosen audio stream or a known language.
QString DVDAudioLanguageMetadata(const ConversionOptions &Options, const TDVDChoices &Choices);

// Seconds of the title the rip covers: its chapter range, or the whole title.
double DVDRipSeconds(const TDVDChoices &Choices);
// What the rip's output will weigh: the chosen video (and, with audio, audio)
// bitrate over the seconds it covers; 0 when a bitrate or the length is unknown.
qint64 DVDExpectedBytes(const ConversionOptions &Options, const TDVDChoices &Choices);

// The job of one rip after CheckDVDJob passed; Row is the job's row in the job list.
// Names are chosen free of the names Taken holds (and of the files on disk); the job
// lists them in Reserved for the run to reserve. Writes nothing: the renaming list is
// in the job's FilesToWrite, the log lines in its CommandLogLines and LogLines.
TDVDJob BuildDVDJob(const ConversionOptions &Options, const TDVDChoices &Choices,
                    const TDVDEnvironment &Environment, const TOutputReservation &Taken, int Row);
