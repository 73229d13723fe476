#pragma once

#include "runoutcome.h"

#include <QString>
#include <QStringList>

// The command the user sets to run once at the end of a run (copy the results away,
// send a message, suspend the machine). It is a program and its arguments, split the
// way command texts are (double quotes group, nothing else is interpreted, no shell);
// the run's outcome reaches it through its environment, never through its arguments:
//   VANTRI_RUN            conversion, dvd or download
//   VANTRI_DONE           jobs or files that succeeded
//   VANTRI_FAILED         jobs or files that failed
//   VANTRI_TOTAL          all of the run's jobs or files
//   VANTRI_OUTPUT_FOLDER  the output folder
//   VANTRI_EXIT_STATUS    0 all done, 1 some failed, 3 stopped
class TFinishCommand {
public:
    // Splits the command text; false (and *error) for an empty or unsplittable text.
    static bool Parse(const QString &text, QString *program, QStringList *args,
                      QString *error = nullptr);
    // The outcome as "NAME=value" entries.
    static QStringList Environment(const TRunOutcome &outcome);
    // Starts the command without waiting for it (it may outlive the program, e.g.
    // after "Close"). An empty text does nothing and returns true.
    static bool Run(const QString &text, const TRunOutcome &outcome, QString *error = nullptr);
};
