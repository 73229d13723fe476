#pragma once

#include "probeparse.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>

class TMediaList;
class TBatchProbe;
class TFileInfoExtractor;

// Adds files to the media list. Files are probed in groups, one FFmpeg and one
// MPlayer run per group (TBatchProbe), with several groups at once (as many as
// there are processors); a file a group run cannot settle gets a probe of its own.
// Items are appended strictly in the order the files were given, each exactly as
// adding them one at a time would make it.
//
// Adding is asynchronous: the adding calls return at once and the work goes on as
// the probes report their ends; finished() tells how many items were added. abort()
// kills the running probes at once and ends the adding; nothing of an unfinished
// file is added.
class TMediaAdder : public QObject {
    Q_OBJECT
public:
    // Hands out the next path to add; returns false when there are no more.
    using Source = std::function<bool(QString *path)>;

    TMediaAdder(TMediaList &list, const QString &ffmpegPath, const QString &mplayerPath,
                QObject *parent = nullptr);
    ~TMediaAdder() override;

    void SetLanguages(const QString &audioLanguages, const QString &subtitleLanguages);
    // How many probe runs go at once, and how many files one run probes. Both 1 is
    // the plain way: one file at a time, each with its own probe.
    void SetParallelProbes(int count);
    int ParallelProbes() const { return FParallel; }
    void SetFilesPerProbe(int count);
    int FilesPerProbe() const { return FBatch; }
    void SetProbeTimeoutMs(int ms) { FTimeoutMs = ms; }

    // Each adding call returns false (and starts nothing) while another adding is in
    // progress; otherwise the adding starts and finished() comes when it ends.
    //
    // Probes and appends one file; a missing file is ignored.
    bool AddMediaFile(const QString &path);
    // Appends every file named in a text file, one path per line, in order. A list
    // that cannot be read is shown as an error and adds nothing.
    bool AddFileListFile(const QString &listFile);
    // Adds the files in order.
    bool AddFiles(const QStringList &paths);
    // Adds the media files directly in a folder (FolderFiles). A media file whose name
    // is not valid UTF-8 text is reported up front (main log, fileRejected, one
    // message for the folder) and not added.
    bool AddFolder(const QString &folder);
    // remaining, when given, tells how many paths the source still holds.
    bool AddFromSource(const Source &source, const std::function<qsizetype()> &remaining = {});

    // Starts the first probes of the adding in progress at once rather than from the
    // event loop: for an adding begun before the event loop runs, so that the files
    // are probed while the program builds its windows.
    void StartProbesNow();

    // Stops the adding in progress (and a running folder search): the running probes
    // are killed and finished() comes at once.
    void Abort();
    bool Aborted() const { return FAbort; }
    bool IsAdding() const { return FAdding; }
    // How many items the media list will hold once the adding in progress has ended,
    // when that is known (a list of paths): the items already listed, the files being
    // probed and those still to come. A file that is not added after all makes it
    // one less. -1 when unknown (a folder tree is still being walked).
    int ExpectedCount() const;

    // The media extensions the adding commands accept, with their dot, lower case.
    static const QStringList &MediaExtensions();
    static bool HasMediaExtension(const QString &path);
    // The dropped paths that are files with a media extension, in order; folders and
    // other files are skipped.
    static QStringList DroppedMediaFiles(const QStringList &paths);
    // The files directly in a folder with a media extension, by name. Media files
    // whose names are not valid UTF-8 text (no path can reach them) go to
    // undecodable, as names for display.
    static QStringList FolderFiles(const QString &folder, QStringList *undecodable = nullptr);
    // Walks a folder and all its sub-folders lazily; stops when the adder is aborted.
    // Media files and sub-folders whose names are not valid UTF-8 text are reported
    // as the walk meets them (as AddFolder does).
    Source FolderTreeSource(const QString &folder);

    // The message that names the files an adding could not take, one line each
    // (the first 20, then how many more); empty for none.
    static QString RejectionSummary(const QStringList &reasons);

signals:
    // A file is being added (its probe started): for the adding window.
    void fileStarted(const QString &path);
    void itemAdded(int row);
    // A file was not added; the reason is also in the main log, and the end of the
    // adding shows one message naming every such file.
    void fileRejected(const QString &path, const QString &reason);
    // The adding has ended (all files done, or aborted) with this many items added.
    void finished(int added);

private:
    struct Job {
        QString path;
        QString error;                // rejected before probing
        TBatchProbe *batch = nullptr; // probed in this group run, at batchIndex
        int batchIndex = -1;
        TFileInfoExtractor *probe = nullptr; // probed on its own
        bool ready = false;
        TProbeResult result;
    };
    TFileInfoExtractor *freeProbe();
    TBatchProbe *freeBatch();
    int runsInFlight() const { return int(FBusy.size() + FBusyBatches.size()); }
    void collect(std::deque<Job> &jobs);
    void startGroup(const QList<Job *> &group);
    static qsizetype position(const std::deque<Job> &jobs, const Job *job);
    bool commit(Job &job);
    // Logs and signals each name as not added (the end of the adding shows them).
    void reportUndecodable(const QStringList &paths, bool folders);
    // A file not added: signalled now, named in the message at the end of the adding.
    void Rejected(const QString &path, const QString &reason);
    QStringList FRejected;
    void schedulePump();
    void pump();
    void finish();

    TMediaList &FList;
    QString FFfmpeg;
    QString FMplayer;
    QString FAudioLanguages = QStringLiteral("english;eng;en");
    QString FSubtitleLanguages = QStringLiteral("english;eng;en");
    int FParallel = 1;
    int FBatch = 1;
    int FTimeoutMs = 60000;
    bool FAbort = false;
    bool FAdding = false;
    QList<TFileInfoExtractor *> FProbes;
    QList<TFileInfoExtractor *> FBusy;
    QList<TBatchProbe *> FBatches;
    QList<TBatchProbe *> FBusyBatches;
    QList<QList<Job *>> FWaiting; // files to probe again, in groups
    // The adding in progress.
    Source FSource;
    std::function<qsizetype()> FRemaining;
    bool FSourceDone = false;
    bool FPumpQueued = false;
    int FAdded = 0;
    std::deque<Job> FJobs; // in the order the files were given
};
