#pragma once

#include "credentials.h"
#include "downloadjobs.h"
#include "downloadorigins.h"
#include "videoinfoextractor.h"

#include "app/outputreservation.h"
#include "encode/conversionoptions.h"
#include "encode/encodeenvironment.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <array>
#include <functional>

class TDownloadList;
class TDownloadProcess;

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
};

// The download run: turns the rows of the download list into jobs, spreads them
// over up to 8 slots (row i on slot i mod count), follows them, and at the end
// checks the expected files, reports and performs the post-run action. Everything
// is asynchronous on the caller's thread.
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
    int TotalCommandCount() const;
    int FinishedCount() const;
    int SkippedCount() const { return FSkippedVideoCount; }
    QStringList FilesToCheck() const { return FFilesToCheck; }
    QStringList FailedFiles() const { return FFailed; }
    QList<int> FailedRows() const;
    TDownloadProcess *Slot(int i) const { return FSlots.at(i); }
    // The slots' console lines, for the log files and the log window.
    QList<QStringList> SlotLines() const;
    // The command lines of the last start as shown (log window, cmd.txt).
    QStringList CommandLinesText() const { return FCommandLines; }
    QString ProgressText() const;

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

private:
    bool CreateFolders();
    bool ExpandConversion(const TDownloadJob &probe, const QStringList &lines,
                          QList<TDownloadJob> *jobs, QString *error);
    void Complete();
    void OutputReport();
    void DeleteTempFiles();

    TDownloadList &FList;
    std::array<TDownloadProcess *, SlotCount> FSlots{};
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
};
