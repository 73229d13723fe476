#pragma once

#include <QString>

// Small pure text functions for times and progress: hours:minutes:seconds text and
// seconds, digit tests, and the percentage in the last console line of FFmpeg,
// MEncoder or MP4Box. Percentages are decimal integers without sign or "%".

// True when the text has at least one character and all are ASCII digits.
bool IsStringNumeric(const QString &text);

// "hh:mm:ss" (exactly 8 characters, three ":"-pieces) to seconds; anything else 0.
// A piece that is not all digits counts as 0.
int TimeToInt(const QString &text);

// "hh:mm:ss" or "hh:mm:ss.f..." (as FFmpeg writes a duration) to milliseconds; -1
// for any other text.
qint64 TimeTextToMs(const QString &text);

// The text of a positive duration under a second, "00:00:00.ff" (hundredths, at
// least 00:00:00.01), where whole seconds would say "00:00:00".
QString SubSecondText(qint64 ms);

// Seconds to "hh:mm:ss"; 0 and below give "00:00:00". Hours may take more digits.
QString IntegerToTime(int seconds);

// Percentage of an FFmpeg status line for a duration in seconds; empty for an empty
// line or a duration of 0 or less. Not capped at 100.
QString GetFFmpegPosition(const QString &line, int duration);

// As GetFFmpegPosition with the duration as text; "0" when the duration text is not
// a positive whole number.
QString FFMpegPosition(const QString &line, const QString &duration);

// The number MEncoder prints between "(" and "%"; "0" otherwise.
QString GetMencoderPosition(const QString &line);

// The number of an MP4Box "ISO File Writing" line before "/100"; "0" otherwise.
QString GetMp4Progress(const QString &line);

// Frame size queries through MediaInfo. Their names are crossed: GetWidth gives the
// video's height (fallback "292"), GetHeight its width (fallback "600"). A missing
// file or a missing library gives `fallbackResult` unchanged.
QString GetWidth(const QString &path, const QString &fallbackResult = QString());
QString GetHeight(const QString &path, const QString &fallbackResult = QString());
