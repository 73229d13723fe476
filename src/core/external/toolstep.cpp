/*
 * Judges a job from the results recorded in its steps and words those results for messages;
 * nothing here runs a tool or changes a step.
 */
#include "toolstep.h"

#include <QFileInfo>

bool TToolJob::Done() const {
    // An empty job is not done, although FailedStep finds no failure in it.
    if (Steps.isEmpty())
        return false;
    for (const TToolStep &step : Steps)
        if (!step.Done)
            return false;
    return true;
}

int TToolJob::FailedStep() const {
    for (int i = 0; i < Steps.size(); ++i) {
        const TToolStep &step = Steps.at(i);
        // Tests Done rather than the exit code, so a tool that exited with 0 but missed its output
        // check counts as failed: steps ending done, Exited but not done, Skipped give 1.
        if (step.End != TJobEnd::NotRun && step.End != TJobEnd::Skipped && !step.Done)
            return i;
    }
    return -1;
}

QString StepEndText(const TToolStep &step) {
    switch (step.End) {
    case TJobEnd::NotRun:
        return QStringLiteral("did not run");
    case TJobEnd::Exited:
        return QStringLiteral("exit code ") + QString::number(step.ExitStatus);
    case TJobEnd::Killed:
        return step.ExitStatus > 0
                   ? QStringLiteral("killed by signal ") + QString::number(step.ExitStatus)
                   : QStringLiteral("killed");
    case TJobEnd::NotStarted:
        return QStringLiteral("could not be started");
    case TJobEnd::Stopped:
        return QStringLiteral("stopped");
    case TJobEnd::Skipped:
        return QStringLiteral("skipped");
    }
    // Reached only by a value outside the enum, since each enumerator returns above.
    return QString();
}

QString StepToolName(const TToolStep &step) {
    return QFileInfo(step.Program).fileName();
}
