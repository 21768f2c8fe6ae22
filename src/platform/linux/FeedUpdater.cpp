/*
 * Fetches a JSON feed over HTTP and compares the version it offers with the running one. A check
 * tests the feed's scheme and host, sends one GET, then filters the reply by status and size
 * before parsing it. The callback runs from the event loop, not from inside check() itself. The
 * parsing step is static and needs no network.
 */
#include "platform/linux/FeedUpdater.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QVersionNumber>

namespace {

constexpr int feedTimeoutMs = 30000;
constexpr qint64 maximumFeedSize = 64 * 1024;

bool isLoopback(const QUrl& url) {
    const QString host = url.host();
    if (host == QLatin1String("localhost"))
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

bool isAcceptableFeed(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty())
        return false;
    return url.scheme() == QLatin1String("https") ||
           (url.scheme() == QLatin1String("http") && isLoopback(url));
}

} // namespace

FeedUpdater::FeedUpdater(QUrl feed, QString currentVersion)
    : feed_(std::move(feed)), currentVersion_(std::move(currentVersion)) {}

FeedUpdater::~FeedUpdater() {
    // The QPointer is null once the application object has destroyed its child, so the manager is
    // not deleted twice.
    delete network_;
}

bool FeedUpdater::isConfigured() const {
    return !feed_.isEmpty();
}

FeedUpdater::Result FeedUpdater::evaluate(const QByteArray& document, const QString& currentVersion) {
    QJsonParseError error{};
    const QJsonDocument json = QJsonDocument::fromJson(document, &error);
    if (error.error != QJsonParseError::NoError || !json.isObject())
        return std::unexpected(UpdateCheckError::badFeed);
    const QJsonObject object = json.object();
    const QString version = object.value(QLatin1String("version")).toString().trimmed();
    const QUrl link(object.value(QLatin1String("url")).toString().trimmed(), QUrl::StrictMode);
    const QVersionNumber offered = QVersionNumber::fromString(version);
    if (offered.isNull() || !link.isValid() || link.host().isEmpty() ||
        (link.scheme() != QLatin1String("https") && link.scheme() != QLatin1String("http")))
        return std::unexpected(UpdateCheckError::badFeed);
    // Segments compare as numbers, so 1.10.0 is newer than 1.9.0, and a longer version beats its
    // own prefix: 1.2.0 is newer than 1.2. The empty optional means "up to date", which is not an
    // error.
    if (QVersionNumber::compare(offered, QVersionNumber::fromString(currentVersion)) <= 0)
        return std::optional<AvailableUpdate>();
    return std::optional<AvailableUpdate>(AvailableUpdate{version, link});
}

void FeedUpdater::check(std::function<void(const Result&)> done) {
    if (!isConfigured()) {
        // Answer from the event loop like a real check, so callers see one order of events.
        QTimer::singleShot(0, [done] { done(std::unexpected(UpdateCheckError::notConfigured)); });
        return;
    }
    if (!isAcceptableFeed(feed_)) {
        QTimer::singleShot(0, [done] { done(std::unexpected(UpdateCheckError::unreachable)); });
        return;
    }
    if (!network_)
        network_ = new QNetworkAccessManager(QCoreApplication::instance());
    QNetworkRequest request(feed_);
    request.setTransferTimeout(feedTimeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = network_->get(request);
    // The callback captures a copy of the version and not this, so it does not touch the updater
    // when the reply arrives.
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, done, version = currentVersion_] {
        reply->deleteLater();
        // The status decides first: Qt also flags 4xx and 5xx as errors.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Without an HTTP response the attribute is empty and status is 0, so a failed connection
        // ends here too.
        if (status != 200) {
            done(std::unexpected(UpdateCheckError::unreachable));
            return;
        }
        // Nothing has read from the reply yet, so the body is still waiting as a whole; 64 * 1024
        // = 65536 bytes is the most accepted.
        if (reply->bytesAvailable() > maximumFeedSize) {
            done(std::unexpected(UpdateCheckError::badFeed));
            return;
        }
        done(evaluate(reply->readAll(), version));
    });
}
