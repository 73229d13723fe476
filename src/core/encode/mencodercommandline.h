#pragma once

#include "encode/conversionoptions.h"
#include "encode/encodeenvironment.h"
#include "encode/framesize.h"
#include "external/commandargs.h"
#include "media/fileinfoitem.h"

#include <QString>

// The MEncoder arguments of one conversion: either the single-pass list or the two
// pass lists are filled.
struct TMencoderCommandLine {
    TCommandArgs SinglePassCMD;
    TCommandArgs FirstPassCMD;
    TCommandArgs SecondPassCMD;
};

// MEncoder argument tables, shared with the DVD ripper and the players.
namespace MencoderTables {
QString ContainerPart(int Container);
QString ContainerExtension(int Container, bool DirectCopyVideo);
// The "-subcp" name of a subtitle code page index ("Unicode" outside 0..23).
QString GetSubtitleCodePage(int Index);
// ":threads" aside, the x264 suboptions without their leading ":".
QString GetX264Options(const ConversionOptions &Options);
// Audio codecs this MEncoder cannot encode itself: it writes PCM and FFmpeg
// re-encodes the audio afterwards (Ogg Vorbis, AAC, AC3, Mp2, Wmav2).
bool AudioReencodedByFFmpeg(int AudioCodec);
// The FFmpeg encoder and options of that re-encode ("-c:a libvorbis" ...).
QString ReencodeAudioCodec(int AudioCodec);
} // namespace MencoderTables

// Builds the MEncoder arguments that convert one media item with the current options,
// burning in subtitles when asked. For the MP4 container it writes an AVI file that
// the job assembly turns into MP4. Paths (source, output, pass log, subtitle file and
// font) are added as paths; the user's custom options are split with the option text
// they are part of.
class TMencoderCommandLineCreator {
public:
    TMencoderCommandLineCreator(const TFileInfoItem &Item, int FileIndex,
                                const ConversionOptions &Options,
                                const TEncodeEnvironment &Environment);

    // Builds anew on each call and sets OutputFile and Error.
    TMencoderCommandLine CommandLines();
    QString OutputFile() const { return FOutputFile; }
    // Why the last build is unusable (custom option text that cannot be split); empty
    // when it is usable.
    QString Error() const { return FError; }
    int FileIndex() const { return FFileIndex; }
    // The picture size the options ask for and the size encoded (the filters end
    // with a cut to a size the codec takes when they differ).
    TFrameFit FrameFit() const;

private:
    QString GetTrimOptions(int Start, int End) const;
    QString GetOutputFileName(const QString &Source, const QString &Extension) const;
    QString AudioPart() const;
    QString FilterPart() const;
    TCommandArgs SubtitlePart() const;
    void AddOptionText(TCommandArgs &Args, const QString &Text);
    QString AudioTrackPart() const;
    void VideoParts(QString *Front, QString *Back) const;

    const TFileInfoItem &FItem;
    const ConversionOptions &FOptions;
    const TEncodeEnvironment &FEnvironment;
    QString FFileName;
    QString FPassStr;
    QString FOutputFile;
    QString FError;
    int FFileIndex = 0;
};
