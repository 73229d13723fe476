/*
 * Measures active time by banking each finished stretch at a pause and adding the running one on
 * demand.
 */
#include "activeclock.h"

void TActiveClock::Start() {
    FBanked = 0;
    FStarted = true;
    FPaused = false;
    FTimer.start();
}

void TActiveClock::Pause() {
    if (!FStarted || FPaused)
        return;
    // Banked before the flag changes; Resume restarts the timer, so the stretch would otherwise be
    // lost.
    FBanked += FTimer.elapsed();
    FPaused = true;
}

void TActiveClock::Resume() {
    if (!FStarted || !FPaused)
        return;
    FPaused = false;
    FTimer.start();
}

void TActiveClock::Reset() {
    FBanked = 0;
    FStarted = false;
    FPaused = false;
}

qint64 TActiveClock::ElapsedMs() const {
    if (!FStarted)
        return 0;
    return FPaused ? FBanked : FBanked + FTimer.elapsed();
}
