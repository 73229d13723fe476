#pragma once

#include <QString>

class TOutputReservation;

// The output naming rule shared by the FFmpeg and MEncoder builders and the job
// assembly: output folder or the source's folder, an optional sub-folder named after
// the folder holding the source, and "_1", "_2", ... until the name is free.
struct TOutputNaming {
    QString OutputFolder;
    bool UseSourceFolder = false;
    bool NoFolderStructure = false;
};

// The base of every name the run writes for a source named FileName (no folder):
// FileName without its extension, cut when long so that the longest name written
// for it (with "_N", "_temp", a pass log's endings) stays within 255 bytes.
QString OutputBaseName(const QString &FileName);

// Name of the folder directly holding Path; empty when Path is not an existing file
// or NoFolderStructure is set.
QString GetSourceFolderName(const QString &Path, bool NoFolderStructure);

// The output path for Source with its extension replaced by Extension. May create
// the one sub-folder level below the output folder. Without a reservation only files
// existing on disk count as taken; with one, names reserved in the run count too and
// the name chosen is reserved.
QString GetOutputFileName(const QString &Source, const QString &Extension,
                          const TOutputNaming &Naming, TOutputReservation *Reservation = nullptr);

// A result derived from the intermediate file Path: Path's name with Extension, in
// Path's folder, made unique like GetOutputFileName.
QString GetMuxedFileName(const QString &Path, const QString &Extension,
                         TOutputReservation *Reservation = nullptr);

// Path itself when no reservation is given; otherwise Path or its first free "_N"
// form, reserved.
QString ReservedName(const QString &Path, TOutputReservation *Reservation);

// Path with the text from the last "." of its file name replaced by NewExtension
// (appended when the name has no ".").
QString ChangeFileExt(const QString &Path, const QString &NewExtension);

// Path with "_temp" put before the extension of its file name: the intermediate
// file written beside a final output ("a/b.mp4" -> "a/b_temp.mp4").
QString TempNameBeside(const QString &Path);

// The form of an output path written into a command line: doubled separators,
// which a folder text ending in "/" leaves behind, are collapsed to one.
QString CommandLinePath(const QString &Path);
