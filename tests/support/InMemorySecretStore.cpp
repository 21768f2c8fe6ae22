/*
 * Keeps secrets in a hash keyed by account and bucket, and fails on demand. read(), write() and
 * remove() first go through begin(), which runs the test's hook and looks for an injected failure;
 * the hash is touched only if there is none. item(), setItem() and itemCount() skip both, so a
 * test can prepare and inspect the store while failures are set.
 */
#include "support/InMemorySecretStore.h"

std::optional<SecretStoreError> InMemorySecretStore::begin(Operation operation, const QString& account,
                                                           bool synchronizable) {
    std::function<void(Operation, const QString&, bool)> hook;
    {
        QMutexLocker lock(&mutex_);
        // Copied under the lock but called without it: the mutex is not recursive, so a hook that
        // used the store would otherwise deadlock.
        hook = hook_;
    }
    if (hook)
        hook(operation, account, synchronizable);
    QMutexLocker lock(&mutex_);
    // Looked up after the hook has run, so a hook can set or clear the failure of the very
    // operation it was called for. The key includes the bucket: a failing write with
    // synchronizable true leaves writes with false working.
    const auto failure = failures_.constFind({int(operation), synchronizable});
    if (failure == failures_.constEnd())
        return std::nullopt;
    return SecretStoreError{*failure, QStringLiteral("injected failure")};
}

std::expected<QByteArray, SecretStoreError> InMemorySecretStore::read(const QString& account, bool synchronizable) {
    if (auto failure = begin(Operation::read, account, synchronizable))
        return std::unexpected(*failure);
    // begin() has released the lock, so another thread may change the items between that check and
    // this lookup.
    QMutexLocker lock(&mutex_);
    const auto it = items_.constFind({account, synchronizable});
    if (it == items_.constEnd())
        return std::unexpected(SecretStoreError{SecretStoreError::Code::notFound, {}});
    return *it;
}

std::expected<void, SecretStoreError> InMemorySecretStore::write(const QString& account, bool synchronizable,
                                                                  const QByteArray& value) {
    if (auto failure = begin(Operation::write, account, synchronizable))
        return std::unexpected(*failure);
    QMutexLocker lock(&mutex_);
    items_.insert({account, synchronizable}, value);
    return {};
}

std::expected<void, SecretStoreError> InMemorySecretStore::remove(const QString& account, bool synchronizable) {
    if (auto failure = begin(Operation::remove, account, synchronizable))
        return std::unexpected(*failure);
    QMutexLocker lock(&mutex_);
    // Removing an item that is not there succeeds, whereas reading one gives notFound.
    items_.remove({account, synchronizable});
    return {};
}

void InMemorySecretStore::setFailure(Operation operation, bool synchronizable,
                                     std::optional<SecretStoreError::Code> code) {
    QMutexLocker lock(&mutex_);
    if (code)
        failures_.insert({int(operation), synchronizable}, *code);
    else
        failures_.remove({int(operation), synchronizable});
}

void InMemorySecretStore::setHook(std::function<void(Operation, const QString&, bool)> hook) {
    QMutexLocker lock(&mutex_);
    hook_ = std::move(hook);
}

std::optional<QByteArray> InMemorySecretStore::item(const QString& account, bool synchronizable) const {
    QMutexLocker lock(&mutex_);
    const auto it = items_.constFind({account, synchronizable});
    if (it == items_.constEnd())
        return std::nullopt;
    return *it;
}

void InMemorySecretStore::setItem(const QString& account, bool synchronizable, const QByteArray& value) {
    QMutexLocker lock(&mutex_);
    items_.insert({account, synchronizable}, value);
}

int InMemorySecretStore::itemCount() const {
    QMutexLocker lock(&mutex_);
    return int(items_.size());
}
