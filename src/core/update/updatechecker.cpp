/*
 * Fetches a small text over HTTP without blocking the caller and reduces the outcome to one
 * signal, checked(bool). Start validates the address, arms the deadline and either fetches at once
 * or has a detached thread resolve the host; that thread posts its answer to Resolved, which puts
 * the found address into the URL and calls Fetch. ReplyFinished, GiveUp or a failed lookup then
 * ends the attempt with a result, Abort without one. The lookup thread reaches the checker only
 * through the shared link, under its mutex.
 */
#include "updatechecker.h"

#include "versionfile.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <mutex>
#include <thread>

#include <netdb.h>
#include <sys/socket.h>
#include <sys/types.h>

// Held by shared_ptr on both sides, so whichever of checker and thread finishes last frees it. The
// thread posts while holding Mutex, and Abort clears Target under the same lock, so the checker
// cannot be destroyed between the thread's test and its post.
struct TUpdateChecker::TLookupLink {
    std::mutex Mutex;
    TUpdateChecker *Target = nullptr;
};

namespace {
// The first address of a host name (getaddrinfo); empty when there is none.
QString lookUp(const QByteArray &host) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    if (::getaddrinfo(host.constData(), nullptr, &hints, &found) != 0 || !found)
        return QString();
    // An IPv4 address when there is one: it works on more networks.
    const addrinfo *pick = found;
    for (const addrinfo *a = found; a; a = a->ai_next)
        if (a->ai_family == AF_INET) {
            pick = a;
            break;
        }
    // The address must be copied out before freeaddrinfo, because pick points into the list.
    QHostAddress address(pick->ai_addr);
    ::freeaddrinfo(found);
    return address.isNull() ? QString() : address.toString();
}
} // namespace

TUpdateChecker::TUpdateChecker(QObject *parent)
    : QObject(parent), FManager(new QNetworkAccessManager(this)) {
    FDeadline.setSingleShot(true);
    connect(&FDeadline, &QTimer::timeout, this, &TUpdateChecker::GiveUp);
}

TUpdateChecker::~TUpdateChecker() {
    Abort();
}

bool TUpdateChecker::Start(const QString &address) {
    if (IsRunning())
        return false;
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (address.isEmpty() || !url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return false;
    FUrl = url;
    // Started before the lookup, so one limit covers both resolving and fetching.
    FDeadline.start(FTimeLimitMs);
    // An address literal needs no lookup. The empty host name tells Fetch to leave the Host header
    // and the TLS peer name at their defaults.
    if (!QHostAddress(url.host()).isNull()) {
        Fetch(url, QString());
        return true;
    }
    // The lookup thread is never joined; it reports through the link, which the
    // checker cuts when it is abandoned or destroyed.
    FResolving = true;
    FLookup = std::make_shared<TLookupLink>();
    FLookup->Target = this;
    // Tells apart answers of successive fetches: if fetch 1 is aborted after its answer was queued
    // and fetch 2 starts, FResolving is true again, but Resolved sees 1 against 2 and drops the
    // answer.
    const int generation = ++FGeneration;
    std::thread([link = FLookup, host = url.host().toUtf8(), generation] {
        const QString address = lookUp(host);
        std::lock_guard<std::mutex> lock(link->Mutex);
        if (link->Target)
            QMetaObject::invokeMethod(
                link->Target,
                [target = link->Target, generation, address] {
                    target->Resolved(generation, address);
                },
                Qt::QueuedConnection);
    }).detach();
    return true;
}

void TUpdateChecker::Resolved(int generation, const QString &address) {
    if (!FResolving || generation != FGeneration)
        return; // an answer for a fetch abandoned since
    // Both are cleared before the signal below, so IsRunning is already false in a slot, which may
    // call Start again.
    FResolving = false;
    FLookup.reset();
    if (address.isEmpty()) {
        FDeadline.stop();
        emit checked(false);
        return;
    }
    QUrl url = FUrl;
    url.setHost(address);
    Fetch(url, FUrl.host());
}

void TUpdateChecker::Fetch(const QUrl &url, const QString &hostName) {
    QNetworkRequest request(url);
    if (!hostName.isEmpty()) {
        // The request names the host it was meant for, and a TLS certificate must
        // be the host's.
        QByteArray host = hostName.toUtf8();
        // port() is -1 when the URL names none. A host example.org with port 8080 gives
        // "example.org:8080", without a port just "example.org".
        if (url.port() > 0)
            host += ':' + QByteArray::number(url.port());
        request.setRawHeader("Host", host);
        request.setPeerVerifyName(hostName);
    }
    // Redirects are followed within the same or a safer scheme only.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    request.setTransferTimeout(FTimeLimitMs);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Vantri update check"));
    QNetworkReply *reply = FManager->get(request);
    FReply = reply;
    connect(reply, &QNetworkReply::finished, this, &TUpdateChecker::ReplyFinished);
    connect(reply, &QNetworkReply::downloadProgress, this, [this, reply](qint64 received, qint64) {
        if (received > MaxBodyBytes && reply == FReply)
            GiveUp();
    });
}

void TUpdateChecker::Abort() {
    FDeadline.stop();
    if (FLookup) {
        std::lock_guard<std::mutex> lock(FLookup->Mutex);
        FLookup->Target = nullptr;
    }
    FLookup.reset();
    FResolving = false;
    if (QNetworkReply *reply = FReply.data()) {
        // Cleared and disconnected before abort(), which emits finished at once and would
        // otherwise lead back into ReplyFinished.
        FReply = nullptr;
        reply->disconnect(this);
        reply->abort();
        // Deleted later rather than here, since Abort can run inside the reply's own
        // downloadProgress signal, by way of GiveUp.
        reply->deleteLater();
    }
}

void TUpdateChecker::GiveUp() {
    if (!IsRunning())
        return;
    // Abort stays silent, so the failure is reported here, once the state is idle again.
    Abort();
    emit checked(false);
}

void TUpdateChecker::ReplyFinished() {
    QNetworkReply *reply = FReply.data();
    if (!reply || reply != sender())
        return;
    FDeadline.stop();
    FReply = nullptr;
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool good = reply->error() == QNetworkReply::NoError && status == 200;
    // Reads one byte past the limit so that an oversized body shows: 4096 bytes pass the size test
    // below, 4097 fail it.
    const QByteArray body = good ? reply->read(MaxBodyBytes + 1) : QByteArray();
    emit checked(good && body.size() <= MaxBodyBytes && VersionFile::AnnouncesNewVersion(body));
}
