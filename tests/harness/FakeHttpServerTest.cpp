/*
 * Tests the fake HTTP server by sending real requests to it with Qt's network client. The helper
 * turns each asynchronous exchange into a blocking call that returns status, error and body, so
 * the tests can compare answers in the order they were scripted and then inspect what the server
 * recorded.
 */
#include "support/FakeHttpServer.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

struct Result {
    int status = 0;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray body;
};

Result send(QNetworkAccessManager& manager, const QByteArray& verb, const QUrl& url,
            const QByteArray& body = {}) {
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    std::unique_ptr<QNetworkReply> reply(manager.sendCustomRequest(request, verb, body));
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Keeps a server that never answers from hanging the test. After 5 s the loop ends with no
    // status attribute, and toInt() then gives 0.
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->error(),
            reply->readAll()};
}

} // namespace

TEST(FakeHttpServer, RecordsRequestsAndAnswersFromTheScriptInOrder) {
    FakeHttpServer server;
    server.enqueue(FakeHttpReply::json(201, R"({"ok":true})"));
    server.enqueue(FakeHttpReply::text(429, "slow down"));
    QNetworkAccessManager manager;

    const Result first = send(manager, "POST", server.url("/v1/chat?x=1"), R"({"model":"m"})");
    const Result second = send(manager, "GET", server.url("/v1/models"));
    // Two replies were queued, so the third request finds the script used up and gets a 404.
    const Result third = send(manager, "GET", server.url("/other"));

    EXPECT_EQ(first.status, 201);
    EXPECT_EQ(first.body, R"({"ok":true})");
    EXPECT_EQ(second.status, 429);
    EXPECT_EQ(third.status, 404);
    ASSERT_EQ(server.requests().size(), 3);
    const FakeHttpRequest& post = server.requests()[0];
    EXPECT_EQ(post.method, "POST");
    EXPECT_EQ(post.target, "/v1/chat?x=1");
    EXPECT_EQ(post.path(), "/v1/chat");
    EXPECT_EQ(post.header("content-type"), "application/json");
    EXPECT_EQ(post.body, R"({"model":"m"})");
    EXPECT_TRUE(post.raw.startsWith("POST /v1/chat?x=1 HTTP/1.1\r\n"));
    EXPECT_TRUE(post.raw.endsWith("\r\n\r\n"
                                  R"({"model":"m"})"));
}

TEST(FakeHttpServer, DroppedConnectionAndDelayedReply) {
    FakeHttpServer server;
    // Qt sends an idempotent request again once when the connection closes before any answer.
    server.setDefaultReply(FakeHttpReply::drop());
    QNetworkAccessManager manager;
    // POST is not idempotent, so Qt does not repeat it and the drop shows up as an error.
    const Result dropped = send(manager, "POST", server.url("/a"), "{}");
    EXPECT_EQ(dropped.error, QNetworkReply::RemoteHostClosedError);
    EXPECT_EQ(dropped.status, 0);

    FakeHttpReply slow = FakeHttpReply::text(200, "late");
    slow.delayMs = 100;
    // A queued reply goes before the default one, so this request is answered although the default
    // is still to drop.
    server.enqueue(slow);
    const Result late = send(manager, "GET", server.url("/b"));
    EXPECT_EQ(late.status, 200);
    EXPECT_EQ(late.body, "late");
}
