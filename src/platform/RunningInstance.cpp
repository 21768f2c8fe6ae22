/*
 * Lets one process pass a request to another of the same user over a local socket. send() writes
 * one line and waits for the matching answer; the Listener checks who is calling, reads that line,
 * answers it and only then emits requested. Both ends build their text with requestLine and
 * answerLine, so the two sides agree on the wording. Each connection carries a single request.
 */
#include "platform/RunningInstance.h"

#include "platform/PrivateTemporaryFolder.h"
#include "platform/SingleInstanceLock.h"
#include "platform/SocketPeer.h"

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <sys/socket.h>
#include <unistd.h>

namespace RunningInstance {

namespace {

constexpr int requestTimeoutMs = 2000;
// Longer than every request line; a peer that sends more without a line end is dropped.
constexpr qsizetype longestRequest = 32;

// The socket's other end is a process of this user.
bool isSameUser(const QLocalSocket& socket) {
    return SocketPeer::isThisUser(int(socket.socketDescriptor()));
}

// Writes the whole answer now, or nothing when the caller is gone: a caller that stopped waiting has
// closed its end, and a write to it fails. Qt's own buffered write could not tell.
bool answer(const QLocalSocket& socket, const QByteArray& line) {
    // The descriptor is negative once the socket is closed. MSG_NOSIGNAL turns a write to a closed
    // peer into an error instead of a SIGPIPE that would end the process, and MSG_DONTWAIT keeps a
    // full buffer from blocking the event loop. A partial write counts as failure.
    const auto fd = int(socket.socketDescriptor());
    return fd >= 0 &&
           ::send(fd, line.constData(), size_t(line.size()), MSG_NOSIGNAL | MSG_DONTWAIT) == line.size();
}

QByteArray requestWord(Request request) {
    switch (request) {
    case Request::show:
        return "show";
    case Request::startDictation:
        return "start-dictation";
    case Request::stopDictation:
        return "stop-dictation";
    case Request::toggleDictation:
        return "toggle-dictation";
    case Request::cancelDictation:
        return "cancel-dictation";
    case Request::startSecondaryDictation:
        return "start-secondary-dictation";
    case Request::stopSecondaryDictation:
        return "stop-secondary-dictation";
    case Request::startTolvaEdit:
        return "start-tolva-edit";
    case Request::stopTolvaEdit:
        return "stop-tolva-edit";
    case Request::startTolvaAssistant:
        return "start-tolva-assistant";
    case Request::stopTolvaAssistant:
        return "stop-tolva-assistant";
    case Request::startTolvaPerplexity:
        return "start-tolva-perplexity";
    case Request::stopTolvaPerplexity:
        return "stop-tolva-perplexity";
    }
    return {};
}

} // namespace

QByteArray requestLine(Request request) {
    return requestWord(request) + '\n';
}

QByteArray answerLine(Request request) {
    return request == Request::show ? QByteArray("shown\n") : QByteArray("taken\n");
}

// Compares whole lines, so "show" without its line end is no request. A new Request has to be
// added to this list as well as to requestWord: the compiler does not notice its absence here, and
// the listener would drop the request.
std::optional<Request> requestFromLine(QByteArrayView line) {
    for (const Request request :
         {Request::show, Request::startDictation, Request::stopDictation, Request::toggleDictation,
          Request::cancelDictation, Request::startSecondaryDictation, Request::stopSecondaryDictation,
          Request::startTolvaEdit, Request::stopTolvaEdit, Request::startTolvaAssistant,
          Request::stopTolvaAssistant, Request::startTolvaPerplexity, Request::stopTolvaPerplexity}) {
        if (line == requestLine(request))
            return request;
    }
    return std::nullopt;
}

// An empty path means that the private folder could not be had; listen() and send() both turn it
// down.
QString socketPath() {
    auto path = PrivateTemporaryFolder::filePath(QStringLiteral("instance.socket"));
    return path ? *path : QString();
}

// The path that SingleInstanceLock gives for the data folder comes first, because socketPath()
// depends on this process's environment and differs when XDG_RUNTIME_DIR does.
QString holderSocketPath(const QString& dataFolder) {
    const QString written = SingleInstanceLock::holderSocketPath(dataFolder);
    return written.isEmpty() ? socketPath() : written;
}

Listener::Listener(QObject* parent) : QObject(parent), server_(new QLocalServer(this)) {
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    server_->setMaxPendingConnections(4);
    connect(server_, &QLocalServer::newConnection, this, &Listener::accept);
}

Listener::~Listener() = default;

std::expected<void, QString> Listener::listen(const QString& path) {
    if (path.isEmpty())
        return std::unexpected(QStringLiteral("there is no private folder for its socket"));
    // A socket file left behind by a crash would make listen() fail because the address is in use.
    // This removes the file of a live listener just as well, so the caller must already know that
    // no other instance serves this path.
    QLocalServer::removeServer(path);
    if (!server_->listen(path))
        return std::unexpected(server_->errorString());
    return {};
}

void Listener::accept() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!isSameUser(*socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // A peer that never finishes its request is dropped.
        QTimer::singleShot(requestTimeoutMs, socket, [socket] { socket->abort(); });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
        // The request may have arrived before readyRead was connected, and no further signal would
        // announce it, so one read is tried at once.
        read(socket);
    }
}

// Does nothing until there is something to judge: a complete line, more than 32 bytes, or a closed
// connection. Until then a request arriving in pieces gathers in the socket's buffer.
void Listener::read(QLocalSocket* socket) {
    const bool connected = socket->state() == QLocalSocket::ConnectedState;
    if (!socket->canReadLine() && socket->bytesAvailable() <= longestRequest && connected)
        return;
    disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
    // The longest request, start-secondary-dictation with its line end, has 26 bytes, so this
    // limit of 33 cuts no valid one short. A longer line either leaves bytes behind or matches no
    // request, and is dropped both ways.
    const QByteArray line = socket->readLine(longestRequest + 1);
    // One request per connection, and nothing but the request.
    const auto request = socket->bytesAvailable() == 0 ? requestFromLine(line) : std::nullopt;
    if (!request || !connected) {
        socket->abort();
        return;
    }
    // The answer goes out before the request is acted on. A caller that ran out of time has
    // reported failure and closed its socket, so the write fails and the request is not carried
    // out behind its back.
    if (!answer(*socket, answerLine(*request))) {
        socket->abort();
        return;
    }
    socket->disconnectFromServer();
    Q_EMIT requested(*request);
}

bool send(const QString& path, Request request, int timeoutMs) {
    if (path.isEmpty())
        return false;
    // One deadline covers all the steps: with 2000 ms in all and 300 ms spent connecting, writing
    // and waiting for the answer share the remaining 1700 ms.
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(int(deadline.remainingTime())) || !isSameUser(socket))
        return false;
    socket.write(requestLine(request));
    if (!socket.waitForBytesWritten(int(deadline.remainingTime())))
        return false;
    const QByteArray expected = answerLine(request);
    QByteArray answer;
    // The answer may come in pieces: after "sho" the loop waits for the rest of "shown". It ends
    // at the expected length, at the deadline or when the other end closes, and only an exact
    // match counts as success.
    while (answer.size() < expected.size() && socket.waitForReadyRead(int(deadline.remainingTime())))
        answer += socket.readAll();
    return answer == expected;
}

} // namespace RunningInstance
