#pragma once

#include "downloaditem.h"
#include "videoinfoextractor.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

// What adding links needs besides the tools: the settings values read at each
// adding operation.
struct TDownloadListSettings {
    QString PreferredFormat = QStringLiteral("mp4, 1920x1080, DASH, video"); // downloadformat
    bool NoImg = false;                                                      // noimg
    QString WatchHost = QStringLiteral("https://www.youtube.com");           // watchhost
};

// The download list: its items, and the adding of links (one link, one playlist or
// user page, or many of either). Adding runs as one asynchronous operation at a
// time: each link is inspected (TYouTubeVideoInfoExtractor) while the event loop
// goes on; Abort() stops the running inspection at once and ends the operation.
//
// Links are accepted only in the "http://" or "https://" form without blanks,
// quotes or control characters; anything else is refused with a line in the main
// log. A playlist entry is added by its own link; an entry that is a bare video id
// becomes the watch-page link on the watch host. Entries that are neither are
// skipped with a line in the main log.
class TDownloadList : public QObject {
    Q_OBJECT
public:
    explicit TDownloadList(QObject *parent = nullptr);
    ~TDownloadList() override;

    void SetTools(const TDownloadTools &tools) { FTools = tools; }
    TDownloadTools Tools() const { return FTools; }
    void SetSettings(const TDownloadListSettings &s) { FSettings = s; }
    TDownloadListSettings Settings() const { return FSettings; }
    // Asked at each inspection for the Password panel's values.
    void SetCredentialsSource(std::function<TUserPass()> source) {
        FCredentials = std::move(source);
    }

    // ---------------------------------------------------------------- the list
    int Count() const { return int(FItems.size()); }
    const TDownloadItem &Item(int index) const { return FItems.at(index); }
    const QList<TDownloadItem> &Items() const { return FItems; }
    void SetFormatIndex(int index, int formatIndex);
    void SetSubIndex(int index, int subIndex);
    void Remove(int index);
    void Clear();
    // Appends an item made elsewhere (tests, a restored list).
    void Append(const TDownloadItem &item);

    // ------------------------------------------------------------ adding
    // Each returns false (and does nothing) while another operation runs.
    // "Add a link" / the Add button: one link; addingText is the wait window's text.
    bool AddLink(const QString &link);
    // Many single links (batch window): blank lines are skipped but counted.
    bool AddLinks(const QStringList &lines);
    // One or many playlist or user pages: each page's entries are added.
    bool AddPlaylists(const QStringList &pages, bool batch);
    // The link box's playlist/user page: as AddPlaylists of one page, except that the
    // empty log line before "Found N videos." is written only when the log window's
    // downloader page already holds lines.
    bool AddLinkBoxPlaylist(const QString &page);
    // Asked whether the log window's downloader page holds lines (unset: it holds none).
    void SetDownloadLogSource(std::function<bool()> hasLines) {
        FDownloadLogHasLines = std::move(hasLines);
    }
    void Abort();
    bool IsBusy() const { return FBusy; }
    bool Aborted() const { return FStopAddingLink; }

    // The preview of the inspection: whether a thumbnail is wanted.
    static TDownloadItem MakeItem(const TYouTubeVideoInfoExtractor &inspector,
                                  const QString &preferredFormat);

signals:
    void busyChanged(bool busy);
    void infoTextChanged(const QString &text);
    void itemAdded(int index);
    void itemRemoved(int index);
    void cleared();
    // A link was not added, and why (also in the main log).
    void linkRefused(const QString &link, const QString &reason);
    // The adding operation has ended; added is the number of rows it added.
    void addingFinished(int added);

private:
    struct Task {
        bool Playlist = false;
        QString Text;
        QString Info;
        bool Batch = false;
        bool LinkBox = false; // a playlist given in the link box
    };
    bool Begin(const QList<Task> &tasks);
    void Next();
    void Finish();
    void LinkInspected();
    void PlaylistRead();
    TUserPass Credentials() const { return FCredentials ? FCredentials() : TUserPass{}; }

    TDownloadTools FTools;
    TDownloadListSettings FSettings;
    std::function<TUserPass()> FCredentials;
    std::function<bool()> FDownloadLogHasLines;
    QList<TDownloadItem> FItems;
    QList<Task> FTasks;
    Task FCurrent;
    QPointer<TYouTubeVideoInfoExtractor> FInspector;
    bool FBusy = false;
    bool FStopAddingLink = false;
    int FAdded = 0;
};
