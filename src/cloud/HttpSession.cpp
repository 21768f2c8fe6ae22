/*
 * Runs HTTP requests on one dedicated thread and delivers each outcome through a future. send()
 * creates a promise, queues the request to the Worker living on that thread and returns at once.
 * Worker::start() checks the request, starts the network reply and ties two timers and the abort
 * futures to it. Timeouts and aborts do not answer the promise themselves: they abort the reply,
 * and its finished handler settles the promise in one place.
 */
#include "cloud/HttpSession.h"

#include <QFutureWatcher>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPromise>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace {

using Promise = std::shared_ptr<QPromise<HttpSession::Result>>;

// Folds Qt's error codes into the program's own kinds, with proxy failures counted like the
// matching host failures. The two protocol codes lie above 200, so they get here only when the
// reply carried no HTTP status.
TransportError::Kind kindOf(QNetworkReply::NetworkError error) {
    using K = TransportError::Kind;
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::ProxyConnectionRefusedError:
        return K::cannotConnectToHost;
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::ProxyConnectionClosedError:
        return K::networkConnectionLost;
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::ProxyNotFoundError:
        return K::cannotFindHost;
    case QNetworkReply::TimeoutError:
    case QNetworkReply::ProxyTimeoutError:
        return K::timedOut;
    case QNetworkReply::OperationCanceledError:
        return K::cancelled;
    case QNetworkReply::SslHandshakeFailedError:
        return K::secureConnectionFailed;
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
        return K::notConnectedToInternet;
    case QNetworkReply::ProtocolUnknownError:
        return K::badURL;
    case QNetworkReply::ProtocolFailure:
        return K::badServerResponse;
    default:
        return K::other;
    }
}

// Qt also flags 4xx and 5xx replies as errors; only connection-level failures (codes below 200) mean
// the exchange itself failed, even when a status line had already arrived.
bool isTransportFailure(QNetworkReply::NetworkError error) {
    // Example: a 404 is reported as ContentNotFoundError (203), so it is no transport failure and
    // reaches the caller as a response with status 404. A connection closed halfway through a body
    // has code 2 and fails, even after a 200 status line.
    return error != QNetworkReply::NoError && int(error) < 200;
}

// The result must be added before finish(), since a finished promise takes no more results. Each
// path through start() has to end here exactly once, or the caller's future gets no answer.
void finish(const Promise& promise, HttpSession::Result result) {
    promise->addResult(std::move(result));
    promise->finish();
}

} // namespace

// Lives on the session's thread and owns the network manager. Its start() must run there, because
// the manager, the replies and their timers belong to that thread.
class HttpSession::Worker : public QObject {
public:
    void start(const HttpRequest& request, const Promise& promise,
               const QList<QFuture<void>>& abortWhenAnyCanceled) {
        // Catches a cancellation made while the request was still queued, before any connection is
        // opened. A default-constructed QFuture counts as cancelled too, so passing one ends the
        // request here.
        if (std::ranges::any_of(abortWhenAnyCanceled,
                                [](const QFuture<void>& abort) { return abort.isCanceled(); })) {
            finish(promise, std::unexpected(TransportError{TransportError::Kind::cancelled}));
            return;
        }
        // Only absolute http and https addresses go on; others, such as a file address or one
        // without a host, fail as badURL without touching the network.
        const QString scheme = request.url.scheme().toLower();
        if (!request.url.isValid() || request.url.host().isEmpty() ||
            (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
            finish(promise, std::unexpected(TransportError{TransportError::Kind::badURL}));
            return;
        }
        if (!manager_)
            manager_ = new QNetworkAccessManager(this);

        QNetworkRequest networkRequest(request.url);
        for (const auto& [name, value] : request.headers)
            networkRequest.setRawHeader(name, value);
        // A redirect to another host must not carry the provider key along.
        networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                    QNetworkRequest::SameOriginRedirectPolicy);
        QNetworkReply* reply = manager_->sendCustomRequest(networkRequest, request.method, request.body);

        // The timeout counts time without progress, so a slow but moving upload is not cut off.
        auto* idle = new QTimer(reply);
        idle->setSingleShot(true);
        // At least 1 ms, so a zero or negative setting means an almost immediate timeout and does
        // not switch the limit off.
        idle->setInterval(std::max(1, request.timeoutMs));
        // abort() makes the reply finish with OperationCanceledError, the same code as a caller's
        // cancellation. This shared flag, set before abort(), lets the finished handler report
        // timedOut instead.
        auto timedOut = std::make_shared<bool>(false);
        connect(idle, &QTimer::timeout, reply, [reply, timedOut] {
            *timedOut = true;
            reply->abort();
        });
        // Calling start() on a running timer restarts its full interval, so each progress signal
        // in either direction renews the idle limit. The overall timer is not connected to
        // progress and keeps running down.
        connect(reply, &QNetworkReply::uploadProgress, idle, qOverload<>(&QTimer::start));
        connect(reply, &QNetworkReply::downloadProgress, idle, qOverload<>(&QTimer::start));
        auto* overall = new QTimer(reply);
        overall->setSingleShot(true);
        overall->setInterval(std::max(1, request.overallTimeoutMs));
        connect(overall, &QTimer::timeout, reply, [reply, timedOut] {
            *timedOut = true;
            reply->abort();
        });
        // The order of the tests matters: the timeout flag first, then connection failures, then
        // the status. A 4xx or 5xx reply has an error code as well as a status, so the status must
        // be tested before the remaining errors. Deleting the reply also removes its child timers
        // and watchers.
        connect(reply, &QNetworkReply::finished, reply, [reply, idle, overall, timedOut, promise] {
            idle->stop();
            overall->stop();
            reply->deleteLater();
            const QNetworkReply::NetworkError error = reply->error();
            const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            if (*timedOut)
                finish(promise, std::unexpected(TransportError{TransportError::Kind::timedOut}));
            else if (isTransportFailure(error))
                finish(promise, std::unexpected(TransportError{kindOf(error)}));
            else if (status.isValid())
                finish(promise, HttpResponse{status.toInt(), reply->readAll()});
            else if (error != QNetworkReply::NoError)
                finish(promise, std::unexpected(TransportError{kindOf(error)}));
            else
                finish(promise, std::unexpected(TransportError{TransportError::Kind::badServerResponse}));
        });
        for (const QFuture<void>& abort : abortWhenAnyCanceled) {
            // Watched on this thread, so the abort runs where the reply lives.
            auto* watcher = new QFutureWatcher<void>(reply);
            connect(watcher, &QFutureWatcherBase::canceled, reply, &QNetworkReply::abort);
            // Set after the signal is connected, so a cancellation between the check at the top of
            // start() and this point is still noticed.
            watcher->setFuture(abort);
        }
        idle->start();
        overall->start();
    }

private:
    QNetworkAccessManager* manager_ = nullptr;
};

// The worker is created without a parent because Qt refuses to move an object that has one to
// another thread. It is therefore deleted through the thread's finished signal.
HttpSession::HttpSession() : worker_(new Worker) {
    thread_.setObjectName(QStringLiteral("HttpSession"));
    worker_->moveToThread(&thread_);
    QObject::connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
    thread_.start();
}

HttpSession::~HttpSession() {
    // quit() ends the event loop and wait() blocks until the thread has stopped, as a QThread must
    // not be destroyed while running. The destructor must therefore run on another thread.
    thread_.quit();
    thread_.wait();
}

QFuture<HttpSession::Result> HttpSession::send(const HttpRequest& request) {
    return send(request, QList<QFuture<void>>{});
}

QFuture<HttpSession::Result> HttpSession::send(const HttpRequest& request,
                                               const QFuture<void>& abortWhenCanceled) {
    return send(request, QList<QFuture<void>>{abortWhenCanceled});
}

QFuture<HttpSession::Result> HttpSession::send(const HttpRequest& request,
                                               const QList<QFuture<void>>& abortWhenAnyCanceled) {
    auto promise = std::make_shared<QPromise<Result>>();
    // Started before the future is handed out, so the caller sees a running operation even while
    // the request is queued. Cancelling the returned future does not by itself stop the transfer;
    // only the futures in the list do.
    promise->start();
    QFuture<Result> future = promise->future();
    Worker* worker = worker_;
    QMetaObject::invokeMethod(
        worker_,
        [worker, request, promise, abortWhenAnyCanceled] {
            worker->start(request, promise, abortWhenAnyCanceled);
        },
        Qt::QueuedConnection);
    return future;
}
