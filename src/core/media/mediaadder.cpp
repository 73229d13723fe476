/*
 * Turns a source of file names into media list items. pump() draws paths from the source, keeps
 * them as jobs in FJobs and has FFmpeg and MPlayer probe them in groups, several runs at once.
 * Finished jobs leave only from the front of FJobs, so the list keeps the source's order whichever
 * run ends first. A probe's end queues pump() again, which collects results, starts further runs
 * and appends items. One adding goes on at a time and ends in finish(), which reports the rejected
 * files together and emits finished().
 */
#include "mediaadder.h"

#include <utility>

#include "app/services.h"
#include "app/userinterface.h"
#include "batchprobe.h"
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
    : QObject(parent), FList(list), FFfmpeg(ffmpegPath), FMplayer(mplayerPath) {
    // Starting a probe tool costs far more than reading a short file, so files are
    // probed in groups. A group run is two tools at once (FFmpeg and MPlayer), so one
    // group per two processors keeps them all busy; more groups only share the same
    // processors and end later.
    FParallel = qMax(1, QThread::idealThreadCount() / 2);
    FBatch = 8;
}

TMediaAdder::~TMediaAdder() {
    for (TFileInfoExtractor *probe : FProbes)
        probe->Stop();
    for (TBatchProbe *batch : FBatches)
        batch->Stop();
}

void TMediaAdder::SetLanguages(const QString &audioLanguages, const QString &subtitleLanguages) {
    FAudioLanguages = audioLanguages;
    FSubtitleLanguages = subtitleLanguages;
}

// At least one, because with a limit of zero pump() would start no run and the adding would not
// end.
void TMediaAdder::SetParallelProbes(int count) {
    FParallel = qMax(1, count);
}

// With a count of 1 each file goes through TFileInfoExtractor instead of a group run.
void TMediaAdder::SetFilesPerProbe(int count) {
    FBatch = qMax(1, count);
}

bool TMediaAdder::AddMediaFile(const QString &path) {
    return AddFiles({path});
}

// Checked first, because the rejections below go into FRejected, which a running adding would show
// as its own.
bool TMediaAdder::AddFileListFile(const QString &listFile) {
    if (FAdding)
        return false;
    QFile file(listFile);
    if (!file.open(QIODevice::ReadOnly)) {
        Services::ui().showMessage(QStringLiteral("Error"),
                                   QStringLiteral("Cannot read the list file ") + listFile,
                                   TMsgKind::Error);
        // An empty adding still runs, so the caller gets finished() as after any other adding.
        return AddFiles({});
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
        // These rejections are recorded before the adding starts; AddFromSource() leaves FRejected
        // alone, so finish() shows them with the later ones.
        AddFileProblemToLog(TLogs::FileProblem::NotAdded, line.Path, reason);
        Rejected(line.Path, reason);
    }
    return AddFiles(paths);
}

bool TMediaAdder::AddFiles(const QStringList &paths) {
    struct List {
        QStringList paths;
        qsizetype next = 0;
    };
    // Shared by both functions below, so the remaining count follows what the source has handed
    // out, even after they are copied.
    auto list = std::make_shared<List>();
    list->paths = paths;
    return AddFromSource(
        [list](QString *path) {
            if (list->next >= list->paths.size())
                return false;
            *path = list->paths[list->next++];
            return true;
        },
        [list] { return list->paths.size() - list->next; });
}

// Takes the folder's own files, not those in sub-folders; FolderTreeSource() walks the whole tree.
bool TMediaAdder::AddFolder(const QString &folder) {
    if (FAdding)
        return false;
    QStringList undecodable;
    const QStringList files = FolderFiles(folder, &undecodable);
    reportUndecodable(undecodable, false);
    return AddFiles(files);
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
    // The file name is put in front unless the reason already holds it, so a line in the summary
    // tells which file it is about.
    FRejected.append(reason.contains(QFileInfo(path).fileName())
                         ? reason
                         : QFileInfo(path).fileName() + QStringLiteral(": ") + reason);
    emit fileRejected(path, reason);
}

// Shows at most 20 reasons: 25 rejected files give 20 lines and "... and 5 more".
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
    for (TFileInfoExtractor *probe : FProbes) {
        // Both tests are needed. A probe that has ended stays in FBusy until collect() has read
        // its result, and one stopped by finish() has left FBusy but may still be ending. Reusing
        // the first would lose a result.
        if (!FBusy.contains(probe) && !probe->IsBusy())
            return probe;
    }
    auto *probe = new TFileInfoExtractor(FFfmpeg, FMplayer, this);
    connect(probe, &TFileInfoExtractor::probeDone, this, &TMediaAdder::schedulePump);
    FProbes.append(probe);
    return probe;
}

TBatchProbe *TMediaAdder::freeBatch() {
    for (TBatchProbe *batch : FBatches) {
        if (!FBusyBatches.contains(batch) && !batch->IsBusy())
            return batch;
    }
    auto *batch = new TBatchProbe(FFfmpeg, FMplayer, this);
    connect(batch, &TBatchProbe::probeDone, this, &TMediaAdder::schedulePump);
    FBatches.append(batch);
    return batch;
}

// Several probes ending close together lead to one queued pump(), which collects them all.
void TMediaAdder::schedulePump() {
    if (!FAdding || FPumpQueued)
        return;
    FPumpQueued = true;
    // Queued, so pump() does not run inside a probe's own signal, nor before the call that started
    // the adding has returned.
    QMetaObject::invokeMethod(this, &TMediaAdder::pump, Qt::QueuedConnection);
}

// The list's length once this adding is through, or -1 when the source cannot tell how many files
// are left. With 3 items listed, 8 jobs open and 5 paths to come it gives 16; files that get
// rejected or skipped make the real length smaller.
int TMediaAdder::ExpectedCount() const {
    if (!FAdding)
        return FList.count();
    if (!FRemaining)
        return -1;
    return int(FList.count() + qsizetype(FJobs.size()) + FRemaining());
}

void TMediaAdder::StartProbesNow() {
    if (FAdding && FPumpQueued)
        pump(); // the queued call finds nothing more to do
}

void TMediaAdder::Abort() {
    if (!FAdding)
        return;
    // Set before finish() so that a pump() further up the call stack, or a folder walk, stops at
    // its next check.
    FAbort = true;
    finish();
}

// Makes a finished job into a list item or a rejection, and tells which by its result. A job with
// an error set was not probed, so its result is not looked at.
bool TMediaAdder::commit(Job &job) {
    QString reason;
    if (job.error.isEmpty()) {
        QString durationText;
        std::unique_ptr<TFileInfoItem> item = MakeMediaItem(
            job.path, job.result, FAudioLanguages, FSubtitleLanguages, &durationText, &reason);
        if (item) {
            // The list takes ownership, so the item must not be used after this.
            FList.append(std::move(item), durationText);
            emit itemAdded(FList.count() - 1);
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

// Finds a job by its address. Adding at the back of a deque and removing from its front do not
// move the other jobs, so pointers held in groups stay valid while their jobs are queued.
qsizetype TMediaAdder::position(const std::deque<Job> &jobs, const Job *job) {
    for (qsizetype i = 0; i < qsizetype(jobs.size()); ++i) {
        if (&jobs[i] == job)
            return i;
    }
    return -1;
}

// Starts one probe run and returns at once; the run's end comes back through schedulePump(). A
// single file gets the one-file probe, whose result is accepted whatever it holds, so a file that
// troubles group runs is settled there.
void TMediaAdder::startGroup(const QList<Job *> &group) {
    if (group.size() == 1) {
        Job *job = group.front();
        job->probe = freeProbe();
        job->probe->setTimeoutMs(FTimeoutMs);
        FBusy.append(job->probe);
        job->probe->Start(job->path);
        return;
    }
    TBatchProbe *batch = freeBatch();
    batch->setTimeoutMs(FTimeoutMs);
    FBusyBatches.append(batch);
    QStringList files;
    for (Job *job : group) {
        job->batch = batch;
        // The job's place in the batch's results, which are in the order of the files passed to
        // Start().
        job->batchIndex = int(files.size());
        files.append(job->path);
    }
    batch->Start(files);
}

void TMediaAdder::collect(std::deque<Job> &jobs) {
    // Finished group runs hand out their results. The files a run could not settle
    // start with the one it stopped at: that one gets a probe of its own, the rest
    // go into a new group.
    for (qsizetype b = FBusyBatches.size() - 1; b >= 0; --b) {
        // Walked from the back, because finished batches are removed from the list inside the
        // loop.
        TBatchProbe *batch = FBusyBatches[b];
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
            // Cleared before the batch can be used again; otherwise its next results would also be
            // handed to this job.
            job.batch = nullptr;
        }
        FBusyBatches.removeAt(b);
        // If files 0 to 2 of eight have results and the rest do not, file 3 goes alone and files 4
        // to 7 form a group. Each such round moves a file to a single probe, so the repeats come
        // to an end.
        if (!unsettled.isEmpty() && !FAbort) {
            FWaiting.append({unsettled.front()});
            if (unsettled.size() > 1)
                FWaiting.append(unsettled.mid(1));
        }
    }
    for (Job &job : jobs) {
        if (job.probe && !job.probe->IsBusy()) {
            job.result = job.probe->result();
            job.ready = true;
            FBusy.removeOne(job.probe);
            job.probe = nullptr;
        }
    }
    // The list waits for these, so they go before new files.
    std::sort(FWaiting.begin(), FWaiting.end(),
              [&jobs](const QList<Job *> &a, const QList<Job *> &b) {
                  return position(jobs, a.front()) < position(jobs, b.front());
              });
    // Retries obey the same limit as new groups. As collect() runs first in pump(), they take the
    // free places before new files do.
    while (!FWaiting.isEmpty() && runsInFlight() < FParallel && !FAbort)
        startGroup(FWaiting.takeFirst());
}

// Starts an adding and returns before any file is touched. The source writes the next path and
// returns true, or returns false at its end. remaining may be empty when the count is unknown, as
// for a folder tree. False is returned while another adding runs, and nothing is changed then.
bool TMediaAdder::AddFromSource(const Source &source, const std::function<qsizetype()> &remaining) {
    if (FAdding)
        return false; // one adding at a time; the windows are disabled meanwhile
    FAdding = true;
    FAbort = false;
    FAdded = 0;
    FSourceDone = false;
    FSource = source;
    FRemaining = remaining;
    FJobs.clear();
    FWaiting.clear();
    schedulePump();
    return true;
}

// One round of the adding: collect what has ended, fill the free places with new runs, then append
// what is ready. It does not wait for a probe, so the event loop stays free between rounds.
void TMediaAdder::pump() {
    FPumpQueued = false;
    if (!FAdding || FAbort)
        return;
    collect(FJobs);
    // Start probe runs until enough go at once.
    while (!FSourceDone && !FAbort && runsInFlight() < FParallel) {
        // Known few files are shared out evenly over the runs that are free, so
        // that they all go in as few runs as the processors allow.
        qsizetype groupSize = FBatch;
        if (FRemaining) {
            const qsizetype left = FRemaining();
            const qsizetype free = qMax(1, FParallel - runsInFlight());
            // Rounded up: 10 files and 4 free runs give groups of 3, 3, 2 and 2, as both numbers
            // are taken anew for each group. 100 files would give 25, which is cut to the group
            // limit. The lower bound of 1 makes the loop ask the source even when nothing is left,
            // which is how its end is noticed.
            groupSize = qBound(qsizetype(1), (left + free - 1) / free, groupSize);
        }
        QList<Job *> group;
        while (group.size() < groupSize) {
            QString path;
            if (!FSource(&path)) {
                FSourceDone = true;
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
                    // Needs no probe, but still waits in FJobs, so the rejection is reported at
                    // the file's place in the order.
                    job.ready = true;
                    FJobs.push_back(job);
                }
                continue;
            }
            Job job;
            // An absolute path starts with "/", so a file named "-y" is not read as an option by
            // the tools.
            job.path = info.absoluteFilePath(); // never looks like an option
            FJobs.push_back(job);
            // Points at the queued job, not the local copy, because startGroup() writes the probe
            // into it.
            group.append(&FJobs.back());
            emit fileStarted(job.path);
        }
        if (!group.isEmpty())
            startGroup(group);
    }
    // Append finished files in order.
    while (!FJobs.empty() && !FAbort && FJobs.front().ready) {
        // Taken out before commit(), whose signals may lead to Abort(); that empties FJobs, and
        // the loop then stops at FAbort.
        Job job = std::move(FJobs.front());
        FJobs.pop_front();
        if (commit(job))
            ++FAdded;
    }
    // Abort() has already called finish(), so a second finished() must not follow.
    if (FAbort)
        return;
    // Both are needed: jobs may still be in a probe after the source has ended, and the queue may
    // be empty while the source has more.
    if (FJobs.empty() && FSourceDone)
        finish();
    // Otherwise the next probe end comes back here.
}

void TMediaAdder::finish() {
    // Whatever still runs belongs to this adding: killed at once, its results
    // dropped. The runners reap their processes when the kill has taken effect.
    for (TFileInfoExtractor *probe : FBusy)
        probe->Stop();
    for (TBatchProbe *batch : FBusyBatches)
        batch->Stop();
    // The stopped probes stay in FProbes and FBatches for later use; freeProbe() and freeBatch()
    // pass over them until they have ended.
    FBusy.clear();
    FBusyBatches.clear();
    FWaiting.clear();
    FJobs.clear();
    FSource = {};
    FRemaining = {};
    // Cleared before the message and the signal below, so a receiver of finished() can start the
    // next adding.
    FAdding = false;
    // Every file this adding could not take, in one message where the user looks.
    const QStringList rejected = std::exchange(FRejected, {});
    if (!rejected.isEmpty())
        Services::ui().showMessage(QStringLiteral("Error"), RejectionSummary(rejected),
                                   TMsgKind::Error);
    emit finished(FAdded);
}

// Lower case and with the dot, the form HasMediaExtension() compares against.
const QStringList &TMediaAdder::MediaExtensions() {
    static const QStringList extensions = {
        ".avi", ".wmv",  ".vob",  ".dat", ".mp4",  ".mpeg", ".mpg", ".mov", ".mkv", ".flv",
        ".m4v", ".m2v",  ".mp3",  ".wav", ".aac",  ".m4a",  ".m4b", ".ac3", ".ogg", ".flac",
        ".mp2", ".webm", ".m2ts", ".mts", ".rmvb", ".opus", ".spx", ".mxf", ".ts"};
    return extensions;
}

bool TMediaAdder::HasMediaExtension(const QString &path) {
    const QString name = QFileInfo(path).fileName();
    // The last dot counts: "a.mkv.txt" is no media file, while "Movie.MKV" is, as the ending is
    // put in lower case.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    return MediaExtensions().contains(name.mid(dot).toLower());
}

// The name is tested first, which saves a disk access for other files; a folder named "x.mkv" is
// dropped by the second test.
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
    // May be null when the caller does not want them. Files without a media extension are left out
    // here too, so the user is not told about files that would not have been added anyway.
    if (undecodable) {
        for (const QString &path : entries.UndecodableFiles) {
            if (HasMediaExtension(path))
                undecodable->append(path);
        }
    }
    return files;
}

// Reads folders as the adding asks for files, so a large tree does not have to be listed before
// the first probe starts. The returned function uses this adder and must not outlive it.
TMediaAdder::Source TMediaAdder::FolderTreeSource(const QString &folder) {
    // Depth first: a folder's own files (by name), then its sub-folders (by name).
    struct Walk {
        QStringList folders;
        QStringList files;
    };
    // Held by a shared pointer, so copies of the function continue the same walk.
    auto walk = std::make_shared<Walk>();
    walk->folders.append(QFileInfo(folder).absoluteFilePath());
    return [this, walk](QString *path) {
        // One call may read several folders, as some hold no media files; an abort ends it between
        // two of them.
        while (!FAbort) {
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
            // Reported when the walk reaches the folder. Unreachable sub-folders are reported
            // whatever they hold, since their contents cannot be listed.
            reportUndecodable(badFiles, false);
            reportUndecodable(entries.UndecodableFolders, true);
            // Put in front of the waiting folders, which makes the walk depth first: with B
            // waiting, reading A with sub-folders A/1 and A/2 leaves A/1, A/2, B.
            walk->folders = entries.Folders + walk->folders;
        }
        return false;
    };
}
