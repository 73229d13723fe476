#pragma once

#include <QString>

// What a download row shows a person: the stage of its job in words, computed from
// the job's kind and the tool's console lines, and readable format names.
namespace DownloadStage {

// The row's text when a job starts, by the job's info label ("[Downloading]",
// "[Muxing]", "[Converting]", "[Renaming]", "[Remuxing]", "[Extracting audio]").
QString StartText(const QString &info);

// The row's text after one console line of the job: "Inspecting", "Downloading 42 %
// at 1.3 MB/s, 0:12 left", "Resuming", "Merging", "Converting", "Error: ...". Empty
// when the line changes nothing a person needs to see (the row keeps its text).
QString LineText(const QString &info, const QString &line);

// A speed in bytes a second as people read it: "850 KB/s", "1.3 MB/s".
QString SpeedText(double bytesPerSecond);

// A format description of the format table (upper case words joined by ", ", as
// "MP4, 320X240, DASH, VIDEO, 100K, MP4_DASH, CONTAINER, AVC1.64000D, 25FPS, VIDEO,
// ONLY") as people read it: "MP4 320x240, DASH video only, 100 kbit/s, H.264, 25 fps".
QString ReadableFormatName(const QString &description);

} // namespace DownloadStage
