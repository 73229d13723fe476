#pragma once

#include "media/fileinfoitem.h"

#include <QString>

// What the player is doing. psFontCache: MPlayer is building its font cache.
enum TPlayerStatus { psPlaying, psPaused, psStopped, psFontCache };

// Subtitle choices for the player.
struct TSubtitleInfo {
    bool UseSSAStyle = false; // keep the styles of ".ass"/".ssa" files
    bool EnableSubtitle = false;
    int EncodingIndex = 0; // subtitle code page index (24 "None")
    QString FontPath;      // font file for text subtitles
    QString FontAutoScale = "3";
    QString TextScale = "15";
    QString SubtilePosition = "100";
    double Delay = 0.0; // seconds
};

// Everything one playback needs to know. Besides the picture and sound choices it
// carries the media item's subtitle choice (copied from the item when filled), so
// the command line is built from this record alone.
struct TPlayerOptions {
    QString FileName;
    int FileIndex = -1;
    QString VWidth, VHeight;
    int VideoSizeIndex = 0; // 0 "Original": no scaling
    int VideoAspectIndex = 0;
    bool ForceAspect = false;
    int VideoVolumeLevel = 20;
    bool EnableDeint = false;
    int DeintMethodIndex = 0;
    bool Crop = false;
    QString CropW, CropH, CropX, Cropy;
    double AudioDelay = 0.0;
    QString _AudioStream; // MPlayer audio id; empty or "-1": MPlayer's default
    TSubtitleInfo SubtitleOptions;
    int StartTime = 0;
    int EndTime = 0;
    int RotateMode = 0;

    // The converter's encoder (1 FFmpeg: no burnt-in subtitles) and its
    // "Enable subtitles" box.
    int Encoder = 0;
    bool BurnSubtitles = false;
    // The media item's subtitle choice.
    TSubtitleType SubtitleType = TSubtitleType::embedded;
    int SubtitleTrackIndex = -1;
    QString SubtitleTrack; // MPlayer subtitle id of the chosen track
    QString SubtitleFile;  // chosen subtitle file
};

// Where MPlayer runs and draws.
struct TPlayerEnvironment {
    QString MPlayerPath;
    // Native window MPlayer draws into; 0 when there is none (no X display): the
    // player then runs without a picture and never opens a window of its own.
    quint64 DisplayHandle = 0;
    // Video outputs tried in order when embedding. "gl" is left out: drawing into a
    // window made by the toolkit it can fail with BadMatch (a different visual).
    QString VideoOutputs = QStringLiteral("xv,x11");
    // Folder for links to subtitle and font paths that cannot stand in MPlayer's options
    // as they are (a double quote, or a comma in a subtitle path); empty: such paths
    // are left out.
    QString LinkFolder;
};
