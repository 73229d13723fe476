#pragma once

#include <QString>
#include <QtGlobal>

// Whether the output folder has room for what a job is about to write: the expected
// size (the download's announced size, or bitrate × duration) less what the job has
// already written, plus a margin for containers, logs and estimates that run short.
// A run pauses while the answer is no and goes on by itself once space is freed.
class TDiskGuard {
public:
    // The margin: at least MinMarginBytes, or a tenth of the expected size.
    static constexpr qint64 MinMarginBytes = 64ll * 1024 * 1024;

    struct TCheck {
        bool Enough = true;
        qint64 Free = -1;  // -1: the folder's free space cannot be read
        qint64 Needed = 0; // bytes still to be written, margin included
    };

    // The expected size of a job's output: the announced size when there is one,
    // else bitrate (kbit/s, all streams) × duration; 0 when neither is known.
    static qint64 ExpectedBytes(qint64 announcedBytes, double bitrateKbps, double durationSeconds);
    static qint64 Margin(qint64 expectedBytes);
    // The decision alone: free space against what is still to be written. Unknown
    // free space or an unknown size never holds a run up.
    static TCheck Decide(qint64 freeBytes, qint64 expectedBytes, qint64 writtenBytes = 0);
    // The free space for an unprivileged writer in folder, or in its nearest existing
    // parent when it does not exist yet; -1 when it cannot be read.
    static qint64 FreeBytes(const QString &folder);
    // Reads the folder's free space and decides.
    static TCheck Check(const QString &folder, qint64 expectedBytes, qint64 writtenBytes = 0);

    // "1.5 GB", "300 MB", "12 KB".
    static QString SizeText(qint64 bytes);
    // The message of a pause for space, naming the folder and the space needed.
    static QString PauseMessage(const QString &folder, const TCheck &check);
};
