#pragma once

#include <QObject>
#include <QString>

#include <expected>
#include <optional>

class QLocalServer;
class QLocalSocket;

// How a second launch reaches the one running instance: a local socket in the private runtime folder
// (mode 0700), whose path the instance lock's file gives. A connection carries one request line and gets
// one answer line, and only from a process of the same user; anything else is closed unanswered. A request
// is carried out only once its answer went out: a caller that gave up and closed has nothing done.
namespace RunningInstance {

enum class Request {
    show,
    startDictation,
    stopDictation,
    toggleDictation,
    cancelDictation,
    startSecondaryDictation,
    stopSecondaryDictation,
    startTolvaEdit,
    stopTolvaEdit,
    startTolvaAssistant,
    stopTolvaAssistant,
    startTolvaPerplexity,
    stopTolvaPerplexity,
};

// The request's line on the socket, and the line the running instance answers once it has taken it.
QByteArray requestLine(Request request);
QByteArray answerLine(Request request);
std::optional<Request> requestFromLine(QByteArrayView line);

// Where this instance listens; empty when the private folder cannot be made.
QString socketPath();
// Where the instance that holds the lock of dataFolder listens: the path it wrote beside its lock, else
// (it could not write it) where this process would listen.
QString holderSocketPath(const QString& dataFolder);

// The running instance's side. Listens until destroyed.
class Listener : public QObject {
    Q_OBJECT
public:
    explicit Listener(QObject* parent = nullptr);
    ~Listener() override;

    // Listens at path; a socket file left there by an instance that died is replaced. The caller holds
    // the instance lock, so no live instance listens there. The error says why it cannot listen.
    std::expected<void, QString> listen(const QString& path);

Q_SIGNALS:
    // After the answer went out.
    void requested(RunningInstance::Request request);

private:
    void accept();
    void read(QLocalSocket* socket);

    QLocalServer* server_;
};

// The second launch's side: hands the request to the instance at path and waits at most timeoutMs for
// its answer. False when nothing answered (no instance yet, another user's socket, an unexpected reply).
bool send(const QString& path, Request request, int timeoutMs);

} // namespace RunningInstance
