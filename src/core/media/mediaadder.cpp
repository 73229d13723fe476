#include "mediaadder.h"

#include <utility>

#include "app/services.h"
#include "app/userinterface.h"
#include "batchprobe.h"
#include "external/commandline.h"
#include "fileinfoextractor.h"
#include "filelistparse.h"
#include "folderlisting.h"
#include "logs/logs.h"
#include "mediaitemfactory.h"
#include "medialist.h"

#include <QDir>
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
    // probed in groups. A group run is two tools at once (FFmpeg and MPlayer), so one
    // group per two processors keeps them all busy; more groups only share the same
    // processors and end later.
    m_parallel = qMax(1, QThread::idealThreadCount() / 2);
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
    return addFiles({path});
}

bool TMediaAdder::AddFileListFile(const QString &listFile) {
    if (m_adding)
        return false;
    QFile file(listFile);
    if (!file.open(QIODevice::ReadOnly)) {
        Services::ui().showMessage(QStringLiteral("Error"),
                                   QStringLiteral("Cannot read the list file ") + listFile,
                                   TMsgKind::Error);
        return addFiles({});
    }
    // Every listed name is either added or reported: none drops out unseen.
    QStringList paths;
    for (const TFileListLine &line : ParseFileList(file.readAll())) {
        QString reason;
        if (!line.ValidText) {
            reason = QStringLiteral("Cannot add line %1 of the list file %2: the file name is not "
                                    "valid UTF-8 text. Rename the file and list it again.")
                         .arg(QString::number(line.Line), listFile);
        } else if (!QFileInfo(line.Path).isFile()) {
            reason = QStringLiteral("Cannot add \"%1\" (line %2 of the list file): no such file.")
                         .arg(line.Path, QString::number(line.Line));
        }
        if (reason.isEmpty()) {
            paths.append(line.Path);
            continue;
        }
        AddFileProblemToLog(TLogs::FileProblem::NotAdded, line.Path, reason);
        Rejected(line.Path, reason);
    }
    return addFiles(paths);
}

bool TMediaAdder::addFiles(const QStringList &paths) {
    struct List {
        QStringList paths;
        qsizetype next = 0;
    };
    auto list = std::make_shared<List>();
    list->paths = paths;
    return addFromSource(
        [list](QString *path) {
            if (list->next >= list->paths.size())
                return false;
            *path = list->paths[list->next++];
            return true;
        },
        [list] { return list->paths.size() - list->next; });
}

bool TMediaAdder::AddFolder(const QString &folder) {
    if (m_adding)
        return false;
    QStringList undecodable;
    const QStringList files = FolderFiles(folder, &undecodable);
    reportUndecodable(undecodable, false);
    return addFiles(files);
}

void TMediaAdder::reportUndecodable(const QStringList &paths, bool folders) {
    if (paths.isEmpty())
        return;
    for (const QString &path : paths) {
        const QString reason =
            folders ? QStringLiteral("Cannot add the files in \"%1\": the folder name is not valid "
                                     "UTF-8 text. Rename the folder and add it again.")
                          .arg(path)
                    : QStringLiteral("Cannot add \"%1\": the file name is not valid UTF-8 text. "
                                     "Rename the file and add it again.")
                          .arg(path);
        AddFileProblemToLog(TLogs::FileProblem::NotAdded, path, reason);
        Rejected(path, reason);
    }
}

void TMediaAdder::Rejected(const QString &path, const QString &reason) {
    m_rejected.append(reason.contains(QFileInfo(path).fileName())
                          ? reason
                          : QFileInfo(path).fileName() + QStringLiteral(": ") + reason);
    emit fileRejected(path, reason);
}

QString TMediaAdder::RejectionSummary(const QStringList &reasons) {
    if (reasons.isEmpty())
        return QString();
    constexpr int shown = 20;
    QString text = reasons.size() == 1
                       ? QStringLiteral("This file was not added:\n")
                       : QStringLiteral("%1 files were not added:\n").arg(reasons.size());
    text += reasons.mid(0, shown).join(QLatin1Char('\n'));
    if (reasons.size() > shown)
        text += QStringLiteral("\n... and %1 more (see the log).").arg(reasons.size() - shown);
    return text;
}

TFileInfoExtractor *TMediaAdder::freeProbe() {
    for (TFileInfoExtractor *probe : m_probes) {
        if (!m_busy.contains(probe) && !probe->IsBusy())
            return probe;
    }
    auto *probe = new TFileInfoExtractor(m_ffmpeg, m_mplayer, this);
    connect(probe, &TFileInfoExtractor::probeDone, this, &TMediaAdder::schedulePump);
    m_probes.append(probe);
    return probe;
}

TBatchProbe *TMediaAdder::freeBatch() {
    for (TBatchProbe *batch : m_batches) {
        if (!m_busyBatches.contains(batch) && !batch->IsBusy())
            return batch;
    }
    auto *batch = new TBatchProbe(m_ffmpeg, m_mplayer, this);
    connect(batch, &TBatchProbe::probeDone, this, &TMediaAdder::schedulePump);
    m_batches.append(batch);
    return batch;
}

void TMediaAdder::schedulePump() {
    if (!m_adding || m_pumpQueued)
        return;
    m_pumpQueued = true;
    QMetaObject::invokeMethod(this, &TMediaAdder::pump, Qt::QueuedConnection);
}

int TMediaAdder::expectedCount() const {
    if (!m_adding)
        return m_list.count();
    if (!m_remaining)
        return -1;
    return int(m_list.count() + qsizetype(m_jobs.size()) + m_remaining());
}

void TMediaAdder::startProbesNow() {
    if (m_adding && m_pumpQueued)
        pump(); // the queued call finds nothing more to do
}

void TMediaAdder::abort() {
    if (!m_adding)
        return;
    m_abort = true;
    finish();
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
    }
    Rejected(job.path, reason);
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

bool TMediaAdder::addFromSource(const Source &source, const std::function<qsizetype()> &remaining) {
    if (m_adding)
        return false; // one adding at a time; the windows are disabled meanwhile
    m_adding = true;
    m_abort = false;
    m_added = 0;
    m_sourceDone = false;
    m_source = source;
    m_remaining = remaining;
    m_jobs.clear();
    m_waiting.clear();
    schedulePump();
    return true;
}

void TMediaAdder::pump() {
    m_pumpQueued = false;
    if (!m_adding || m_abort)
        return;
    collect(m_jobs);
    // Start probe runs until enough go at once.
    while (!m_sourceDone && !m_abort && runsInFlight() < m_parallel) {
        // Known few files are shared out evenly over the runs that are free, so
        // that they all go in as few runs as the processors allow.
        qsizetype groupSize = m_batch;
        if (m_remaining) {
            const qsizetype left = m_remaining();
            const qsizetype free = qMax(1, m_parallel - runsInFlight());
            groupSize = qBound(qsizetype(1), (left + free - 1) / free, groupSize);
        }
        QList<Job *> group;
        while (group.size() < groupSize) {
            QString path;
            if (!m_source(&path)) {
                m_sourceDone = true;
                break;
            }
            const QFileInfo info(path);
            if (!info.isFile()) {
                // A missing file is skipped. A name that is not valid UTF-8 text reaches
                // here with its bad bytes replaced, so that no such file is found: it
                // is reported instead of dropping out unseen.
                if (info.fileName().contains(QChar::ReplacementCharacter) && info.dir().exists()) {
                    Job job;
                    job.path = info.absoluteFilePath();
                    job.error = QStringLiteral("Cannot add \"%1\": the file name is not valid "
                                               "UTF-8 text. Rename the file and add it again.")
                                    .arg(job.path);
                    job.ready = true;
                    m_jobs.push_back(job);
                }
                continue;
            }
            Job job;
            job.path = info.absoluteFilePath(); // never looks like an option
            const bool quotable = IsQuotablePath(job.path);
            if (!quotable) {
                job.error = QStringLiteral("Cannot add \"") + info.fileName() +
                            QStringLiteral("\": file names holding a double quote are not "
                                           "supported. Rename the file and add it again.");
                job.ready = true;
            }
            m_jobs.push_back(job);
            if (quotable) {
                group.append(&m_jobs.back());
                emit fileStarted(job.path);
            }
        }
        if (!group.isEmpty())
            startGroup(group);
    }
    // Append finished files in order.
    while (!m_jobs.empty() && !m_abort && m_jobs.front().ready) {
        Job job = std::move(m_jobs.front());
        m_jobs.pop_front();
        if (commit(job))
            ++m_added;
    }
    if (m_abort)
        return;
    if (m_jobs.empty() && m_sourceDone)
        finish();
    // Otherwise the next probe end comes back here.
}

void TMediaAdder::finish() {
    // Whatever still runs belongs to this adding: killed at once, its results
    // dropped. The runners reap their processes when the kill has taken effect.
    for (TFileInfoExtractor *probe : m_busy)
        probe->Stop();
    for (TBatchProbe *batch : m_busyBatches)
        batch->Stop();
    m_busy.clear();
    m_busyBatches.clear();
    m_waiting.clear();
    m_jobs.clear();
    m_source = {};
    m_remaining = {};
    m_adding = false;
    // Every file this adding could not take, in one message where the user looks.
    const QStringList rejected = std::exchange(m_rejected, {});
    if (!rejected.isEmpty())
        Services::ui().showMessage(QStringLiteral("Error"), RejectionSummary(rejected),
                                   TMsgKind::Error);
    emit finished(m_added);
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

QStringList TMediaAdder::FolderFiles(const QString &folder, QStringList *undecodable) {
    const TFolderEntries entries = ListFolder(folder);
    QStringList files;
    for (const QString &path : entries.Files) {
        if (HasMediaExtension(path))
            files.append(QFileInfo(path).absoluteFilePath());
    }
    if (undecodable) {
        for (const QString &path : entries.UndecodableFiles) {
            if (HasMediaExtension(path))
                undecodable->append(path);
        }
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
    walk->folders.append(QFileInfo(folder).absoluteFilePath());
    return [this, walk](QString *path) {
        while (!m_abort) {
            if (!walk->files.isEmpty()) {
                *path = walk->files.takeFirst();
                return true;
            }
            if (walk->folders.isEmpty())
                return false;
            const TFolderEntries entries = ListFolder(walk->folders.takeFirst());
            QStringList badFiles;
            for (const QString &entry : entries.UndecodableFiles) {
                if (HasMediaExtension(entry))
                    badFiles.append(entry);
            }
            walk->files.clear();
            for (const QString &file : entries.Files) {
                if (HasMediaExtension(file))
                    walk->files.append(file);
            }
            reportUndecodable(badFiles, false);
            reportUndecodable(entries.UndecodableFolders, true);
            walk->folders = entries.Folders + walk->folders;
        }
        return false;
    };
}
