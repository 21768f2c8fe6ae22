// corvellan-fetch URL FILE: one download's transfer, in a process of its own, so that the TLS libraries and
// the network stack it loads leave with it instead of staying mapped in the program for the rest of its life.
// A 2xx reply's body goes into FILE, which must exist; standard output reports a line at a time:
//   progress RECEIVED TOTAL       (TOTAL is -1 when the server does not say)
// and, last, one of
//   done SHA256                   the whole body was written; its SHA-256 in hex
//   status CODE                   the server answered with a status outside 2xx; nothing was written
//   network ERROR TEXT            the transfer failed (a QNetworkReply::NetworkError and its text)
//   write TEXT                    the file could not be written
#include "models/FetchProtocol.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <cstdio>

namespace {

void say(const QString& line) {
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() != 3) {
        std::fputs("usage: corvellan-fetch URL FILE\n", stderr);
        return 2;
    }
    QFile file(arguments.at(2));
    if (!file.open(QIODevice::WriteOnly | QIODevice::ExistingOnly | QIODevice::Truncate)) {
        say(QStringLiteral("write ") + file.errorString());
        return 1;
    }

    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(arguments.at(1), QUrl::StrictMode));
    request.setTransferTimeout(FetchProtocol::timeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = network.get(request);

    QCryptographicHash hash(QCryptographicHash::Sha256);
    bool writeFailed = false;
    const auto status = [reply] {
        return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    };
    const auto take = [&] {
        const QByteArray chunk = reply->readAll();
        // An error page is not the file: nothing of a non-2xx reply is written.
        if (writeFailed || status() < 200 || status() >= 300)
            return;
        hash.addData(chunk);
        if (file.write(chunk) != chunk.size())
            writeFailed = true;
    };
    QObject::connect(reply, &QNetworkReply::readyRead, take);
    QObject::connect(reply, &QNetworkReply::downloadProgress, [](qint64 received, qint64 total) {
        say(QStringLiteral("progress %1 %2").arg(received).arg(total));
    });
    QObject::connect(reply, &QNetworkReply::finished, [&] {
        take();
        const int code = status();
        if (code != 0 && (code < 200 || code >= 300))
            say(QStringLiteral("status %1").arg(code));
        else if (reply->error() != QNetworkReply::NoError || code == 0)
            say(QStringLiteral("network %1 %2").arg(int(reply->error())).arg(reply->errorString()));
        else if (writeFailed || !file.flush())
            say(QStringLiteral("write ") + file.errorString());
        else {
            say(QStringLiteral("done ") + QString::fromLatin1(hash.result().toHex()));
            application.exit(0);
            return;
        }
        application.exit(1);
    });
    return application.exec();
}
