#include "platform/RunningInstance.h"

#include "platform/PrivateTemporaryFolder.h"

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <sys/socket.h>
#include <unistd.h>

namespace RunningInstance {

namespace {

constexpr int requestTimeoutMs = 2000;
constexpr qsizetype requestSize = sizeof(showRequest) - 1;

// The socket's other end is a process of this user.
bool isSameUser(const QLocalSocket& socket) {
    struct ucred credentials {};
    socklen_t size = sizeof credentials;
    const auto fd = int(socket.socketDescriptor());
    return fd >= 0 && ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 &&
           size == sizeof credentials && credentials.uid == ::getuid();
}

} // namespace

QString socketPath() {
    auto path = PrivateTemporaryFolder::filePath(QStringLiteral("instance.socket"));
    return path ? *path : QString();
}

Listener::Listener(QObject* parent) : QObject(parent), server_(new QLocalServer(this)) {
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    server_->setMaxPendingConnections(4);
    connect(server_, &QLocalServer::newConnection, this, &Listener::accept);
}

Listener::~Listener() = default;

bool Listener::listen(const QString& path) {
    if (path.isEmpty())
        return false;
    QLocalServer::removeServer(path);
    return server_->listen(path);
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
        read(socket);
    }
}

void Listener::read(QLocalSocket* socket) {
    if (socket->bytesAvailable() < requestSize && socket->state() == QLocalSocket::ConnectedState)
        return;
    const QByteArray request = socket->read(requestSize);
    // One request per connection, and nothing but the request.
    const bool valid = request == QByteArrayView(showRequest) && socket->bytesAvailable() == 0;
    disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
    if (!valid) {
        socket->abort();
        return;
    }
    socket->write(showAnswer);
    socket->flush();
    socket->disconnectFromServer();
    Q_EMIT showRequested();
}

bool askToShow(const QString& path, int timeoutMs) {
    if (path.isEmpty())
        return false;
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(int(deadline.remainingTime())) || !isSameUser(socket))
        return false;
    socket.write(showRequest);
    if (!socket.waitForBytesWritten(int(deadline.remainingTime())))
        return false;
    QByteArray answer;
    while (answer.size() < qsizetype(sizeof(showAnswer) - 1) &&
           socket.waitForReadyRead(int(deadline.remainingTime())))
        answer += socket.readAll();
    return answer == QByteArrayView(showAnswer);
}

} // namespace RunningInstance
