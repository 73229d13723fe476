#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

// Fetches the version file in the background and says whether it announces a newer
// version. Every failure is silent: no network, an HTTP error, a redirect from
// https to http, a body that is not a version file, or no complete answer within
// the time limit (a server that accepts the connection and never answers is given
// up). Nothing here ever waits: start-up and closing go on while a fetch runs, and
// destroying the checker abandons it.
//
// The host name is looked up on a thread of its own that nobody waits for: a
// resolver that hangs can delay neither the answer's time limit nor the program's
// end (the network library's own lookups are waited for when the program ends).
// The fetch then goes to the address found, with the host name kept for the
// "Host" header and the TLS name check.
class TUpdateChecker : public QObject {
    Q_OBJECT
public:
    explicit TUpdateChecker(QObject *parent = nullptr);
    ~TUpdateChecker() override;

    // Limit for the whole fetch.
    void SetTimeLimitMs(int ms) { FTimeLimitMs = ms; }
    int TimeLimitMs() const { return FTimeLimitMs; }
    static constexpr int DefaultTimeLimitMs = 10000;
    // A version file is one short line; anything longer is not one.
    static constexpr qint64 MaxBodyBytes = 4096;

    // Starts fetching address (http or https). False, with nothing started, for an
    // empty or unusable address or while a fetch runs.
    bool Start(const QString &address);
    bool IsRunning() const { return FResolving || !FReply.isNull(); }
    // Abandons a running fetch without a result.
    void Abort();

signals:
    // The fetch ended: newer is true only for a version file announcing a newer
    // version. Not emitted after Abort.
    void checked(bool newer);

private:
    // Shared with a lookup thread; its target is cleared when the checker goes away.
    struct TLookupLink;

    void Resolved(int generation, const QString &address);
    void Fetch(const QUrl &url, const QString &hostName);
    void ReplyFinished();
    void GiveUp();

    std::shared_ptr<TLookupLink> FLookup;
    bool FResolving = false;
    int FGeneration = 0;
    QUrl FUrl;

    QNetworkAccessManager *FManager = nullptr;
    QPointer<QNetworkReply> FReply;
    QTimer FDeadline;
    int FTimeLimitMs = DefaultTimeLimitMs;
};
