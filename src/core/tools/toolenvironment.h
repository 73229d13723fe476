#pragma once

#include "encode/conversionoptions.h"

#include <QString>

#include <functional>

// What the three tools need from the rest of the program, filled by the window
// wiring: the tool programs, the program's temporary folder and the main window's
// conversion choices at the moment a tool starts.
struct TToolEnvironment {
    QString FFmpegPath;
    QString ConvertPath; // the installation's link to ImageMagick's convert
    QString TempFolder;  // <system temp>/<title>/, ends with "/"
    QString InfoDatPath; // settings file holding the tools' remembered values
    // The main window's choices (codecs, container, size, output folder, extra
    // FFmpeg arguments); read once per start.
    std::function<ConversionOptions()> MainOptions;
};
