#pragma once

#include "core/DomainError.h"

#include <QCryptographicHash>
#include <QFile>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <expected>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

// One file transfer over HTTP(S) into a hidden temporary file of a given folder. Only a 2xx reply counts;
// where a SHA-256 is known the file must match it. A failed or cancelled transfer leaves no file behind.
// Lives on the thread of its network access manager.
class FileDownload : public QObject {
    Q_OBJECT
public:
    using Result = std::expected<QString, DomainError>; // the whole file's path, or why not

    static constexpr const char* errorDomain = "FileDownload";
    static constexpr int timeoutMs = 60000; // given up after this long without any bytes moving

    FileDownload(QNetworkAccessManager& network, const QUrl& url, const QString& targetFolder,
                 std::optional<QString> sha256, QObject* parent = nullptr);
    ~FileDownload() override;

    // https, or http to this machine only (local test servers).
    static bool isAllowedURL(const QUrl& url);

    void start();
    void cancel(); // stops the transfer and removes the file; finished is not emitted

    QUrl url() const { return url_; }

Q_SIGNALS:
    void progress(qint64 bytesReceived, qint64 bytesTotal); // total is -1 when the server does not say
    void finished(const FileDownload::Result& result);

private:
    void onReadyRead();
    void onFinished();
    void fail(const DomainError& error);
    bool isSuccessStatus() const;

    QNetworkAccessManager& network_;
    QUrl url_;
    QString targetFolder_;
    std::optional<QString> sha256_;
    QFile file_;
    QCryptographicHash hash_{QCryptographicHash::Sha256};
    QPointer<QNetworkReply> reply_;
    bool writeFailed_ = false;
    bool done_ = false;
};
