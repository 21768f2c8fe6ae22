#include "models/FileDownload.h"

#include "core/TransportError.h"

#include <QDir>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUuid>

namespace {

TransportError::Kind transportKind(QNetworkReply::NetworkError error) {
    using K = TransportError::Kind;
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
        return K::cannotConnectToHost;
    case QNetworkReply::RemoteHostClosedError:
        return K::networkConnectionLost;
    case QNetworkReply::HostNotFoundError:
        return K::cannotFindHost;
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError: // the transfer timeout aborts this way
        return K::timedOut;
    case QNetworkReply::SslHandshakeFailedError:
        return K::secureConnectionFailed;
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        return K::notConnectedToInternet;
    default:
        return K::other;
    }
}

} // namespace

FileDownload::FileDownload(QNetworkAccessManager& network, const QUrl& url, const QString& targetFolder,
                           std::optional<QString> sha256, QObject* parent)
    : QObject(parent), network_(network), url_(url), targetFolder_(targetFolder), sha256_(std::move(sha256)) {
}

FileDownload::~FileDownload() {
    cancel();
}

bool FileDownload::isAllowedURL(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    return url.scheme() == QLatin1String("http") && QHostAddress(url.host()).isLoopback();
}

void FileDownload::start() {
    if (!isAllowedURL(url_)) {
        fail(DomainError{errorDomain, -1, QStringLiteral("Invalid download URL: ") + url_.toString()});
        return;
    }
    QDir().mkpath(targetFolder_);
    // Hidden, so a half-written file is never taken for a model.
    file_.setFileName(QDir(targetFolder_)
                          .filePath(QStringLiteral(".") + QUuid::createUuid().toString(QUuid::WithoutBraces) +
                                    QStringLiteral(".download")));
    if (!file_.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        fail(DomainError{errorDomain, -2, QStringLiteral("Could not create the download file.")});
        return;
    }

    QNetworkRequest request(url_);
    request.setTransferTimeout(timeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    reply_ = network_.get(request);
    connect(reply_, &QNetworkReply::readyRead, this, &FileDownload::onReadyRead);
    connect(reply_, &QNetworkReply::downloadProgress, this, &FileDownload::progress);
    connect(reply_, &QNetworkReply::finished, this, &FileDownload::onFinished);
}

void FileDownload::cancel() {
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
        reply_->deleteLater();
        reply_.clear();
    }
    if (!done_) {
        done_ = true;
        file_.remove();
    }
}

bool FileDownload::isSuccessStatus() const {
    const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return status >= 200 && status < 300;
}

void FileDownload::onReadyRead() {
    const QByteArray chunk = reply_->readAll();
    // An error page is not the model: nothing of a non-2xx reply is written.
    if (writeFailed_ || !isSuccessStatus())
        return;
    hash_.addData(chunk);
    if (file_.write(chunk) != chunk.size())
        writeFailed_ = true;
}

void FileDownload::onFinished() {
    onReadyRead();
    const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError error = reply_->error();
    const QString errorText = reply_->errorString();
    reply_->deleteLater();
    reply_.clear();

    if (status != 0 && (status < 200 || status >= 300)) {
        fail(DomainError{errorDomain, status,
                         QStringLiteral("The server answered with HTTP status %1.").arg(status)});
        return;
    }
    if (error != QNetworkReply::NoError || status == 0) {
        const TransportError transport{transportKind(error)};
        // Where no sentence of ours fits, the network layer's own words still say why.
        const QString reason = transport.kind == TransportError::Kind::other && !errorText.isEmpty()
                                   ? errorText + QLatin1Char('.')
                                   : transport.description();
        fail(DomainError{QStringLiteral("Network"), int(error), reason});
        return;
    }
    if (writeFailed_ || !file_.flush()) {
        // A full disk is the usual cause; the file system says so in its own words.
        fail(
            DomainError{errorDomain, -2,
                        QStringLiteral("Could not write the downloaded file: %1.").arg(file_.errorString())});
        return;
    }
    file_.close();
    if (sha256_ && QString::fromLatin1(hash_.result().toHex()) != sha256_->toLower()) {
        fail(
            DomainError{errorDomain, -3, QStringLiteral("The downloaded file does not match its checksum.")});
        return;
    }
    done_ = true;
    Q_EMIT finished(file_.fileName());
}

void FileDownload::fail(const DomainError& error) {
    done_ = true;
    file_.remove();
    Q_EMIT finished(std::unexpected(error));
}
