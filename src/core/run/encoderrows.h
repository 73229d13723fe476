#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class TJobSlot;
class TProgressList;

// What a conversion slot shows and says: one row per started step in the progress
// list (source file name, the step's caption, its percentage, which never goes
// down), "Done", "Failed" or "Stopped" when it ends, and in the main log a failed
// step's source, tool, caption, how it ended and its tool's last lines, and the
// unfinished files removed.
class TEncoderRows : public QObject {
    Q_OBJECT
public:
    TEncoderRows(TJobSlot &slot, TProgressList &list, QObject *parent = nullptr);

    // How many of a failed tool's last console lines go into the main log.
    static constexpr int FailureTailLines = 5;

private:
    void StepStarted(int job, int step);
    void Progress(int job, int percent);
    void StepEnded(int job, int step);
    void OutputRemoved(const QString &path, const QString &error);
    void LogFailure(int job, int step);
    void SetRowText(const QString &state, const QString &percent, int image);

    TJobSlot &FSlot;
    QPointer<TProgressList> FList;
    int FRow = 0;       // row id of the running step, 0 when none
    int FLineStart = 0; // the slot's console lines before the running step began
};
