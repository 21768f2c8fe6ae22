#pragma once

#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

// How a second launch reaches the one running instance: a local socket in the private runtime folder
// (mode 0700) beside the instance lock. The running instance answers one request only, to show its main
// window, and only from a process of the same user; every other connection is closed unanswered.
namespace RunningInstance {

inline constexpr char showRequest[] = "show\n";
inline constexpr char showAnswer[] = "shown\n";

// Where the running instance listens; empty when the private folder cannot be made.
QString socketPath();

// The running instance's side. Listens until destroyed.
class Listener : public QObject {
    Q_OBJECT
public:
    explicit Listener(QObject* parent = nullptr);
    ~Listener() override;

    // Listens at path; a socket file left there by an instance that died is replaced. The caller holds
    // the instance lock, so no live instance listens there.
    bool listen(const QString& path);

Q_SIGNALS:
    void showRequested();

private:
    void accept();
    void read(QLocalSocket* socket);

    QLocalServer* server_;
};

// The second launch's side: asks the instance at path to show its window and waits at most timeoutMs for
// its answer. False when nothing answered (no instance yet, another user's socket, an unexpected reply).
bool askToShow(const QString& path, int timeoutMs);

} // namespace RunningInstance
