#pragma once

#include "activeclock.h"
#include "queueestimate.h"
#include "runoutcome.h"
#include "sleepinhibitor.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

// What a run needs to be left alone, whichever subsystem runs it: the whole queue's
// time left, pause and resume (by the user, and by itself while the output folder
// lacks space), sleep held off while it runs, and at its end one notice and the
// finishing command. The run tells it how to pause its slots, samples its slots
// twice a second, and says when it begins and ends.
class TRunGuard : public QObject {
    Q_OBJECT
public:
    static constexpr int DiskCheckIntervalMs = 2000;

    struct TOptions {
        bool HoldOffSleep = true;
        bool CheckDiskSpace = true;
        QString FinishCommand; // program and arguments; empty for none
    };
    // The output folder and what the run's running jobs will still write there.
    struct TDiskNeed {
        QString Folder;
        qint64 ExpectedBytes = 0;
        qint64 WrittenBytes = 0;
    };

    explicit TRunGuard(QObject *parent = nullptr);

    void SetOptions(const TOptions &options) { FOptions = options; }
    const TOptions &Options() const { return FOptions; }
    TSleepInhibitor &Inhibitor() { return FInhibitor; }
    // Pauses (true) or continues (false) every slot of the run.
    void SetPauser(std::function<void(bool)> pauser) { FPauser = std::move(pauser); }
    void SetDiskNeed(std::function<TDiskNeed()> need) { FDiskNeed = std::move(need); }

    // The run starts: clocks, sleep lock, disk checks. why says what holds sleep off.
    void Begin(const QString &why);
    // The run has ended (completed or stopped): the lock goes, the notice is sent
    // (noticeText empty for none) and the finishing command runs.
    void End(const TRunOutcome &outcome, const QString &appTitle, const QString &noticeText);
    bool IsActive() const { return FActive; }

    // Pause by the user; a pause for space comes and goes by itself.
    void Pause();
    void Resume();
    bool IsPaused() const { return FUserPaused || FSpacePaused; }
    bool IsPausedByUser() const { return FUserPaused; }
    bool IsPausedForSpace() const { return FSpacePaused; }
    // The run's time, paused time left out.
    qint64 ElapsedMs() const { return FClock.ElapsedMs(); }

    // One slot's state at a sample: the index of its running job (-1: none runs) and
    // that job's percentage. A job index that changes ends the earlier job.
    void SampleSlot(int slot, int job, int percent, double weight = 0);
    // Seconds left for total jobs of which finished have ended; -1 while unknown.
    double SecondsLeft(int finished, int total) const;
    // "12/40 jobs, 0:14:30 left".
    QString EstimateText(int finished, int total) const;
    // The time left alone, "0:14:30 left"; empty while unknown or when all is done.
    QString TimeLeftText(int finished, int total) const;

    // Checks the output folder's space now (also done every DiskCheckIntervalMs).
    void CheckDiskSpace();

signals:
    // The run was paused or continued; why says why (the space message, or empty).
    void pausedChanged(bool paused, const QString &why);

private:
    struct TSlotJob {
        int Job = -1;
        int Percent = 0;
        double Weight = 0;
        TActiveClock Clock;
    };
    void ApplyPause(bool wasPaused);

    TOptions FOptions;
    TSleepInhibitor FInhibitor;
    std::function<void(bool)> FPauser;
    std::function<TDiskNeed()> FDiskNeed;
    TActiveClock FClock;
    QTimer FDiskTimer;
    bool FActive = false;
    bool FUserPaused = false;
    bool FSpacePaused = false;
    QHash<int, TSlotJob> FSlots;
    QList<TEstimateJob> FEnded;
};
