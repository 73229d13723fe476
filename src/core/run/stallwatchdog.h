#pragma once

#include "activeclock.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>

// Notices a tool that has stopped working: no output line and no growth of its
// output file for a set time. Paused time does not count. Limits are set per step
// kind (a probe, an encode and a mux hang differently); a kind without its own limit
// gets the default, and a limit of 0 switches the watch off.
class TStallWatchdog : public QObject {
    Q_OBJECT
public:
    static constexpr int DefaultLimitSeconds = 120;
    static constexpr int CheckIntervalMs = 1000;

    explicit TStallWatchdog(QObject *parent = nullptr);

    void SetDefaultLimit(int seconds) { FDefaultLimit = seconds; }
    void SetLimit(int kind, int seconds) { FLimits.insert(kind, seconds); }
    int Limit(int kind) const { return FLimits.value(kind, FDefaultLimit); }

    // Starts watching a step of the given kind writing outputFile (may be empty).
    void Watch(int kind, const QString &outputFile);
    // A line came from the tool.
    void Feed();
    void Pause();
    void Resume();
    void Stop();
    bool IsWatching() const { return FTimer.isActive(); }
    // Seconds since the last sign of work, paused time left out.
    double QuietSeconds() const { return FQuiet.Seconds(); }

signals:
    // The step has shown no sign of work for `seconds`; the watch has stopped.
    void stalled(int seconds);

private:
    void Check();
    qint64 OutputSize() const;

    QHash<int, int> FLimits;
    int FDefaultLimit = DefaultLimitSeconds;
    int FLimit = 0;
    QString FOutput;
    qint64 FLastSize = -1;
    TActiveClock FQuiet;
    QTimer FTimer;
};
