#pragma once

#include "runoutcome.h"

#include <QString>

// The one notice at the end of a run: the run's own text (which says what failed)
// under a title that carries the counts of the whole queue, so a user coming back
// sees at a glance what happened: "Vantri: 38 done, 2 failed".
class TRunNotice {
public:
    static QString Title(const QString &appTitle, const TRunOutcome &outcome);
    // Sends the notice through the user interface: a tray message in the window
    // (a desktop notification without a tray), a console line without windows.
    static void Send(const QString &appTitle, const TRunOutcome &outcome, const QString &text);
};
