#pragma once

#include "encode/conversionoptions.h"
#include "encode/encodeenvironment.h"
#include "encode/framesize.h"
#include "media/fileinfoitem.h"

#include <QString>

// The FFmpeg lines of one conversion: either the single-pass line or the two pass
// lines are filled.
struct TFFMpegCommandLine {
    QString SinglePassCMD;
    QString FirstPassCMD;
    QString SecondPassCMD;
};

// FFmpeg argument tables, shared with the downloader's conversion and the tools.
namespace FFmpegTables {
QString ContainerFormat(int Container); // "avi " ... ; empty for WMV
QString ContainerExtension(int Container, bool DirectCopyVideo);
QString AudioOnlyExtension(int AudioCodec); // empty for Direct Copy and None
QString AspectPart(int AspectIndex);        // "-aspect 4:3" ...
QString X264Options(const ConversionOptions &Options);
QString PresetOption(int PresetIndex); // " -preset ultrafast" ...
} // namespace FFmpegTables

// Builds the FFmpeg command lines that convert one media item with the current
// options. Each line is the argument text after the program path: it begins with a
// space and every path in it is in double quotes.
class TFFMpegCommandLineCreator {
public:
    TFFMpegCommandLineCreator(const TFileInfoItem &Item, int FileIndex,
                              const ConversionOptions &Options,
                              const TEncodeEnvironment &Environment);

    // Builds anew on each call and sets OutputFile.
    TFFMpegCommandLine FMpegCommandLine();
    // The output path of the last build (without the command-line clean-up).
    QString OutputFile() const { return FOutputFileName; }
    int FileIndex() const { return FFileIndex; }
    // The video and audio codec parts of the current options (the tools reuse them;
    // their filter graphs do the size rounding, so the video part has none).
    QString VideoCodecPart() const { return VideoPart(false); }
    QString AudioCodecPart() const { return AudioPart(); }
    // The picture size the options ask for and the size encoded (the video filter
    // chain ends with a cut to a size the codec takes when they differ).
    TFrameFit FrameFit() const;

private:
    QString GetCodecOptions() const;
    QString GetTrimOptions(int Start, int End) const;
    QString GetOutputFileName(const QString &Source, const QString &Extension) const;
    QString VideoFilters(bool WithFrameFit) const;
    QString AudioPart() const;
    QString VideoPart(bool WithFrameFit = true) const;

    const TFileInfoItem &FItem;
    const ConversionOptions &FOptions;
    const TEncodeEnvironment &FEnvironment;
    QString FFileName;
    QString FOutputFileName;
    int FFileIndex = 0;
};
