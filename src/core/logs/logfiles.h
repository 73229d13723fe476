#pragma once

#include "encoderslotlog.h"

#include <QList>
#include <QString>
#include <QStringList>

// Writing logs to text files, and the files the log window reads.
namespace LogFiles {

// Writes the lines as UTF-8 text, one per line, replacing an older file.
// Returns false when the file cannot be written.
bool WriteLines(const QString &path, const QStringList &lines);
// Reads a UTF-8 text file into lines; an empty list when it cannot be read.
QStringList ReadLines(const QString &path);

// Number of download slots with a log file.
constexpr int DownloadSlotCount = 8;
// The downloader page's files in the log folder: index 0 to 7 the slot logs
// "1log.txt" to "8log.txt", index 8 the command lines "cmd.txt".
QString DownloadLogPath(const QString &logFolder, int index);

// Makes sure the log folder exists (creating missing parents) and writes the
// console lines of each download slot to its log file. Does nothing when the
// folder cannot be created.
void SaveDownloadLogs(const QString &logFolder, const QList<QStringList> &slotLines);

// Makes sure the log folder exists, then writes the EncoderSlotLog of each slot
// to the system temporary folder as "Encoder" N ".txt". Does nothing when the
// folder cannot be created.
void SaveEncoderLogs(const QString &logFolder, const TEncoderSlotLogSource &source);

} // namespace LogFiles
