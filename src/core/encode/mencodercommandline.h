#pragma once

#include "encode/conversionoptions.h"
#include "encode/encodeenvironment.h"
#include "encode/framesize.h"
#include "media/fileinfoitem.h"

#include <QString>

// The MEncoder lines of one conversion: either the single-pass line or the two pass
// lines are filled.
struct TMencoderCommandLine {
    QString SinglePassCMD;
    QString FirstPassCMD;
    QString SecondPassCMD;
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

// Builds the MEncoder command lines that convert one media item with the current
// options, burning in subtitles when asked. For the MP4 container it writes an AVI
// file that the job assembly turns into MP4.
class TMencoderCommandLineCreator {
public:
    TMencoderCommandLineCreator(const TFileInfoItem &Item, int FileIndex,
                                const ConversionOptions &Options,
                                const TEncodeEnvironment &Environment);

    // Builds anew on each call and sets OutputFile.
    TMencoderCommandLine CommandLines();
    QString OutputFile() const { return FOutputFile; }
    int FileIndex() const { return FFileIndex; }
    // The picture size the options ask for and the size encoded (the filters end
    // with a cut to a size the codec takes when they differ).
    TFrameFit FrameFit() const;

private:
    QString GetTrimOptions(int Start, int End) const;
    QString GetOutputFileName(const QString &Source, const QString &Extension) const;
    QString AudioPart() const;
    QString FilterPart() const;
    QString SubtitlePart() const;
    QString AudioTrackPart() const;
    void VideoParts(QString *Front, QString *Back) const;

    const TFileInfoItem &FItem;
    const ConversionOptions &FOptions;
    const TEncodeEnvironment &FEnvironment;
    QString FFileName;
    QString FPassStr;
    QString FOutputFile;
    int FFileIndex = 0;
};
