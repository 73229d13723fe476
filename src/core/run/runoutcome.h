#pragma once

#include <QString>

// How a run of jobs ended, for the one notice of the run and the finishing command.
struct TRunOutcome {
    enum TStatus { AllDone = 0, SomeFailed = 1, Stopped = 3 };
    QString Kind; // "conversion", "dvd", "download"
    int Done = 0;
    int Failed = 0;
    int Total = 0;
    QString OutputFolder;
    TStatus Status = AllDone;
};
