#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class TMediaList;
class TFileInfoExtractor;
class QEventLoop;

// Adds files to the media list. Several files are probed at once (up to the number
// of processors), but items are appended strictly in the order the files were
// given, each exactly as adding them one at a time would make it. The caller's
// thread keeps processing events while it waits, so windows stay responsive and
// abort() is seen at once: running probes are stopped and nothing of an unfinished
// file is added.
class TMediaAdder : public QObject {
    Q_OBJECT
public:
    // Hands out the next path to add; returns false when there are no more.
    using Source = std::function<bool(QString *path)>;

    TMediaAdder(TMediaList &list, const QString &ffmpegPath, const QString &mplayerPath,
                QObject *parent = nullptr);
    ~TMediaAdder() override;

    void setLanguages(const QString &audioLanguages, const QString &subtitleLanguages);
    // How many files are probed at once (1 = the plain one-at-a-time way).
    void setParallelProbes(int count);
    int parallelProbes() const { return m_parallel; }
    void setProbeTimeoutMs(int ms) { m_timeoutMs = ms; }

    // Probes and appends one file; a missing file is ignored. Returns true when an
    // item was added.
    bool AddMediaFile(const QString &path);
    // Appends every file named in a text file, one path per line, in order.
    int AddFileListFile(const QString &listFile);
    // Adds the files in order. Returns the number of items added.
    int addFiles(const QStringList &paths);
    int addFromSource(const Source &source);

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
        TFileInfoExtractor *probe = nullptr; // null: rejected before probing
        QString error;
    };
    TFileInfoExtractor *freeProbe();
    bool commit(Job &job);
    void wake();

    TMediaList &m_list;
    QString m_ffmpeg;
    QString m_mplayer;
    QString m_audioLanguages = QStringLiteral("english;eng;en");
    QString m_subtitleLanguages = QStringLiteral("english;eng;en");
    int m_parallel = 1;
    int m_timeoutMs = 60000;
    bool m_abort = false;
    bool m_adding = false;
    QList<TFileInfoExtractor *> m_probes;
    QList<TFileInfoExtractor *> m_busy;
    QEventLoop *m_loop = nullptr;
};
