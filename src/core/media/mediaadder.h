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
class QEventLoop;

// Adds files to the media list. Files are probed in groups, one FFmpeg and one
// MPlayer run per group (TBatchProbe), with several groups at once (as many as
// there are processors); a file a group run cannot settle gets a probe of its own.
// Items are appended strictly in the order the files were given, each exactly as
// adding them one at a time would make it. The caller's thread keeps processing
// events while it waits, so windows stay responsive and abort() is seen at once:
// running probes are stopped and nothing of an unfinished file is added.
class TMediaAdder : public QObject {
    Q_OBJECT
public:
    // Hands out the next path to add; returns false when there are no more.
    using Source = std::function<bool(QString *path)>;

    TMediaAdder(TMediaList &list, const QString &ffmpegPath, const QString &mplayerPath,
                QObject *parent = nullptr);
    ~TMediaAdder() override;

    void setLanguages(const QString &audioLanguages, const QString &subtitleLanguages);
    // How many probe runs go at once, and how many files one run probes. Both 1 is
    // the plain way: one file at a time, each with its own probe.
    void setParallelProbes(int count);
    int parallelProbes() const { return m_parallel; }
    void setFilesPerProbe(int count);
    int filesPerProbe() const { return m_batch; }
    void setProbeTimeoutMs(int ms) { m_timeoutMs = ms; }

    // Probes and appends one file; a missing file is ignored. Returns true when an
    // item was added.
    bool AddMediaFile(const QString &path);
    // Appends every file named in a text file, one path per line, in order.
    int AddFileListFile(const QString &listFile);
    // Adds the files in order. Returns the number of items added.
    int addFiles(const QStringList &paths);
    // remaining, when given, tells how many paths the source still holds.
    int addFromSource(const Source &source, const std::function<qsizetype()> &remaining = {});

    // Stops the adding in progress (and a running folder search).
    void abort();
    bool aborted() const { return m_abort; }
    bool isAdding() const { return m_adding; }

    // The media extensions the adding commands accept, with their dot, lower case.
    static const QStringList &MediaExtensions();
    static bool HasMediaExtension(const QString &path);
    // The dropped paths that are files with a media extension, in order; folders and
    // other files are skipped.
    static QStringList DroppedMediaFiles(const QStringList &paths);
    // The entries directly in a folder with a media extension, in listing order.
    static QStringList FolderFiles(const QString &folder);
    // Walks a folder and all its sub-folders lazily; stops when the adder is aborted.
    Source folderTreeSource(const QString &folder);

signals:
    // A file is being added (its probe started): for the adding window.
    void fileStarted(const QString &path);
    void itemAdded(int row);
    // A file was not added; the reason is also in the main log.
    void fileRejected(const QString &path, const QString &reason);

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
    int runsInFlight() const { return int(m_busy.size() + m_busyBatches.size()); }
    void collect(std::deque<Job> &jobs);
    void startGroup(const QList<Job *> &group);
    static qsizetype position(const std::deque<Job> &jobs, const Job *job);
    bool commit(Job &job);
    void wake();

    TMediaList &m_list;
    QString m_ffmpeg;
    QString m_mplayer;
    QString m_audioLanguages = QStringLiteral("english;eng;en");
    QString m_subtitleLanguages = QStringLiteral("english;eng;en");
    int m_parallel = 1;
    int m_batch = 1;
    int m_timeoutMs = 60000;
    bool m_abort = false;
    bool m_adding = false;
    QList<TFileInfoExtractor *> m_probes;
    QList<TFileInfoExtractor *> m_busy;
    QList<TBatchProbe *> m_batches;
    QList<TBatchProbe *> m_busyBatches;
    QList<QList<Job *>> m_waiting; // files to probe again, in groups
    QEventLoop *m_loop = nullptr;
};
