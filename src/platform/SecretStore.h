#pragma once

#include <QByteArray>
#include <QString>

#include <expected>

// Why the keyring could not do what was asked. description() is the sentence a user sees; detail is the
// keyring's own text for the console.
struct SecretStoreError {
    enum class Code { notFound, accessDenied, unavailable, timedOut, wrongThread, failed, abandoned };

    Code code = Code::failed;
    QString detail;

    QString description() const;
    bool operator==(const SecretStoreError&) const = default;
};

// Secret items keyed by account and bucket. The synchronisable bucket and the this-device-only bucket hold
// separate items, so an account can exist in either or both. Calls block until the keyring answers: never
// call them on the GUI thread.
class SecretStore {
public:
    virtual ~SecretStore() = default;

    // Fails with notFound when the bucket has no item for the account.
    virtual std::expected<QByteArray, SecretStoreError> read(const QString& account, bool synchronizable) = 0;
    // Adds the item or replaces its value.
    virtual std::expected<void, SecretStoreError> write(const QString& account, bool synchronizable,
                                                        const QByteArray& value) = 0;
    // Succeeds also when there was no item.
    virtual std::expected<void, SecretStoreError> remove(const QString& account, bool synchronizable) = 0;

    // The caller is going: calls waiting for the keyring now fail with abandoned at once, and the answers
    // that arrive for them afterwards are dropped. Later calls ask the keyring as usual.
    virtual void abandonPending() {}
};
