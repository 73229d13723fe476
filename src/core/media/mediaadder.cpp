#include "mediaadder.h"

#include "app/services.h"
#include "app/userinterface.h"
#include "external/commandline.h"
#include "fileinfoextractor.h"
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

#include <deque>
#include <memory>

TMediaAdder::TMediaAdder(TMediaList &list, const QString &ffmpegPath, const QString &mplayerPath,
                         QObject *parent)
    : QObject(parent), m_list(list), m_ffmpeg(ffmpegPath), m_mplayer(mplayerPath) {
    // Short probes spend much of their time starting the tools, so a few more
    // probes than processors keep both busy.
    m_parallel = qMax(2, QThread::idealThreadCount() * 2);
}

TMediaAdder::~TMediaAdder() {
    for (TFileInfoExtractor *probe : m_probes)
        probe->Stop();
}

void TMediaAdder::setLanguages(const QString &audioLanguages, const QString &subtitleLanguages) {
    m_audioLanguages = audioLanguages;
    m_subtitleLanguages = subtitleLanguages;
}

void TMediaAdder::setParallelProbes(int count) {
    m_parallel = qMax(1, count);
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
    const QString text = QString::fromUtf8(file.readAll());
    QStringList paths;
    for (QString line : text.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (!line.trimmed().isEmpty())
            paths.append(line);
    }
    return addFiles(paths);
}

int TMediaAdder::addFiles(const QStringList &paths) {
    qsizetype next = 0;
    return addFromSource([&paths, &next](QString *path) {
        if (next >= paths.size())
            return false;
        *path = paths[next++];
        return true;
    });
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
    if (job.probe) {
        QString durationText;
        std::unique_ptr<TFileInfoItem> item =
            MakeMediaItem(job.path, job.probe->result(), m_audioLanguages, m_subtitleLanguages,
                          &durationText, &reason);
        if (item) {
            m_list.append(std::move(item), durationText);
            emit itemAdded(m_list.count() - 1);
            return true;
        }
        AddToLog(0, reason);
    } else {
        reason = job.error;
        AddToLog(0, reason);
        Services::ui().showMessage(QStringLiteral("Error"), reason, TMsgKind::Error);
    }
    emit fileRejected(job.path, reason);
    return false;
}

int TMediaAdder::addFromSource(const Source &source) {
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

    while (!m_abort) {
        // Start probes until enough run at once.
        while (!sourceDone && !m_abort && qsizetype(m_busy.size()) < m_parallel) {
            QString path;
            if (!source(&path)) {
                sourceDone = true;
                break;
            }
            const QFileInfo info(path);
            if (!info.isFile())
                continue; // a missing file is skipped
            Job job;
            job.path = info.absoluteFilePath(); // never looks like an option
            if (!IsQuotablePath(job.path)) {
                job.error = QStringLiteral("Cannot add \"") + info.fileName() +
                            QStringLiteral("\": file names holding a double quote are not "
                                           "supported. Rename the file and add it again.");
            } else {
                job.probe = freeProbe();
                job.probe->setTimeoutMs(m_timeoutMs);
                m_busy.append(job.probe);
                emit fileStarted(job.path);
                job.probe->Start(job.path);
            }
            jobs.push_back(job);
            // Let pending events (Abort, repaint) run between files.
            QCoreApplication::processEvents();
        }
        // Append finished files in order.
        while (!jobs.empty() && !m_abort &&
               (!jobs.front().probe || !jobs.front().probe->IsBusy())) {
            Job job = jobs.front();
            jobs.pop_front();
            if (commit(job))
                ++added;
            if (job.probe)
                m_busy.removeOne(job.probe);
        }
        if (jobs.empty() && sourceDone)
            break;
        if (m_abort)
            break;
        loop.exec();
    }

    // Aborted: stop what still runs and drop its results.
    for (Job &job : jobs) {
        if (job.probe)
            job.probe->Stop();
    }
    for (Job &job : jobs) {
        if (!job.probe)
            continue;
        QElapsedTimer waited;
        waited.start();
        while (job.probe->IsBusy() && waited.elapsed() < 10000)
            loop.exec();
        m_busy.removeOne(job.probe);
    }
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
