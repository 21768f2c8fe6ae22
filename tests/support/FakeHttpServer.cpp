/*
 * Plays an HTTP/1.1 server on a loopback port, driven by the event loop. Bytes of each connection
 * gather in buffers_ until takeRequest can cut a whole request off the front; onReadyRead then
 * records it, signals it and has answer reply. A reply can be delayed, dropped or stopped halfway,
 * in which case its ending waits in held_ until releaseHeld runs it.
 */
#include "support/FakeHttpServer.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <utility>

namespace {

const char* reasonPhrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 206:
        return "Partial Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

// Parses one whole request from the front of buffer; false while more bytes are needed.
bool takeRequest(QByteArray& buffer, FakeHttpRequest& out) {
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return false;
    // Splitting at the line feed leaves a carriage return on the lines, which trimmed removes.
    // value() gives an empty string for a missing part, so a malformed request line yields empty
    // fields.
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    FakeHttpRequest request;
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.target = first.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    qsizetype consumed = headerEnd + 4;
    if (request.header("Transfer-Encoding").toLower().contains("chunked")) {
        QByteArray body;
        // Nothing leaves the buffer until the last chunk is there, so each new arrival parses the
        // request from its start. For "5\r\nhello\r\n0\r\n\r\n", pos moves 10 bytes past the first
        // chunk and 5 past the last one.
        qsizetype pos = consumed;
        for (;;) {
            const qsizetype lineEnd = buffer.indexOf("\r\n", pos);
            if (lineEnd < 0)
                return false;
            bool ok = false;
            const qsizetype size =
                buffer.mid(pos, lineEnd - pos).split(';').value(0).trimmed().toLongLong(&ok, 16);
            if (!ok)
                return false;
            // The extra 2 bytes are the line break that closes a chunk; for the last chunk they
            // are the empty line ending the body.
            if (buffer.size() < lineEnd + 2 + size + 2)
                return false;
            if (size == 0) {
                pos = lineEnd + 4; // no trailers are sent by our clients
                break;
            }
            body.append(buffer.mid(lineEnd + 2, size));
            pos = lineEnd + 2 + size + 2;
        }
        request.body = body;
        consumed = pos;
    } else {
        // A missing Content-Length converts to 0, so such a request ends with its headers.
        const qsizetype length = request.header("Content-Length").toLongLong();
        if (buffer.size() < consumed + length)
            return false;
        request.body = buffer.mid(consumed, length);
        consumed += length;
    }
    // The raw copy has to be taken before the bytes are removed. What remains in the buffer is the
    // start of the next request on the same connection.
    request.raw = buffer.left(consumed);
    buffer.remove(0, consumed);
    out = request;
    return true;
}

} // namespace

QByteArray FakeHttpRequest::header(const QByteArray& name) const {
    // Names match in any case and the first match wins; an absent header gives an empty array.
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

QByteArray FakeHttpRequest::path() const {
    const qsizetype q = target.indexOf('?');
    return q < 0 ? target : target.left(q);
}

QUrl FakeHttpRequest::url() const {
    // The host is fixed and carries no port, so the result serves to read the path and query, not
    // to reach this server.
    return QUrl(QString::fromUtf8("http://127.0.0.1" + target));
}

FakeHttpReply FakeHttpReply::json(int status, const QByteArray& body) {
    return FakeHttpReply{status, {{"Content-Type", "application/json"}}, body};
}

FakeHttpReply FakeHttpReply::text(int status, const QByteArray& body) {
    return FakeHttpReply{status, {{"Content-Type", "text/plain"}}, body};
}

FakeHttpReply FakeHttpReply::drop() {
    FakeHttpReply reply;
    reply.dropConnection = true;
    return reply;
}

FakeHttpServer::FakeHttpServer(QObject* parent) : QObject(parent) {
    connect(&server_, &QTcpServer::newConnection, this, [this] {
        // Several connections may be waiting by the time the slot runs, so all are taken.
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            buffers_.insert(socket, {});
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                buffers_.remove(socket);
                // Deleted later because the socket is still emitting this signal.
                socket->deleteLater();
            });
        }
    });
    // Port 0 lets the system choose a free port, which port() then reports.
    server_.listen(QHostAddress::LocalHost, 0);
}

FakeHttpServer::~FakeHttpServer() {
    // Sockets are children of the server, which outlives the other members: let them go first.
    const QList<QTcpSocket*> sockets = buffers_.keys();
    for (QTcpSocket* socket : sockets) {
        // Deleting an open socket can emit disconnected; without this, the slot would still run
        // and change buffers_ during teardown.
        socket->disconnect(this);
        delete socket;
    }
    server_.close();
}

quint16 FakeHttpServer::port() const {
    return server_.serverPort();
}

QUrl FakeHttpServer::url(const QString& path) const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path));
}

void FakeHttpServer::enqueue(const FakeHttpReply& reply) {
    queue_.append(reply);
}

void FakeHttpServer::setHandler(std::function<FakeHttpReply(const FakeHttpRequest&)> handler) {
    handler_ = std::move(handler);
}

void FakeHttpServer::setDefaultReply(const FakeHttpReply& reply) {
    defaultReply_ = reply;
}

void FakeHttpServer::releaseHeld() {
    // This stays set, so replies sent after the release are no longer held.
    released_ = true;
    // The list is emptied first, so nothing a callback sets off can change the list being walked.
    const auto held = std::exchange(held_, {});
    for (const auto& finish : held)
        finish();
}

bool FakeHttpServer::waitForRequests(int count, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    // Counts all requests since the server was created, not just those arriving during the call.
    // The short inner loops let the sockets deliver while it waits.
    while (requests_.size() < count && !deadline.hasExpired()) {
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return requests_.size() >= count;
}

void FakeHttpServer::onReadyRead(QTcpSocket* socket) {
    QByteArray& buffer = buffers_[socket];
    buffer.append(socket->readAll());
    FakeHttpRequest request;
    // One read may bring several requests, or only part of one, which then waits for the next
    // read.
    while (takeRequest(buffer, request)) {
        requests_.append(request);
        Q_EMIT requestReceived(request);
        answer(socket, request);
    }
}

void FakeHttpServer::answer(QTcpSocket* socket, const FakeHttpRequest& request) {
    // Queued replies go first and are used once each; the handler is asked only when the queue is
    // empty, and the default reply serves when no handler is set.
    FakeHttpReply reply = !queue_.isEmpty() ? queue_.takeFirst()
                          : handler_        ? handler_(request)
                                            : defaultReply_;
    // A delayed or held reply may run after the client has gone and its socket was deleted; the
    // guard is null then.
    QPointer<QTcpSocket> guard(socket);
    auto send = [this, guard, reply] {
        if (!guard)
            return;
        if (reply.dropConnection) {
            guard->abort();
            return;
        }
        QByteArray out =
            "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
        bool hasLength = false;
        for (const auto& [key, value] : reply.headers) {
            // A length given by the reply itself is sent as it stands, and none is added.
            hasLength |= key.compare("Content-Length", Qt::CaseInsensitive) == 0;
            out += key + ": " + value + "\r\n";
        }
        if (reply.withoutLength)
            out += "Connection: close\r\n";
        else if (!hasLength)
            out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
        const bool hold = reply.holdMidBody && !released_;
        // A held body of 7 bytes sends 3 now and leaves 4 for later.
        const qsizetype firstPart = hold ? reply.body.size() / 2 : reply.body.size();
        out += "\r\n" + reply.body.first(firstPart);
        guard->write(out);
        guard->flush();
        // While a reply without a length is held, its body goes on a byte at a time: a client reports
        // progress at most every so often, and a first half that arrives within that time would otherwise be
        // reported only at the end.
        auto sent = std::make_shared<qsizetype>(firstPart);
        QPointer<QTimer> trickle;
        if (hold && reply.withoutLength) {
            // As a child of the socket, the timer goes away with the connection.
            trickle = new QTimer(guard);
            connect(trickle, &QTimer::timeout, guard, [guard, reply, sent] {
                // The last byte is left for finish, so the body cannot be complete before the
                // release. Of 10 bytes, 5 go out at once and at most 4 trickle.
                if (*sent + 1 < reply.body.size())
                    guard->write(reply.body.sliced((*sent)++, 1));
            });
            trickle->start(150);
        }
        auto finish = [guard, reply, sent, trickle] {
            if (trickle)
                trickle->stop();
            if (!guard)
                return;
            // sent is shared with the trickle timer, so this continues exactly where it stopped:
            // after 5 bytes and three ticks, the last 2 are written.
            guard->write(reply.body.sliced(*sent));
            guard->flush();
            // With no length announced, closing the connection is what marks the end of the body.
            // disconnectFromHost first lets the written bytes go out.
            if (reply.withoutLength)
                guard->disconnectFromHost();
        };
        if (hold)
            held_.append(finish);
        else
            finish();
    };
    // Without a delay, the reply is written before answer returns. A delayed one is tied to the
    // server and is cancelled when that is destroyed.
    if (reply.delayMs > 0)
        QTimer::singleShot(reply.delayMs, this, send);
    else
        send();
}
