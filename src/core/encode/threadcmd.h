#pragma once

#include <QString>

// Small text pieces shared by the FFmpeg and MEncoder command builders.

// The thread option. EncoderIndex 0 asks for the MEncoder form (":threads=n" inside
// the codec options, or empty), 1 for the FFmpeg form (" -threads n ", or " ").
// ProcessorCount is what the system reports, ItemCount the media list's length,
// ProcessCount the number of processes chosen in the Settings window.
QString ThreadCMD(int EncoderIndex, int ProcessorCount, int ItemCount, int ProcessCount);

// A real number as the shortest decimal text with "." whatever the locale
// (1.5 gives "1.5", 0 gives "0", 0.37 gives "0.37").
QString DecimalText(double Value);

// Replaces the first "," of a number text by "." (a value typed with a comma).
QString PointDecimal(const QString &Text);
