#pragma once

#include "cloud/HttpMessage.h"
#include "core/TransportError.h"

#include <QFuture>
#include <QThread>

#include <QList>

#include <expected>

// The one HTTP session every cloud client sends through. Requests run on a network thread of their own,
// so any thread may call send(); the future finishes on that thread (continue with whenReady(owner, …)).
// A reply with an HTTP status is a response whatever the status; only a failed exchange is an error.
class HttpSession {
public:
    using Result = std::expected<HttpResponse, TransportError>;

    HttpSession();
    ~HttpSession();
    HttpSession(const HttpSession&) = delete;
    HttpSession& operator=(const HttpSession&) = delete;

    QFuture<Result> send(const HttpRequest& request);
    // The same, aborted (failing as cancelled) as soon as abortWhenCanceled is cancelled: a caller that
    // gives up on its answer stops the transfer too.
    QFuture<Result> send(const HttpRequest& request, const QFuture<void>& abortWhenCanceled);
    // Aborted as soon as any of them is cancelled.
    QFuture<Result> send(const HttpRequest& request, const QList<QFuture<void>>& abortWhenAnyCanceled);

private:
    class Worker;

    QThread thread_;
    Worker* worker_ = nullptr;
};
