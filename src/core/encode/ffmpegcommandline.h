#pragma once

#include "encode/conversionoptions.h"
#include "encode/encodeenvironment.h"
#include "encode/framesize.h"
#include "external/commandargs.h"
#include "media/fileinfoitem.h"

#include <QString>

// The FFmpeg arguments of one conversion: either the single-pass list or the two
// pass lists are filled.
struct TFFMpegCommandLine {
    TCommandArgs SinglePassCMD;
    TCommandArgs FirstPassCMD;
    TCommandArgs SecondPassCMD;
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

// Builds the FFmpeg arguments that convert one media item with the current options.
// Paths are added as paths, so any file name reaches FFmpeg as it is; the option
// text the user typed (extra arguments, custom video and audio options) is split.
class TFFMpegCommandLineCreator {
public:
    TFFMpegCommandLineCreator(const TFileInfoItem &Item, int FileIndex,
                              const ConversionOptions &Options,
                              const TEncodeEnvironment &Environment);

    // Builds anew on each call and sets OutputFile and Error.
    TFFMpegCommandLine FMpegCommandLine();
    // The output path of the last build (without the command-line clean-up).
    QString OutputFile() const { return FOutputFileName; }
    // Why the last build is unusable (option text the user typed that cannot be split);
    // empty when it is usable.
    QString Error() const { return FError; }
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
    void AddOptionText(TCommandArgs &Args, const QString &Text);

    const TFileInfoItem &FItem;
    const ConversionOptions &FOptions;
    const TEncodeEnvironment &FEnvironment;
    QString FFileName;
    QString FOutputFileName;
    QString FError;
    int FFileIndex = 0;
};
