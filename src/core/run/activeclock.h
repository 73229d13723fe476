#pragma once

#include <QElapsedTimer>

// Time that runs only while something is active: paused time is left out. Used for
// a run's elapsed time and for each job's own time, so estimates skip pauses.
class TActiveClock {
public:
    void Start();
    void Pause();
    void Resume();
    void Reset();
    bool IsPaused() const { return FPaused; }
    bool IsStarted() const { return FStarted; }
    qint64 ElapsedMs() const;
    double Seconds() const { return ElapsedMs() / 1000.0; }

private:
    QElapsedTimer FTimer;
    qint64 FBanked = 0; // time of the active stretches before the current one
    bool FStarted = false;
    bool FPaused = false;
};
