#include "mediaadder.h"

#include "app/services.h"
#include "app/userinterface.h"
#include "batchprobe.h"
#include "external/commandline.h"
#include "fileinfoextractor.h"
#include "filelistparse.h"
#include "logs/logs.h"
#include "mediaitemfactory.h"
#include "medialist.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <deque>
#include <memory>

TMediaAdder::TMediaAdder(TMediaList &list, const QString &ffmpegPath, const QString &mplayerPath,
                         QObject *parent)
    : QObject(parent), m_list(list), m_ffmpeg(ffmpegPath), m_mplayer(mplayerPath) {
    // Starting a probe tool costs far more than reading a short file, so files are
    // probed in groups; one group per processor keeps them all busy.
    m_parallel = qMax(2, QThread::idealThreadCount());
    m_batch = 8;
}

TMediaAdder::~TMediaAdder() {
    for (TFileInfoExtractor *probe : m_probes)
        probe->Stop();
    for (TBatchProbe *batch : m_batches)
        batch->Stop();
}

void TMediaAdder::setLanguages(const QString &audioLanguages, const QString &subtitleLanguages) {
    m_audioLanguages = audioLanguages;
    m_subtitleLanguages = subtitleLanguages;
}

void TMediaAdder::setParallelProbes(int count) {
    m_parallel = qMax(1, count);
}

void TMediaAdder::setFilesPerProbe(int count) {
    m_batch = qMax(1, count);
}

bool TMediaAdder::AddMediaFile(const QString &path) {
    const int before = m_list.count();
    addFiles({path});
    return m_list.count() > before;
}

int TMediaAdder::AddFileListFile(const QString &listFile) {
    QFile file(listFile);
    if (!file.open(QIODevice::ReadOnly)) {
        Services::ui().showMessage(QStringLiteral("Error"),
                                   QStringLiteral("Cannot read the list file ") + listFile,
                                   TMsgKind::Error);
        return 0;
    }
    // Every listed name is either added or reported: none drops out unseen.
    QStringList paths;
    for (const TFileListLine &line : ParseFileList(file.readAll())) {
        QString reason;
        if (!line.ValidText) {
            reason = QStringLiteral("Cannot add line %1 of the list file %2: the file name is not "
                                    "valid UTF-8 text. Rename the file and list it again.")
                         .arg(QString::number(line.Line), listFile);
            Services::ui().showMessage(QStringLiteral("Error"), reason, TMsgKind::Error);
        } else if (!QFileInfo(line.Path).isFile()) {
            reason = QStringLiteral("Cannot add \"%1\" (line %2 of the list file): no such file.")
                         .arg(line.Path, QString::number(line.Line));
        }
        if (reason.isEmpty()) {
            paths.append(line.Path);
            continue;
        }
        AddFileProblemToLog(TLogs::FileProblem::NotAdded, line.Path, reason);
        emit fileRejected(line.Path, reason);
    }
    return addFiles(paths);
}

int TMediaAdder::addFiles(const QStringList &paths) {
    qsizetype next = 0;
    return addFromSource(
        [&paths, &next](QString *path) {
            if (next >= paths.size())
                return false;
            *path = paths[next++];
            return true;
        },
        [&paths, &next] { return paths.size() - next; });
}

TFileInfoExtractor *TMediaAdder::freeProbe() {
    for (TFileInfoExtractor *probe : m_probes) {
        if (!m_busy.contains(probe))
            return probe;
    }
    auto *probe = new TFileInfoExtractor(m_ffmpeg, m_mplayer, this);
    connect(probe, &TFileInfoExtractor::probeDone, this, &TMediaAdder::wake);
    m_probes.append(probe);
    return probe;
}

TBatchProbe *TMediaAdder::freeBatch() {
    for (TBatchProbe *batch : m_batches) {
        if (!m_busyBatches.contains(batch))
            return batch;
    }
    auto *batch = new TBatchProbe(m_ffmpeg, m_mplayer, this);
    connect(batch, &TBatchProbe::probeDone, this, &TMediaAdder::wake);
    m_batches.append(batch);
    return batch;
}

void TMediaAdder::wake() {
    if (m_loop)
        m_loop->quit();
}

void TMediaAdder::abort() {
    m_abort = true;
    wake();
}

bool TMediaAdder::commit(Job &job) {
    QString reason;
    if (job.error.isEmpty()) {
        QString durationText;
        std::unique_ptr<TFileInfoItem> item = MakeMediaItem(
            job.path, job.result, m_audioLanguages, m_subtitleLanguages, &durationText, &reason);
        if (item) {
            m_list.append(std::move(item), durationText);
            emit itemAdded(m_list.count() - 1);
            return true;
        }
        AddFileProblemToLog(TLogs::FileProblem::NotAdded, job.path, reason);
    } else {
        reason = job.error;
        AddFileProblemToLog(TLogs::FileProblem::NotAdded, job.path, reason);
        Services::ui().showMessage(QStringLiteral("Error"), reason, TMsgKind::Error);
    }
    emit fileRejected(job.path, reason);
    return false;
}

qsizetype TMediaAdder::position(const std::deque<Job> &jobs, const Job *job) {
    for (qsizetype i = 0; i < qsizetype(jobs.size()); ++i) {
        if (&jobs[i] == job)
            return i;
    }
    return -1;
}

void TMediaAdder::startGroup(const QList<Job *> &group) {
    if (group.size() == 1) {
        Job *job = group.front();
        job->probe = freeProbe();
        job->probe->setTimeoutMs(m_timeoutMs);
        m_busy.append(job->probe);
        job->probe->Start(job->path);
        return;
    }
    TBatchProbe *batch = freeBatch();
    batch->setTimeoutMs(m_timeoutMs);
    m_busyBatches.append(batch);
    QStringList files;
    for (Job *job : group) {
        job->batch = batch;
        job->batchIndex = int(files.size());
        files.append(job->path);
    }
    batch->Start(files);
}

void TMediaAdder::collect(std::deque<Job> &jobs) {
    // Finished group runs hand out their results. The files a run could not settle
    // start with the one it stopped at: that one gets a probe of its own, the rest
    // go into a new group.
    for (qsizetype b = m_busyBatches.size() - 1; b >= 0; --b) {
        TBatchProbe *batch = m_busyBatches[b];
        if (batch->IsBusy())
            continue;
        QList<Job *> unsettled;
        for (Job &job : jobs) {
            if (job.batch != batch)
                continue;
            const std::optional<TProbeResult> &result = batch->results().value(job.batchIndex);
            if (result) {
                job.result = *result;
                job.ready = true;
            } else {
                unsettled.append(&job);
            }
            job.batch = nullptr;
        }
        m_busyBatches.removeAt(b);
        if (!unsettled.isEmpty() && !m_abort) {
            m_waiting.append({unsettled.front()});
            if (unsettled.size() > 1)
                m_waiting.append(unsettled.mid(1));
        }
    }
    for (Job &job : jobs) {
        if (job.probe && !job.probe->IsBusy()) {
            job.result = job.probe->result();
            job.ready = true;
            m_busy.removeOne(job.probe);
            job.probe = nullptr;
        }
    }
    // The list waits for these, so they go before new files.
    std::sort(m_waiting.begin(), m_waiting.end(),
              [&jobs](const QList<Job *> &a, const QList<Job *> &b) {
                  return position(jobs, a.front()) < position(jobs, b.front());
              });
    while (!m_waiting.isEmpty() && runsInFlight() < m_parallel && !m_abort)
        startGroup(m_waiting.takeFirst());
}

int TMediaAdder::addFromSource(const Source &source, const std::function<qsizetype()> &remaining) {
    if (m_adding)
        return 0; // one adding at a time; the windows are disabled meanwhile
    m_adding = true;
    m_abort = false;
    int added = 0;
    bool sourceDone = false;
    std::deque<Job> jobs; // in the order the files were given
    QEventLoop loop;
    m_loop = &loop;
    QTimer tick; // a safety net; probe ends and abort() wake the loop at once
    tick.setInterval(50);
    connect(&tick, &QTimer::timeout, &loop, &QEventLoop::quit);
    tick.start();

    m_waiting.clear();
    while (!m_abort) {
        collect(jobs);
        // Start probe runs until enough go at once.
        while (!sourceDone && !m_abort && runsInFlight() < m_parallel) {
            // Known few files are shared out evenly over the runs that are free, so
            // that they all go in as few runs as the processors allow.
            qsizetype groupSize = m_batch;
            if (remaining) {
                const qsizetype left = remaining();
                const qsizetype free = qMax(1, m_parallel - runsInFlight());
                groupSize = qBound(qsizetype(1), (left + free - 1) / free, groupSize);
            }
            QList<Job *> group;
            while (group.size() < groupSize) {
                QString path;
                if (!source(&path)) {
                    sourceDone = true;
                    break;
                }
                const QFileInfo info(path);
                // A name that is not valid UTF-8 reaches here with its bad bytes
                // replaced, so it names no file; it is refused rather than skipped.
                const bool undecodable = path.contains(QChar::ReplacementCharacter);
                if (!info.isFile() && !undecodable)
                    continue; // a missing file is skipped
                Job job;
                job.path = info.absoluteFilePath(); // never looks like an option
                const bool quotable = IsQuotablePath(job.path) && info.isFile();
                if (!info.isFile()) {
                    job.error = QStringLiteral("Cannot add \"") + info.fileName() +
                                QStringLiteral("\": the file name is not valid UTF-8 text. "
                                               "Rename the file and add it again.");
                    job.ready = true;
                } else if (!quotable) {
                    job.error = QStringLiteral("Cannot add \"") + info.fileName() +
                                QStringLiteral("\": file names holding a double quote are not "
                                               "supported. Rename the file and add it again.");
                    job.ready = true;
                }
                jobs.push_back(job);
                if (quotable) {
                    group.append(&jobs.back());
                    emit fileStarted(job.path);
                }
            }
            if (!group.isEmpty())
                startGroup(group);
            // Let pending events (Abort, repaint) run between groups.
            QCoreApplication::processEvents();
        }
        // Append finished files in order.
        while (!jobs.empty() && !m_abort && jobs.front().ready) {
            Job job = std::move(jobs.front());
            jobs.pop_front();
            if (commit(job))
                ++added;
        }
        if (jobs.empty() && sourceDone)
            break;
        if (m_abort)
            break;
        loop.exec();
    }

    // Aborted: stop what still runs and drop its results.
    for (TFileInfoExtractor *probe : m_busy)
        probe->Stop();
    for (TBatchProbe *batch : m_busyBatches)
        batch->Stop();
    QElapsedTimer waited;
    waited.start();
    auto running = [this] {
        for (TFileInfoExtractor *probe : m_busy) {
            if (probe->IsBusy())
                return true;
        }
        for (TBatchProbe *batch : m_busyBatches) {
            if (batch->IsBusy())
                return true;
        }
        return false;
    };
    while (running() && waited.elapsed() < 10000)
        loop.exec();
    m_busy.clear();
    m_busyBatches.clear();
    m_waiting.clear();
    tick.stop();
    m_loop = nullptr;
    m_adding = false;
    return added;
}

const QStringList &TMediaAdder::MediaExtensions() {
    static const QStringList extensions = {
        ".avi", ".wmv",  ".vob",  ".dat", ".mp4",  ".mpeg", ".mpg", ".mov", ".mkv", ".flv",
        ".m4v", ".m2v",  ".mp3",  ".wav", ".aac",  ".m4a",  ".m4b", ".ac3", ".ogg", ".flac",
        ".mp2", ".webm", ".m2ts", ".mts", ".rmvb", ".opus", ".spx", ".mxf", ".ts"};
    return extensions;
}

bool TMediaAdder::HasMediaExtension(const QString &path) {
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    return MediaExtensions().contains(name.mid(dot).toLower());
}

QStringList TMediaAdder::DroppedMediaFiles(const QStringList &paths) {
    QStringList files;
    for (const QString &path : paths) {
        if (HasMediaExtension(path) && QFileInfo(path).isFile())
            files.append(path);
    }
    return files;
}

QStringList TMediaAdder::FolderFiles(const QString &folder) {
    QStringList files;
    const QDir dir(folder);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo &entry : entries) {
        if (HasMediaExtension(entry.fileName()))
            files.append(entry.absoluteFilePath());
    }
    return files;
}

TMediaAdder::Source TMediaAdder::folderTreeSource(const QString &folder) {
    // Depth first: a folder's own files (by name), then its sub-folders (by name).
    struct Walk {
        QStringList folders;
        QStringList files;
    };
    auto walk = std::make_shared<Walk>();
    walk->folders.append(folder);
    return [this, walk](QString *path) {
        while (!m_abort) {
            if (!walk->files.isEmpty()) {
                *path = walk->files.takeFirst();
                return true;
            }
            if (walk->folders.isEmpty())
                return false;
            const QDir dir(walk->folders.takeFirst());
            walk->files = FolderFiles(dir.absolutePath());
            const QFileInfoList subs =
                dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
            QStringList subPaths;
            for (const QFileInfo &sub : subs) {
                if (!sub.isSymLink()) // a link back up would never end
                    subPaths.append(sub.absoluteFilePath());
            }
            walk->folders = subPaths + walk->folders;
            QCoreApplication::processEvents();
        }
        return false;
    };
}
