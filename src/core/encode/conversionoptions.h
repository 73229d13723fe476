#pragma once

#include "encode/optionlists.h"

#include <QString>

// Every conversion choice the command builders and the job assembly read.
// List choices are 0-based indexes into the lists of optionlists.h; free and
// numeric entries are texts as typed; switches are booleans. The windows
// (bottom panel, Codec Options, Settings, Filters) write this record; nothing
// else reads a widget. Defaults are those of a first start.
struct ConversionOptions {
    // --- main window, bottom panel ---
    int VideoCodec = OptionLists::vcXvid;  // VEncoder
    int AudioCodec = OptionLists::acMp3;   // AEncoder
    int Container = OptionLists::ctAVI;    // Container
    int Encoder = OptionLists::enMEncoder; // Encoder: 0 MEncoder, 1 FFmpeg
    bool TwoPass = false;                  // TwoPass
    bool BurnSubtitles = false;            // Sub
    QString OutputFolder;                  // Out (first start: the documents folder)
    bool UseSourceFolder = false;          // Source
    bool ExportScript = false;             // Script

    // --- Codec Options window ---
    QString VideoBitrate = "512"; // kbit/s, VBitrateStr
    bool VideoCBR = false;        // CBRVideo
    int SizeIndex = 6;            // VSize: -1 no item, 0 "Original", 1..23 a size
    QString Width = "352";
    QString Height = "288";
    bool ForceAspect = false; // ForceASR
    int FpsIndex = 0;         // VFPS, 0 "Same as source"
    QString FpsText = "Same as source";
    int AspectIndex = 1;          // VAR, 0 "Keep"
    QString AudioBitrate = "128"; // kbit/s, ABitrateStr
    int SampleRateIndex = 5;      // ASR, 7 "Same as source"
    QString SampleRateText = "44100";
    int ChannelsIndex = 1;     // AChan: 0 "1", 1 "2", 2 "5.1", 3 "Same as source"
    bool NoMpegAudioId = true; // [mpeg] audioid2

    bool X264Advanced = false; // [x264] Enabled
    int X264ProfileIndex = 0;
    int X264PresetIndex = 0;
    int X264LevelIndex = 0;
    QString X264LevelText = "Auto";
    int X264TuneIndex = 0;
    bool X264UseCRF = false;
    QString X264CRF = "23";

    bool X265Advanced = false; // [x265] Enabled: only enables the preset list
    int X265PresetIndex = 0;   // used by the builders whatever X265Advanced says

    int ProResProfileIndex = 0;   // [prores] Profile
    QString ProResQuality = "13"; // 0 best .. 32 worst
    QString FlacLevel = "12";     // 0..12

    // Custom arguments: the effective texts the builders read. Each is the
    // stored text when its switch is on, else empty (see SyncCustomArgs).
    QString FFmpegCustomVideo;
    QString FFmpegCustomAudio;
    QString MEncoderCustomVideo;
    QString MEncoderCustomAudio;
    // The switches and texts as stored (FCustom/FCustom2, FCustomA/FCustomA2,
    // MCustom/MCustom2, MCustomA/MCustomA2).
    bool FFmpegCustomVideoOn = false;
    QString FFmpegCustomVideoText;
    bool FFmpegCustomAudioOn = false;
    QString FFmpegCustomAudioText;
    bool MEncoderCustomVideoOn = false;
    QString MEncoderCustomVideoText;
    bool MEncoderCustomAudioOn = false;
    QString MEncoderCustomAudioText;

    QString FFmpegExtraArgs;   // FF, single-pass FFmpeg lines only
    QString MEncoderExtraArgs; // Men, stored but used by no command line

    // --- Settings window values read by the builders and the run ---
    int ProcessCount = 1;           // 1..16 (ProcessNumber stores the index)
    int SubCodePageIndex = 0;       // LangID, 0..24
    QString SubFontPath;            // file path of the chosen font (FontIndex)
    int SubAutoScale = 3;           // Autoscale 0..3
    QString SubScale = "15";        // DefScale
    int SubPosition = 100;          // SubPos 0..100
    bool KeepSSAStyles = true;      // SubSSA
    bool X264SingleProcess = true;  // x264
    bool NoFolderStructure = false; // NoFolderStructure
    bool NoTrim = false;            // trim

    // --- Filters window ---
    bool DeinterlaceEnabled = false; // [Effect] Deint
    int DeinterlaceMethod = 0;       // [Effects] Deint2, 0..8
    bool CropEnabled = false;        // [Effect] Crop
    QString CropWidth = "0";
    QString CropHeight = "0";
    QString CropX = "0";
    QString CropY = "0";
    int RotateIndex = 0;        // [effect] rotate, 0 "Do not rotate"
    bool VolumeEnabled = false; // [Effects] Vol
    QString VolumeDb = "0";     // MEncoder, -200..60
    int VolumePercent = 100;    // FFmpeg, 0..100

    bool operator==(const ConversionOptions &) const = default;

    // Recomputes the four effective custom texts from their switches.
    void SyncCustomArgs() {
        FFmpegCustomVideo = FFmpegCustomVideoOn ? FFmpegCustomVideoText : QString();
        FFmpegCustomAudio = FFmpegCustomAudioOn ? FFmpegCustomAudioText : QString();
        MEncoderCustomVideo = MEncoderCustomVideoOn ? MEncoderCustomVideoText : QString();
        MEncoderCustomAudio = MEncoderCustomAudioOn ? MEncoderCustomAudioText : QString();
    }

    // Index setters that keep the item text fields in step with the index.
    // An index outside the list leaves an empty text.
    void SetFpsIndex(int Index) {
        FpsIndex = Index;
        FpsText = OptionLists::ItemText(OptionLists::FrameRates, Index);
    }
    void SetSampleRateIndex(int Index) {
        SampleRateIndex = Index;
        SampleRateText = OptionLists::ItemText(OptionLists::SampleRates, Index);
    }
    void SetX264LevelIndex(int Index) {
        X264LevelIndex = Index;
        X264LevelText = OptionLists::ItemText(OptionLists::X264Levels, Index);
    }
};
