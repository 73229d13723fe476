#include "updatechecker.h"

#include "versionfile.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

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
    QNetworkRequest request(url);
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
    FDeadline.start(FTimeLimitMs);
    return true;
}

void TUpdateChecker::Abort() {
    FDeadline.stop();
    if (QNetworkReply *reply = FReply.data()) {
        FReply = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

void TUpdateChecker::GiveUp() {
    if (!IsRunning())
        return;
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
    const QByteArray body = good ? reply->read(MaxBodyBytes + 1) : QByteArray();
    emit checked(good && body.size() <= MaxBodyBytes && VersionFile::AnnouncesNewVersion(body));
}
