/*
 * Turns links and playlist pages into rows by working through a queue of tasks, one inspection at
 * a time. The Add calls build the queue for Begin, which refuses it while a run is on; Next takes
 * the first task and starts an inspector, whose signal comes back in LinkInspected or
 * PlaylistRead. Both let go of the inspector and post Next again, until the queue is empty and
 * Finish reports the count. Abort shares the queue, the inspector pointer and the stop flag with
 * them, so the handlers check for it before they touch the list.
 */
#include "downloadlist.h"

#include "downloadparse.h"

#include "app/services.h"
#include "app/userinterface.h"
#include "logs/logs.h"

#include <QTimer>

namespace {
const QString kExtracting =
    QStringLiteral("Extracting video links from playlist, this may take a while...");

QString AddingText(int k, int n) {
    return QStringLiteral("Adding videos to the list...(%1/%2)").arg(k).arg(n);
}

const QString kNotAWebLink =
    QStringLiteral("Not a web link: a link must begin with http:// or https:// and hold no "
                   "blanks, quotes or control characters");
const QString kNoFormats = QStringLiteral("Couldn't find any formats");

void LogRefusedLink(const QString &link) {
    AddToLog(TLogs::MainLogId, QStringLiteral("Unable to add ") + link + QStringLiteral(". (") +
                                   kNotAWebLink + QLatin1Char(')'));
}
} // namespace

TDownloadList::TDownloadList(QObject *parent) : QObject(parent) {}

// The inspector is also a child object, but deleting it here ends it while the list's members
// still exist; QObject's own destructor would reach it only after they are gone. The pointer is
// null when no inspection runs, and delete then does nothing.
TDownloadList::~TDownloadList() {
    delete FInspector.data();
}

// An index outside the list is ignored; formatIndex is stored as given, so the caller keeps it
// within the item's Formats.
void TDownloadList::SetFormatIndex(int index, int formatIndex) {
    if (index >= 0 && index < FItems.size())
        FItems[index].FormatIndex = formatIndex;
}

void TDownloadList::SetSubIndex(int index, int subIndex) {
    if (index >= 0 && index < FItems.size())
        FItems[index].SubIndex = subIndex;
}

void TDownloadList::Remove(int index) {
    if (index < 0 || index >= FItems.size())
        return;
    // The row goes before the signal, so receivers see the shorter list and index tells where the
    // row was.
    FItems.removeAt(index);
    emit itemRemoved(index);
}

void TDownloadList::Clear() {
    FItems.clear();
    emit cleared();
}

void TDownloadList::Append(const TDownloadItem &item) {
    FItems.append(item);
    emit itemAdded(int(FItems.size()) - 1);
}

TDownloadItem TDownloadList::MakeItem(const TYouTubeVideoInfoExtractor &inspector,
                                      const QString &preferredFormat) {
    TDownloadItem item;
    item.Link = inspector.URL();
    item.Formats = inspector.FormatList();
    // This is -1 for an empty format list, which LinkInspected rules out before it calls here.
    item.FormatIndex = DownloadParse::PreferredFormatIndex(item.Formats, preferredFormat);
    item.FormatIntegers = inspector.FormatInts();
    item.OutputExtensions = inspector.OutExt();
    item.OutputExtensionIndex = 0;
    item.ImagePath = inspector.ImageName();
    item.OutputFileName = inspector.FileName();
    item.Subtitles = inspector.Subtitles();
    item.SubIndex = 0;
    item.LinkType = inspector.LinkType();
    return item;
}

// ---------------------------------------------------------------------- adding

bool TDownloadList::AddLink(const QString &link) {
    const QString trimmed = link.trimmed();
    if (trimmed.isEmpty())
        return false;
    return Begin({Task{false, trimmed, QStringLiteral("Adding given URL to list..."), false}});
}

bool TDownloadList::AddLinks(const QStringList &lines) {
    if (lines.isEmpty())
        return false;
    QList<Task> tasks;
    // A text that ends with a line break has no further line after it.
    const int n = int(lines.size()) - (lines.size() > 1 && lines.last().isEmpty() ? 1 : 0);
    for (int k = 0; k < n; ++k) {
        // The number shown is the line's position, not the task's: "a", "", "b", "" gives n = 3
        // and the texts (1/3) and (3/3). When all lines are blank no task is made and Begin
        // returns false.
        const QString t = lines.at(k).trimmed();
        if (!t.isEmpty())
            tasks.append(Task{false, t, AddingText(k + 1, n), true});
    }
    return Begin(tasks);
}

bool TDownloadList::AddPlaylists(const QStringList &pages, bool batch) {
    QList<Task> tasks;
    for (const QString &page : pages) {
        const QString t = page.trimmed();
        if (!t.isEmpty())
            tasks.append(Task{true, t, kExtracting, batch});
    }
    if (tasks.isEmpty())
        return false;
    return Begin(tasks);
}

bool TDownloadList::AddLinkBoxPlaylist(const QString &page) {
    const QString t = page.trimmed();
    if (t.isEmpty())
        return false;
    // The last value marks the link box; with Batch false, PlaylistRead writes its "Found N
    // videos." lines for this page.
    return Begin({Task{true, t, kExtracting, false, true}});
}

bool TDownloadList::Begin(const QList<Task> &tasks) {
    if (FBusy || tasks.isEmpty())
        return false;
    // The whole state is set before the first signal, so a receiver that tries to add more is
    // refused by FBusy. The stop flag is cleared only here, which lets Aborted() still answer for
    // the last run after it has ended.
    FTasks = tasks;
    FBusy = true;
    FStopAddingLink = false;
    FAdded = 0;
    emit busyChanged(true);
    emit infoTextChanged(QStringLiteral("Please wait..."));
    // The first inspection starts from the event loop, after the wait window shows.
    QTimer::singleShot(0, this, &TDownloadList::Next);
    return true;
}

void TDownloadList::Abort() {
    if (!FBusy)
        return;
    // Set first, so that a Next already waiting in the event loop returns without starting another
    // inspection.
    FStopAddingLink = true;
    FTasks.clear();
    if (FInspector) {
        // Every query of the running inspection is killed, the playlist wait's too.
        FInspector->StopAll();
        // Disconnected so that a late "done" signal cannot reach the handlers; deleteLater lets
        // the inspector return from any call it is still in.
        FInspector->disconnect(this);
        FInspector->deleteLater();
        FInspector = nullptr;
    }
    // FBusy stays true until Finish runs, so no new operation can begin in between. Rows added
    // before the abort stay in the list and are counted.
    QTimer::singleShot(0, this, &TDownloadList::Finish);
}

void TDownloadList::Next() {
    if (!FBusy || FStopAddingLink)
        return;
    if (FTasks.isEmpty()) {
        Finish();
        return;
    }
    FCurrent = FTasks.takeFirst();
    emit infoTextChanged(FCurrent.Info);
    // Checked before an inspector is made, so a refused text starts none. The refusal ends only
    // this task, not the run.
    if (!DownloadParse::IsAcceptableLink(FCurrent.Text)) {
        LogRefusedLink(FCurrent.Text);
        emit linkRefused(FCurrent.Text, kNotAWebLink);
        // Posted instead of called, so a long series of refused links does not nest one call per
        // link.
        QTimer::singleShot(0, this, &TDownloadList::Next);
        return;
    }
    // The credentials are asked for anew for each task, so a change in the middle of a batch holds
    // from the next link on.
    auto *inspector = new TYouTubeVideoInfoExtractor(FCurrent.Text, FTools, Credentials(),
                                                     !FSettings.NoImg, this);
    FInspector = inspector;
    if (FCurrent.Playlist) {
        // The signals are connected before the inspection starts, so even one sent during the
        // start call is received.
        connect(inspector, &TYouTubeVideoInfoExtractor::playlistDone, this,
                &TDownloadList::PlaylistRead);
        inspector->GetPlayListInfo();
    } else {
        connect(inspector, &TYouTubeVideoInfoExtractor::infoDone, this,
                &TDownloadList::LinkInspected);
        inspector->Start();
    }
}

// Takes over the finished inspector: the member is cleared first and the connection cut, so a
// repeated signal finds nothing to do. deleteLater keeps the object alive to the end of this
// method, which still reads its results and was called by its signal.
void TDownloadList::LinkInspected() {
    TYouTubeVideoInfoExtractor *inspector = FInspector;
    FInspector = nullptr;
    if (!inspector)
        return;
    inspector->disconnect(this);
    inspector->deleteLater();
    if (FStopAddingLink)
        return;
    if (inspector->FormatList().isEmpty()) {
        AddToLog(TLogs::MainLogId, QStringLiteral("Unable to add ") + inspector->URL() +
                                       QStringLiteral(". (") + kNoFormats + QLatin1Char(')'));
        emit linkRefused(inspector->URL(), kNoFormats);
    } else {
        FItems.append(MakeItem(*inspector, FSettings.PreferredFormat));
        ++FAdded;
        emit itemAdded(int(FItems.size()) - 1);
    }
    QTimer::singleShot(0, this, &TDownloadList::Next);
}

void TDownloadList::PlaylistRead() {
    TYouTubeVideoInfoExtractor *inspector = FInspector;
    FInspector = nullptr;
    if (!inspector)
        return;
    inspector->disconnect(this);
    inspector->deleteLater();
    if (FStopAddingLink)
        return;
    // Rejected lines are logged in batch runs too, unlike the "Found" lines below.
    for (const QString &line : inspector->RejectedPlaylistLines())
        AddToLog(TLogs::MainLogId, QStringLiteral("Skipping \"") + line.trimmed() +
                                       QStringLiteral("\" of ") + inspector->URL() +
                                       QStringLiteral(": neither a link nor a video id."));
    const QStringList ids = inspector->PlayListVideoLinks();
    if (ids.isEmpty()) {
        Services::ui().showMessage(QStringLiteral("Error"),
                                   QStringLiteral("Could not get any links from playlist."),
                                   TMsgKind::Error);
    } else {
        if (!FCurrent.Batch) {
            if (!FCurrent.LinkBox || (FDownloadLogHasLines && FDownloadLogHasLines()))
                AddToLog(TLogs::MainLogId, QString());
            AddToLog(TLogs::MainLogId, QStringLiteral("Found ") + QString::number(ids.size()) +
                                           QStringLiteral(" videos."));
            AddToLog(TLogs::MainLogId, QString());
        }
        // The entries go ahead of the pages still waiting: with page P2 queued, a page holding a
        // and b leaves a, b, P2, so each page's videos stay together. They are plain link tasks
        // and are not expanded again, and their (i/n) text counts within this page only.
        QList<Task> links;
        for (int i = 0; i < ids.size(); ++i)
            links.append(Task{false,
                              DownloadParse::PlaylistEntryLink(FSettings.WatchHost, ids.at(i)),
                              AddingText(i + 1, int(ids.size())), FCurrent.Batch});
        FTasks = links + FTasks;
    }
    QTimer::singleShot(0, this, &TDownloadList::Next);
}

// Ends a run both from Next, when the queue is empty, and from Abort. FBusy is dropped before the
// signals, so receivers already find the list idle.
void TDownloadList::Finish() {
    if (!FBusy)
        return;
    FBusy = false;
    FTasks.clear();
    emit busyChanged(false);
    emit addingFinished(FAdded);
}
