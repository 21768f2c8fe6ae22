#pragma once

#include "platform/SecretStore.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QPair>

#include <functional>
#include <optional>

// A keyring in memory whose operations can be made to fail, per operation and bucket, to test what callers
// keep when the keyring refuses. Safe from any thread.
class InMemorySecretStore final : public SecretStore {
public:
    enum class Operation { read, write, remove };

    std::expected<QByteArray, SecretStoreError> read(const QString& account, bool synchronizable) override;
    std::expected<void, SecretStoreError> write(const QString& account, bool synchronizable,
                                                const QByteArray& value) override;
    std::expected<void, SecretStoreError> remove(const QString& account, bool synchronizable) override;

    // Every later call of operation on bucket fails with code, until cleared with std::nullopt.
    void setFailure(Operation operation, bool synchronizable,
                    std::optional<SecretStoreError::Code> code = SecretStoreError::Code::failed);
    // Called before each operation, outside the store's lock.
    void setHook(std::function<void(Operation, const QString& account, bool synchronizable)> hook);

    std::optional<QByteArray> item(const QString& account, bool synchronizable) const;
    void setItem(const QString& account, bool synchronizable, const QByteArray& value);
    int itemCount() const;

private:
    using Key = QPair<QString, bool>;
    std::optional<SecretStoreError> begin(Operation operation, const QString& account, bool synchronizable);

    mutable QMutex mutex_;
    QHash<Key, QByteArray> items_;
    QHash<QPair<int, bool>, SecretStoreError::Code> failures_;
    std::function<void(Operation, const QString&, bool)> hook_;
};
