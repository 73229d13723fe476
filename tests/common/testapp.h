#pragma once

#include "app/appframe.h"
#include "run/apprunhost.h"
#include "run/conversionrun.h"
#include "run/converter.h"
#include "run/jobslot.h"
#include "settings/settings.h"
#include "testutil.h"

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

    // The settings of a test run: the given process number, no sound, no date
    // copying, unfinished files deleted, nothing after the run.
    static void SetTestRunSettings(int processNumber) {
        TSettings &s = TSettings::Instance();
        s.ProcessNumber = processNumber;
        s.x264 = true;
        s.Unfinished = true;
        s.playsound = false;
        s.copydate = false;
        s.SetPostEncodeAction(0);
    }

    // Stops the run and waits until every encoder has ended.
    void StopRunAndWait() {
        converter.Run().StopRun();
        for (TJobSlot *slot : converter.Encoders())
            testutil::waitFor([slot] { return !slot->IsRunning(); });
    }

    TAppFrame frame;
    TConverter converter;
};
