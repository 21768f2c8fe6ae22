#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QTcpServer>
#include <QUrl>

#include <functional>

class QTcpSocket;

struct FakeHttpRequest {
    QByteArray method;
    QByteArray target; // path and query as sent
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body; // decoded when sent chunked
    QByteArray raw;  // the bytes as they arrived

    QByteArray header(const QByteArray& name) const; // case-insensitive; empty when absent
    QByteArray path() const;                         // target without the query
    QUrl url() const;
};

struct FakeHttpReply {
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    int delayMs = 0;             // wait before answering
    bool dropConnection = false; // close the connection without an answer
    bool withoutLength = false;  // no Content-Length: the body ends when the connection closes
    bool holdMidBody = false;    // after the head and half the body, wait for releaseHeld() before the rest
                                 // (without a length, a byte at a time meanwhile)

    static FakeHttpReply json(int status, const QByteArray& body);
    static FakeHttpReply text(int status, const QByteArray& body);
    static FakeHttpReply drop();
};

// An HTTP/1.1 server on 127.0.0.1 that records every request and answers from a script: queued replies
// in order, then a handler or the default reply.
class FakeHttpServer : public QObject {
    Q_OBJECT
public:
    explicit FakeHttpServer(QObject* parent = nullptr);
    ~FakeHttpServer() override;

    quint16 port() const;
    QUrl url(const QString& path = "/") const;

    void enqueue(const FakeHttpReply& reply);
    void setHandler(std::function<FakeHttpReply(const FakeHttpRequest&)> handler);
    void setDefaultReply(const FakeHttpReply& reply);
    // Sends the rest of every held reply, and of those still to come: the test decides when a download
    // may go on, so a state in the middle of it stays until the test has seen it.
    void releaseHeld();

    const QList<FakeHttpRequest>& requests() const { return requests_; }
    // Runs the event loop until count requests have arrived or the time is up.
    bool waitForRequests(int count, int timeoutMs = 5000);

Q_SIGNALS:
    void requestReceived(const FakeHttpRequest& request);

private:
    void onReadyRead(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const FakeHttpRequest& request);

    QTcpServer server_;
    QHash<QTcpSocket*, QByteArray> buffers_;
    QList<FakeHttpReply> queue_;
    std::function<FakeHttpReply(const FakeHttpRequest&)> handler_;
    FakeHttpReply defaultReply_ = FakeHttpReply::text(404, "no reply scripted");
    QList<FakeHttpRequest> requests_;
    QList<std::function<void()>> held_;
    bool released_ = false;
};
