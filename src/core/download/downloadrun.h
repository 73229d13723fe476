#pragma once

#include "credentials.h"
#include "downloadjobs.h"
#include "downloadorigins.h"
#include "videoinfoextractor.h"

#include "app/outputreservation.h"
#include "encode/conversionoptions.h"
#include "encode/encodeenvironment.h"
#include "external/toolstep.h"
#include "run/runguard.h"
#include "run/stallwatchdog.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <array>
#include <functional>

class TDownloadList;
class TJobSlot;

// Everything a download run reads, taken when it starts.
struct TDownloadRunSettings {
    QString Title;
    QString OutputFolder; // "out"
    bool UseSourceFolder = false;
    QString LogFolder;  // cmd.txt and the slot logs
    QString InstallDir; // done.wav
    TDownloadTools Tools;
    TUserPass Pass;
    int DownloadCount = 1; // parallel slots, 1..8
    bool DashVideo = true;
    bool DoubleDownload = true;
    bool PlaySound = true;
    bool Convert = false; // "Convert downloaded videos"
    int PostEncode = 0;   // a TAfterRunAction index
    // The conversion of downloaded files: the converter's options and environment.
    ConversionOptions Options;
    TEncodeEnvironment Environment;
    QString AudioLanguages;
    QString SubtitleLanguages;
    // Number of audio streams of a file; MediaInfo when not given.
    std::function<int(const QString &)> AudioStreamCount;
    // Sleep held off, the pause for space and the finishing command (all off unless
    // the settings say so), and the stall limit of the slots' tools.
    TRunGuard::TOptions Guard{false, false, {}};
    int StallSeconds = TStallWatchdog::DefaultLimitSeconds;
};

// The download run: turns the rows of the download list into jobs (one per row),
// spreads them over up to 8 job slots (row i on slot i mod count), shows each row's
// stage from its tools' lines, and at the end checks the expected files, reports and
// performs the post-run action. A row whose step fails says why and the slot goes on
// with its next row. The probe step of a row that is to be converted is followed by
// the converter's steps for the downloaded file. Everything is asynchronous on the
// caller's thread. The run guard gives it the queue's time left, pause and resume (by
// the user, and while the output folder lacks the space the downloads announce),
// sleep held off, one notice and the finishing command.
class TDownloadRun : public QObject {
    Q_OBJECT
public:
    static constexpr int SlotCount = 8;

    explicit TDownloadRun(TDownloadList &list, QObject *parent = nullptr);
    ~TDownloadRun() override;

    // "Download". True when a run started.
    bool Start(const TDownloadRunSettings &settings);
    // "Stop": asks first; the run stops when the user answers Yes.
    void StopBtnClick();
    // Stops at once without asking.
    void StopRun();

    bool IsRunning() const { return FRunning; }
    bool AnyProcessRunning() const;
    // Steps of every row's job, and those that have ended (done, failed or skipped).
    int TotalCommandCount() const;
    int FinishedCount() const;
    int SkippedCount() const { return FSkippedVideoCount; }
    QStringList FilesToCheck() const { return FFilesToCheck; }
    QStringList FailedFiles() const { return FFailed; }
    QList<int> FailedRows() const;
    const TJobSlot *Slot(int i) const { return FSlots.at(i); }
    // The slots' logs: each step's shown command after ">", then its tool's lines.
    QList<QStringList> SlotLines() const { return {FSlotLines.begin(), FSlotLines.end()}; }
    // The command lines of the last start as shown (log window, cmd.txt).
    QStringList CommandLinesText() const { return FCommandLines; }
    QString ProgressText() const;

    // Pause and resume of the whole run (button, SIGTSTP/SIGCONT headless).
    void Pause();
    void Resume();
    bool IsPaused() const { return FGuard.IsPaused(); }
    // "3/10 jobs, 0:14:30 left"; skipped rows count as finished jobs.
    QString EstimateText() const;
    // "0:14:30 left"; empty while unknown.
    QString TimeLeftText() const;
    TRunGuard &Guard() { return FGuard; }

    // The timer's step (public for tests).
    void PosTimerTimer();

signals:
    void runStarted();
    void runEnded();
    void rowReport(int row, const QString &text, int percent);
    void progressChanged(int position, int maximum);
    void commandLinesChanged(const QStringList &lines);
    void trayIconVisibleChanged(bool visible);
    void restoreFromTrayRequested();
    void saveStateRequested();
    void closeApplicationRequested();
    // The run completed; allFound is false when an expected file is missing or empty.
    void completed(bool allFound);
    void stopped();
    // Paused or continued (by the user, or for space: why is then the message).
    void pausedChanged(bool paused, const QString &why);
    // The whole queue's estimate, twice a second while the run goes on.
    void estimateChanged(const QString &text);

private:
    bool CreateFolders();
    void ConnectSlot(int k);
    void StepStarted(int k, int job, int step);
    void LineRead(int k, const QString &line);
    void StepEnded(int k, int job, int step);
    bool AddConversion(TToolJob &job, int step, const QStringList &lines, QString *error);
    void Report(int row, const QString &text, int percent);
    void Complete();
    void OutputReport();
    void DeleteTempFiles();
    void SampleSlots();
    void EndGuard(TRunOutcome::TStatus status);
    TRunGuard::TDiskNeed DiskNeed() const;

    TDownloadList &FList;
    std::array<TJobSlot *, SlotCount> FSlots{};
    std::array<QStringList, SlotCount> FSlotLines;
    std::array<int, SlotCount> FLastPercent{}; // the running download's latest percentage
    std::array<bool, SlotCount> FStartFailureLogged{};
    // The running download's announced size in bytes; 0 while unknown.
    std::array<qint64, SlotCount> FAnnounced{};
    TDownloadRunSettings FSettings;
    TOutputReservation FNames;
    TDownloadOrigins FOrigins;
    QTimer FPosTimer;
    QElapsedTimer FElapsed;
    bool FRunning = false;
    bool FCompleting = false;
    int FSkippedVideoCount = 0;
    QStringList FFilesToCheck;
    QStringList FTempFiles;
    QStringList FFailed;
    QStringList FCommandLines;
    TRunGuard FGuard;
    QString FNoticeText; // the end notice's text; empty for none
};
