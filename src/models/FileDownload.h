#pragma once

#include "core/DomainError.h"

#include <QByteArray>
#include <QFile>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QUrl>

#include <expected>
#include <optional>

// One file transfer over HTTP(S) into a hidden temporary file of a given folder. Only a 2xx reply counts;
// where a SHA-256 is known the file must match it, as computed here from the file itself. A failed or
// cancelled transfer leaves no file behind, and removeLeftovers takes away what a killed program left.
// The transfer runs in the helper program corvellan-fetch, whose network stack and TLS libraries end with it.
// Lives on a thread with an event loop.
class FileDownload : public QObject {
    Q_OBJECT
public:
    using Result = std::expected<QString, DomainError>; // the whole file's path, or why not

    static constexpr const char* errorDomain = "FileDownload";

    FileDownload(const QUrl& url, const QString& targetFolder, std::optional<QString> sha256,
                 QObject* parent = nullptr);
    ~FileDownload() override;

    // https, or http to this machine only (local test servers).
    static bool isAllowedURL(const QUrl& url);
    // The helper beside this program, or in its libexec folder when installed; in a build with tests,
    // CORVELLAN_FETCH_PROGRAM may name another. Empty when there is none.
    static QString fetchProgram();
    // Removes the hidden files of transfers in folder that no download of this program holds: those of a
    // program that was killed or crashed mid-download.
    static void removeLeftovers(const QString& folder);

    void start();
    void cancel(); // stops the transfer and removes the file; finished is not emitted

    QUrl url() const { return url_; }

Q_SIGNALS:
    void progress(qint64 bytesReceived, qint64 bytesTotal); // total is -1 when the server does not say
    void finished(const FileDownload::Result& result);

private:
    void onOutput();
    void onFinished();
    void checkAndFinish();
    void stopHelper();
    void fail(const DomainError& error);

    QUrl url_;
    QString targetFolder_;
    std::optional<QString> sha256_;
    QFile file_;
    QPointer<QProcess> helper_;
    QByteArray outcome_; // the helper's last line but progress
    bool done_ = false;
    bool held_ = false; // file_ is among the files removeLeftovers keeps
};
