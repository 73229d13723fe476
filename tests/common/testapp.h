#pragma once

#include "app/appframe.h"
#include "run/apprunhost.h"
#include "run/converter.h"

#include <QString>

// The application frame and the converter wired to each other the way the program
// wires them (the closing sequence stops the encoders, a run's end saves the main
// window's choices).
struct TTestApp {
    explicit TTestApp(const QString &title)
        : frame(title),
          converter(frame.Title(), frame.Folders(), frame.Tools(), frame.TempFiles()) {
        QObject::connect(&frame, &TAppFrame::stopEncodersRequested, &converter,
                         &TConverter::StopAll);
        QObject::connect(&converter.RunHost(), &TAppRunHost::saveChoicesRequested, &frame,
                         &TAppFrame::saveMainChoicesRequested);
    }

    TAppFrame frame;
    TConverter converter;
};
