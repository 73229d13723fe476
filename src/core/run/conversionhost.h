#pragma once

#include "encode/summary.h"
#include "external/toolstep.h"
#include "stallwatchdog.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

class QObject;
class TOutputReservation;

// What the conversion run needs from the rest of the application: the media list,
// the conversion choices and their start-of-run rules, the job assembly, settings
// and folders. The application provides one over its core; tests provide their own.
class TConversionHost {
public:
    virtual ~TConversionHost() = default;

    virtual QString Title() const = 0;
    virtual QString ScriptFolder() const = 0; // ends with "/"
    virtual QString LogFolder() const = 0;
    virtual QString InstallDir() const = 0;

    // Start-of-run rules 1 to 11; false refuses the run.
    virtual bool ApplyRulesBeforeSourceCheck() { return true; }
    // Rules 12 and 13, after missing sources were dropped: done(false) refuses the run.
    // A question may come first; done is then called once the user has answered,
    // unless context is gone by then.
    virtual void ApplyRulesAfterSourceCheck(QObject *context, std::function<void(bool)> done) {
        (void)context;
        done(true);
    }
    // Rule 14.
    virtual void ApplyEncoderRule() {}
    // Freezes the encoder and two-pass choices for the run, with the media list's
    // items as they are now.
    virtual void FreezeChoices() {}
    // A run that starts while files are still being added: the items appended to the
    // media list since FreezeChoices join the run's frozen list, and the command
    // lines are made for the list's final length (its thread options depend on it).
    virtual void FreezeNewItems() {}
    virtual void SetPlannedItemCount(int count) { (void)count; }

    // The media list.
    virtual int ItemCount() const = 0;
    virtual QString ItemPath(int index) const = 0;
    virtual void RemoveItem(int index) = 0;
    // The item's source dates (creation, modification); invalid when unknown.
    virtual QPair<QDateTime, QDateTime> ItemDates(int index) const = 0;

    // The output folder text; "same as source" is ticked.
    virtual QString OutputFolder() const = 0;
    virtual bool UseSourceFolder() const { return false; }
    // The run's encoder is MEncoder (else FFmpeg); the video codec is H264.
    virtual bool EncoderIsMencoder() const { return false; }
    virtual bool VideoCodecIsH264() const { return false; }

    // Settings.
    virtual int ProcessCount() const = 0;
    virtual bool SingleProcessForX264() const { return true; }
    virtual bool CopyDate() const { return false; }
    virtual bool PlaySound() const { return false; }
    virtual bool DeleteUnfinished() const { return false; }
    virtual bool ExportScript() const { return false; }
    // The remote hosts list (empty: this computer only).
    virtual QString RemoteHosts() const { return {}; }
    // Runs left alone: sleep held off, a pause while the output folder lacks space,
    // the command run at the end, and the bitrate (kbit/s, all streams) that
    // estimates an output's size (0: unknown).
    virtual bool HoldOffSleep() const { return false; }
    // Seconds without progress after which a tool is ended (0: never).
    virtual int StallSeconds() const { return TStallWatchdog::DefaultLimitSeconds; }
    virtual bool CheckDiskSpace() const { return false; }
    virtual QString FinishCommand() const { return {}; }
    virtual double ExpectedKbps() const { return 0; }
    // The Settings window's post-encode choice (0 "Nothing" ... 5).
    virtual int PostEncodeChoice() const { return 0; }
    virtual void SetPostEncodeChoice(int) {}

    // The run's name reservation, handed over before the jobs are built: every output
    // and intermediate name of the run's jobs is reserved there.
    virtual void SetOutputReservation(TOutputReservation *) {}
    // The job of item `index` (none when it cannot be converted), its files to write
    // already written; the expected output goes to FilesToCheck and intermediates to
    // TempFilesToDelete.
    virtual QList<TToolJob> CreateEncodeJobs(int index) = 0;
    // Why items of this run could not be given jobs (one text per item), since the
    // last FreezeChoices.
    virtual QStringList AssemblyErrors() const { return {}; }
    virtual QStringList &FilesToCheck() = 0;
    virtual QStringList &TempFilesToDelete() = 0;
    virtual void DeleteTempFiles() = 0;

    // The run's option summary: top nodes with their lines.
    virtual TSummaryTree RunSummary() const { return {}; }

    // Saves the main window's choices; ends the application at once.
    virtual void SaveChoices() {}
    virtual void CloseApplication() {}
    // The adding-progress window with "Creating command lines..." during assembly.
    virtual void ShowAssemblyProgress(bool) {}
};
