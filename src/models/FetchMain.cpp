// corvellan-fetch URL FILE: one download's transfer, in a process of its own, so that the TLS libraries and
// the network stack it loads leave with it instead of staying mapped in the program for the rest of its life.
// A 2xx reply's body goes into FILE, which must exist; standard output reports a line at a time (each at
// most FetchProtocol::maxLineLength bytes):
//   progress RECEIVED TOTAL       (TOTAL is -1 when the server does not say)
// and, last, one of
//   done                          the whole body was written
//   status CODE                   the server answered with a status outside 2xx; nothing was written
//   network ERROR TEXT            the transfer failed (a QNetworkReply::NetworkError and its text)
//   write TEXT                    the file could not be written; the transfer stopped there
// The helper ends with the program that started it.
#include "models/FetchProtocol.h"

#include <QCoreApplication>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <csignal>
#include <cstdio>

#include <sys/prctl.h>

namespace {

void say(const QString& line) {
    const QByteArray bytes = line.toUtf8().left(FetchProtocol::maxLineLength - 1) + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    // A program killed mid-download takes its transfer with it, instead of leaving it to fill the disk.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() != 3) {
        std::fputs("usage: corvellan-fetch URL FILE\n", stderr);
        return 2;
    }
    QFile file(arguments.at(2));
    // Unbuffered, so a full disk shows at the write that hit it.
    if (!file.open(QIODevice::WriteOnly | QIODevice::ExistingOnly | QIODevice::Truncate |
                   QIODevice::Unbuffered)) {
        say(QStringLiteral("write ") + file.errorString());
        return 1;
    }

    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(arguments.at(1), QUrl::StrictMode));
    request.setTransferTimeout(FetchProtocol::timeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = network.get(request);

    bool ended = false;
    const auto end = [&](const QString& line, int code) {
        if (ended)
            return;
        ended = true;
        say(line);
        application.exit(code);
    };
    const auto status = [reply] {
        return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    };
    const auto take = [&] {
        const QByteArray chunk = reply->readAll();
        // An error page is not the file: nothing of a non-2xx reply is written.
        if (ended || status() < 200 || status() >= 300)
            return;
        if (file.write(chunk) != chunk.size()) {
            // The rest of the body would only be thrown away.
            end(QStringLiteral("write ") + file.errorString(), 1);
            reply->abort();
        }
    };
    QObject::connect(reply, &QNetworkReply::readyRead, take);
    QObject::connect(reply, &QNetworkReply::downloadProgress, [&ended](qint64 received, qint64 total) {
        if (!ended)
            say(QStringLiteral("progress %1 %2").arg(received).arg(total));
    });
    QObject::connect(reply, &QNetworkReply::finished, [&] {
        take();
        const int code = status();
        if (code != 0 && (code < 200 || code >= 300))
            end(QStringLiteral("status %1").arg(code), 1);
        else if (reply->error() != QNetworkReply::NoError || code == 0)
            end(QStringLiteral("network %1 %2").arg(int(reply->error())).arg(reply->errorString()), 1);
        else if (!file.flush())
            end(QStringLiteral("write ") + file.errorString(), 1);
        else
            end(QStringLiteral("done"), 0);
    });
    return application.exec();
}
