/*
 * Turns asynchronous keyring jobs into calls that block until an answer, a timeout or an
 * abandonment. Each call makes a shared record, posts a job to the keyring thread and sleeps on
 * the record's condition; the job's handler fills the record and wakes the caller. The record has
 * shared ownership because either side may finish with it first. waiting_ holds the records of
 * calls in progress, so that abandonPending() can reach them. Calls from the application's own
 * thread are refused, since waiting there would freeze its event loop.
 */
#include "platform/linux/QtKeychainSecretStore.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMutex>
#include <QScopeGuard>
#include <QThread>
#include <QWaitCondition>

#include <qt6keychain/keychain.h>

#include <memory>

// State shared by one blocked caller and its job. The mutex guards the fields below the condition,
// and the condition is signalled once finished or abandoned has been set.
struct PendingKeyringJob {
    QMutex mutex;
    QWaitCondition condition;
    bool finished = false;
    bool abandoned = false;
    QKeychain::Error error = QKeychain::NoError;
    QString errorString;
    QByteArray data;
};

namespace {

SecretStoreError::Code codeFor(QKeychain::Error error) {
    switch (error) {
    case QKeychain::EntryNotFound:
        return SecretStoreError::Code::notFound;
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser:
        return SecretStoreError::Code::accessDenied;
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
        return SecretStoreError::Code::unavailable;
    // Any other error counts as a plain failure; the library's own text still reaches the caller
    // beside the code.
    default:
        return SecretStoreError::Code::failed;
    }
}

// A store made after another one was gone would queue its jobs behind a thread that no longer runs, so the
// thread lives until the application object goes.
QThread* keyringThread() {
    // Initialising a function-local static is thread-safe, so stores made at the same moment still
    // share one thread.
    static QThread* const thread = [] {
        auto* created = new QThread;
        created->setObjectName(QStringLiteral("keyring"));
        created->start();
        // Runs while the application object is being destroyed. The wait must come before the
        // delete, because destroying a QThread that is still running aborts the program.
        qAddPostRoutine([] {
            thread->quit();
            thread->wait();
            delete thread;
        });
        return created;
    }();
    return thread;
}

} // namespace

QtKeychainSecretStore::QtKeychainSecretStore(const QString& service, int timeoutMs)
    : service_(service), timeoutMs_(timeoutMs), context_(new QObject) {
    // Functions posted to the context run on the thread it lives on. It is created without a
    // parent, since an object with a parent cannot be moved.
    context_->moveToThread(keyringThread());
}

QtKeychainSecretStore::~QtKeychainSecretStore() {
    abandonPending();
    // Jobs already queued hold no reference to the context; a late answer lands in its pending record.
    context_->deleteLater();
}

void QtKeychainSecretStore::abandonPending() {
    // Both mutexes are held together only here, the list's first. run() lets go of the record's
    // mutex before it locks the list again, so the two cannot deadlock.
    QMutexLocker waiting(&waitingMutex_);
    for (const auto& pending : std::as_const(waiting_)) {
        QMutexLocker lock(&pending->mutex);
        pending->abandoned = true;
        pending->condition.wakeAll();
    }
}

QString QtKeychainSecretStore::itemKey(const QString& account, bool synchronizable) {
    // The account "mail" becomes "mail.synchronizable" in the synchronisable bucket and stays
    // "mail" in the other.
    return synchronizable ? account + QStringLiteral(".synchronizable") : account;
}

std::expected<QByteArray, SecretStoreError> QtKeychainSecretStore::read(const QString& account,
                                                                        bool synchronizable) {
    return run(Operation::read, itemKey(account, synchronizable), {});
}

std::expected<void, SecretStoreError>
QtKeychainSecretStore::write(const QString& account, bool synchronizable, const QByteArray& value) {
    const auto result = run(Operation::write, itemKey(account, synchronizable), value);
    if (!result)
        return std::unexpected(result.error());
    return {};
}

std::expected<void, SecretStoreError> QtKeychainSecretStore::remove(const QString& account,
                                                                    bool synchronizable) {
    const auto result = run(Operation::remove, itemKey(account, synchronizable), {});
    // An entry that does not exist counts as removed, so a repeated removal succeeds.
    if (!result && result.error().code != SecretStoreError::Code::notFound)
        return std::unexpected(result.error());
    return {};
}

std::expected<QByteArray, SecretStoreError>
QtKeychainSecretStore::run(Operation operation, const QString& key, const QByteArray& value) {
    const QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread())
        return std::unexpected(SecretStoreError{SecretStoreError::Code::wrongThread, {}});

    auto pending = std::make_shared<PendingKeyringJob>();
    {
        QMutexLocker waiting(&waitingMutex_);
        waiting_.append(pending);
    }
    // The job keeps its own reference: an answer that comes after the wait gave up lands nowhere.
    const auto stopWaiting = qScopeGuard([this, pending] {
        QMutexLocker waiting(&waitingMutex_);
        waiting_.removeOne(pending);
    });
    // Copied so that the job reads no member of a store that may be gone when its turn comes.
    const QString service = service_;
    // Only posts the work and returns. The job is created and started on the keyring thread, whose
    // event loop then serves it.
    QMetaObject::invokeMethod(
        context_,
        [pending, operation, key, value, service] {
            QKeychain::Job* job = nullptr;
            switch (operation) {
            case Operation::read:
                job = new QKeychain::ReadPasswordJob(service);
                break;
            case Operation::write: {
                auto* writeJob = new QKeychain::WritePasswordJob(service);
                writeJob->setBinaryData(value);
                job = writeJob;
                break;
            }
            case Operation::remove:
                job = new QKeychain::DeletePasswordJob(service);
                break;
            }
            job->setKey(key);
            job->setInsecureFallback(false);
            job->setAutoDelete(true);
            // Runs on the keyring thread. The results are copied into the record here because the
            // job deletes itself after this signal.
            QObject::connect(job, &QKeychain::Job::finished, job, [pending](QKeychain::Job* finished) {
                QMutexLocker lock(&pending->mutex);
                pending->error = finished->error();
                pending->errorString = finished->errorString();
                // Only a read job carries data, so a write or a removal leaves the array empty.
                if (auto* readJob = qobject_cast<QKeychain::ReadPasswordJob*>(finished))
                    pending->data = readJob->binaryData();
                pending->finished = true;
                pending->condition.wakeAll();
            });
            job->start();
        },
        Qt::QueuedConnection);

    // Declared after stopWaiting and therefore released before it on every return.
    QMutexLocker lock(&pending->mutex);
    // One deadline covers the whole wait: with 120000 ms, a wake-up without a result after 50
    // seconds leaves 70, not another 120.
    const QDeadlineTimer deadline(timeoutMs_);
    // Tested before the first wait, so an answer that came before the lock was taken is not
    // missed. An answer also wins over an abandonment if both are set.
    while (!pending->finished) {
        if (pending->abandoned)
            return std::unexpected(SecretStoreError{SecretStoreError::Code::abandoned, {}});
        // wait() gives up the mutex while asleep, which lets the job's handler in, and holds it
        // again on return.
        if (!pending->condition.wait(&pending->mutex, deadline))
            return std::unexpected(SecretStoreError{SecretStoreError::Code::timedOut, {}});
    }
    if (pending->error != QKeychain::NoError)
        return std::unexpected(SecretStoreError{codeFor(pending->error), pending->errorString});
    return pending->data;
}
