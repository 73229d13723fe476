#pragma once

#include "videoinfoextractor.h"

#include <QString>
#include <QStringList>

// One entry of the download list: what the inspection of its link found and the
// user's choices of format and subtitles.
struct TDownloadItem {
    QString Link;
    QStringList Formats;        // descriptions, upper case
    int FormatIndex = -1;       // chosen format
    QStringList FormatIntegers; // youtube-dl format codes, parallel to Formats
    QStringList OutputExtensions;
    int OutputExtensionIndex = 0;
    QStringList Subtitles; // entry 0: no subtitles
    int SubIndex = -1;
    QString ImagePath;      // thumbnail, empty when none
    QString OutputFileName; // file name without extension
    TLinkType LinkType = TLinkType::general;

    QString FormatText() const {
        return FormatIndex >= 0 && FormatIndex < Formats.size() ? Formats.at(FormatIndex)
                                                                : QString();
    }
    QString FormatCode() const {
        return FormatIndex >= 0 && FormatIndex < FormatIntegers.size()
                   ? FormatIntegers.at(FormatIndex)
                   : QString();
    }
    QString SubtitleText() const {
        return SubIndex >= 0 && SubIndex < Subtitles.size() ? Subtitles.at(SubIndex) : QString();
    }
};
