#pragma once

#include <QStringList>

// Item texts of the conversion choice lists. A choice is stored as the 0-based
// index into these lists, and the command builders switch on those indexes, so
// the order of every list here is fixed.
namespace OptionLists {

// VideoEncoderList
enum VideoCodecIndex {
    vcMpeg1 = 0,
    vcMpeg2 = 1,
    vcXvid = 2,
    vcMpeg4 = 3,
    vcH264 = 4,
    vcFLV = 5,
    vcWMV = 6,
    vcVP8 = 7,
    vcHuffyuv = 8,
    vcProRes = 9,
    vcDirectCopy = 10,
    vcNone = 11,
    vcX265 = 12
};

// AudioEncoderList
enum AudioCodecIndex {
    acDirectCopy = 0,
    acMp3 = 1,
    acAAC = 2,
    acVorbis = 3,
    acWAV = 4,
    acAC3 = 5,
    acMp2 = 6,
    acWmav2 = 7,
    acSpeex = 8,
    acOpus = 9,
    acNone = 10,
    acFlac = 11
};

// ContainerList
enum ContainerIndex {
    ctAVI = 0,
    ctMPEG = 1,
    ctMP4 = 2,
    ctMOV = 3,
    ctMKV = 4,
    ctFLV = 5,
    ctWMV = 6,
    ctWEBM = 7,
    ct3GP = 8
};

// EncoderList
enum EncoderIndex { enMEncoder = 0, enFFmpeg = 1 };

inline const QStringList VideoCodecs = {"Mpeg 1",      "Mpeg 2", "Xvid", "Mpeg 4",  "H264",
                                        "FLV",         "WMV",    "VP8",  "Huffyuv", "ProRes",
                                        "Direct Copy", "None",   "x265"};

inline const QStringList AudioCodecs = {"Direct Copy", "Mp3",  "AAC",  "Ogg Vorbis",
                                        "WAV",         "AC3",  "Mp2",  "Wmav2",
                                        "Speex",       "Opus", "None", "Flac"};

inline const QStringList Containers = {"AVI", "MPEG", "MP4",  "MOV", "MKV",
                                       "FLV", "WMV",  "WEBM", "3GP"};

inline const QStringList Encoders = {"Mencoder", "FFMpeg"};

inline const QStringList VideoBitrates = {"64",  "96",   "112",  "128",  "256",  "384",   "512",
                                          "768", "1024", "2000", "4000", "8000", "10000", "12000"};

// Item 17 ends with a space: typing 854 and 480 matches no item.
inline const QStringList VideoSizes = {
    "Original", "160x112",  "176x144", "220x176", "320x240",  "352x240",  "352x288",   "368x208",
    "480x272",  "480x320",  "480x360", "480x480", "480x576",  "512x384",  "640x480",   "720x480",
    "720x576",  "854x480 ", "960x720", "960x540", "1080x720", "1280x720", "1440x1080", "1920x1080"};

inline const QStringList FrameRates = {
    "Same as source", "8",  "10", "12",    "15", "20", "23.976", "25",
    "29.97",          "30", "50", "59.94", "60"};

inline const QStringList Aspects = {"Keep", "4/3", "16/9", "1.85", "2.35", "1.3333", "1.7777"};

inline const QStringList AudioBitrates = {"12",  "32",  "48",  "64",  "80",  "96",  "112",
                                          "128", "160", "192", "224", "256", "320", "620"};

inline const QStringList SampleRates = {"8000",  "11025", "16000", "22050",
                                        "32000", "44100", "48000", "Same as source"};

inline const QStringList Channels = {"1", "2", "5.1", "Same as source"};

inline const QStringList X264Profiles = {"Auto", "Baseline", "Main", "High"};

// Also the items of the x265 preset list.
inline const QStringList X264Presets = {"Auto",   "Ultrafast", "Superfast", "Veryfast",
                                        "Faster", "Fast",      "Medium",    "Slow",
                                        "Slower", "Veryslow",  "Placebo"};

inline const QStringList X264Levels = {"Auto", "1",   "1b",  "1.1", "1.2", "1.3", "2", "2.1", "2.2",
                                       "3",    "3.1", "3.2", "4",   "4.1", "4.2", "5", "5.1"};

inline const QStringList X264Tunes = {"Auto", "Film", "Animation",  "Grain",      "Stillimage",
                                      "PSNR", "SSIM", "Fastdecode", "Zerolatency"};

inline const QStringList ProResProfiles = {"Proxy", "LT", "Normal", "HQ"};

inline const QStringList SubAutoScaleMethods = {"No Autoscale", "Proportinal to video height",
                                                "Proportinal to video width",
                                                "Proportinal to video diagonal"};

// Filters window.
inline const QStringList DeinterlaceMethods = {
    "Yadif=0",         "Yadif=1:1",          "Yadif=3:1",
    "Linear Blend",    "Linear Interpole",   "Median Interlacer",
    "Cubic Interpole", "Kernel Deinterlace", "Lavcdeint"};

// MPlayer/MEncoder filter text of each deinterlace method; the trailing comma
// lets a caller put another filter right behind it.
inline const QStringList DeinterlaceFilters = {"yadif=0,", "yadif=1:1,", "yadif=3:1,",
                                               "pp=lb,",   "pp=li,",     "pp=md,",
                                               "pp=ci,",   "kerndeint,", "lavcdeint,"};

// The number written after "transpose=" / "rotate=" is the index minus 1.
inline const QStringList Rotations = {"Do not rotate",
                                      "Rotate by 90 degrees clockwise and flip (default).",
                                      "Rotate by 90 degrees clockwise.",
                                      "Rotate by 90 degrees counterclockwise.",
                                      "Rotate by 90 degrees counterclockwise and flip.",
                                      "Rotate by 180 degrees clockwise and flip (default).",
                                      "Rotate by 180 degrees clockwise.",
                                      "Rotate by 180 degrees counterclockwise.",
                                      "Rotate by 180 degrees counterclockwise and flip."};

// Text of item Index of List, or an empty text when Index is outside it.
inline QString ItemText(const QStringList &List, int Index) {
    return Index >= 0 && Index < List.size() ? List.at(Index) : QString();
}

} // namespace OptionLists
