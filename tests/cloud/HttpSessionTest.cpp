/*
 * Checks the HTTP layer that the cloud clients send through: what goes on the wire, which outcomes
 * count as errors, and how a caller cancels. Each test sends a request built by post and waits for
 * the future, which holds either a response with its status and body or a TransportError.
 * Cancelling works through a second future passed to send, owned by the caller.
 */
#include "cloud/HttpSession.h"
#include "FutureWait.h"
#include "support/FakeHttpServer.h"
#include "support/TestServices.h"

#include <QPromise>
#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Builds a valid request whose three headers are listed in the order that the first test expects
// on the wire. timeoutMs is the idle limit; the overall limit is set separately.
HttpRequest post(const QUrl& url, int timeoutMs = 5000) {
    HttpRequest request;
    request.url = url;
    request.headers = {{"Authorization", "Bearer k"}, {"Content-Type", "application/json"}, {"X-Title", "t"}};
    request.body = R"({"a":1})";
    request.timeoutMs = timeoutMs;
    return request;
}

} // namespace

TEST(HttpSession, SendsHeadersInOrderAndReturnsAnyStatusAsAResponse) {
    TestServices services{AppServices::Layer::features};
    FakeHttpServer server;
    server.enqueue(FakeHttpReply::json(429, R"({"error":"slow down"})"));
    // A 429 still arrives as a response, so judging the status is left to the caller; the error
    // side is for exchanges that failed.
    const HttpSession::Result result = waitFor(services.http().send(post(server.url("/v1/x?q=1"))));

    ASSERT_TRUE(result.has_value()) << result.error().description().toStdString();
    EXPECT_EQ(result->status, 429);
    EXPECT_EQ(result->body, R"({"error":"slow down"})");
    ASSERT_EQ(server.requests().size(), 1);
    const FakeHttpRequest& sent = server.requests().first();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.target, "/v1/x?q=1");
    EXPECT_EQ(sent.body, R"({"a":1})");
    // Order is visible only in the raw bytes. indexOf gives -1 for a header that is not found,
    // which also makes the chained comparison below fail.
    const qsizetype auth = sent.raw.indexOf("Authorization: Bearer k\r\n");
    const qsizetype type = sent.raw.indexOf("Content-Type: application/json\r\n");
    const qsizetype title = sent.raw.indexOf("X-Title: t\r\n");
    EXPECT_TRUE(auth > 0 && auth < type && type < title) << sent.raw.toStdString();
}

TEST(HttpSession, MapsFailedExchangesToTransportErrors) {
    TestServices services{AppServices::Layer::features};
    FakeHttpServer server;
    // Qt re-sends a request once when the connection closes before any reply, so every answer drops.
    server.setDefaultReply(FakeHttpReply::drop());
    // Listening on port 0 makes the system choose a free port. Once closed, nothing listens there,
    // so connecting to it is refused.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 closedPort = closed.serverPort();
    closed.close();

    FakeHttpReply slow = FakeHttpReply::json(200, "{}");
    slow.delayMs = 3000;
    struct Case {
        const char* name;
        std::optional<FakeHttpReply> reply;
        QUrl url;
        TransportError::Kind expected;
        // These defaults let the idle limit fire first. The overall timeout row swaps them to 5000
        // idle and 300 overall, so with a reply delayed by 3000 ms only the overall limit can end
        // the request.
        int idleMs = 300;
        int overallMs = 2400000;
    };
    const QList<Case> cases = {
        {"idle timeout", slow, server.url("/slow"), TransportError::Kind::timedOut},
        {"overall timeout", slow, server.url("/slow"), TransportError::Kind::timedOut, 5000, 300},
        {"dropped connection", std::nullopt, server.url("/drop"),
         TransportError::Kind::networkConnectionLost},
        {"refused connection", std::nullopt, QUrl(QString("http://127.0.0.1:%1/").arg(closedPort)),
         TransportError::Kind::cannotConnectToHost},
        {"unsupported scheme", std::nullopt, QUrl("ftp://127.0.0.1/x"), TransportError::Kind::badURL},
        {"no host", std::nullopt, QUrl("http:///path"), TransportError::Kind::badURL},
    };
    for (const Case& c : cases) {
        // Rows without a reply either fall back to the default drop or fail before they reach the
        // server.
        if (c.reply)
            server.enqueue(*c.reply);
        HttpRequest request = post(c.url, c.idleMs);
        request.overallTimeoutMs = c.overallMs;
        const HttpSession::Result result = waitFor(services.http().send(request));
        ASSERT_FALSE(result.has_value()) << c.name << ": status " << result->status;
        EXPECT_EQ(result.error().kind, c.expected) << c.name;
    }
    EXPECT_EQ(TransportError{TransportError::Kind::timedOut}.description(), "The request timed out.");
}

TEST(HttpSession, ACallerThatGivesUpAbortsTheTransfer) {
    TestServices services{AppServices::Layer::features};
    FakeHttpServer server;
    FakeHttpReply late = FakeHttpReply::json(200, "{}");
    late.delayMs = 60000;
    server.setDefaultReply(late);
    // Stands for a caller still interested in the result; cancelling its future is the signal to
    // give up.
    QPromise<void> caller;
    caller.start();
    QFuture<HttpSession::Result> sent =
        services.http().send(post(server.url("/late"), 120000), caller.future());
    // Cancelling must hit a transfer in progress, so the test first waits until the server has the
    // request.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server.requests().isEmpty(); }, 5000));
    caller.future().cancel();
    // Far below the reply's delay and the request's own timeout.
    const HttpSession::Result result = waitFor(sent, 5000);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind, TransportError::Kind::cancelled);

    // Given up before it was sent: nothing goes out.
    const qsizetype before = server.requests().size();
    // Reuses the future that is already cancelled, so send must report the cancellation without
    // opening an exchange.
    EXPECT_EQ(waitFor(services.http().send(post(server.url("/late")), caller.future()), 5000).error().kind,
              TransportError::Kind::cancelled);
    EXPECT_EQ(server.requests().size(), before);
}
