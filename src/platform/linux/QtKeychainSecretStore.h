#pragma once

#include "platform/SecretStore.h"

#include <QList>
#include <QMutex>

#include <memory>

class QObject;
struct PendingKeyringJob;

// Secrets in the Secret Service keyring (GNOME Keyring, KWallet) through QtKeychain. Linux keyrings do not
// synchronise between machines, so the synchronisable bucket is kept as a second item name. There is no
// plain-text fallback: without a keyring every call fails.
//
// QtKeychain runs its jobs one at a time through a process-wide queue bound to the thread of its first job,
// so every store of the process runs its jobs on one shared thread that outlives them all; callers block on
// their own (non-GUI) thread meanwhile.
class QtKeychainSecretStore final : public SecretStore {
public:
    static constexpr auto defaultService = "com.corvellan.Corvellan";

    // timeoutMs bounds each call; a locked keyring may wait for the user's password.
    explicit QtKeychainSecretStore(const QString& service = QString::fromLatin1(defaultService),
                                   int timeoutMs = 120000);
    ~QtKeychainSecretStore() override;

    std::expected<QByteArray, SecretStoreError> read(const QString& account, bool synchronizable) override;
    std::expected<void, SecretStoreError> write(const QString& account, bool synchronizable,
                                                const QByteArray& value) override;
    std::expected<void, SecretStoreError> remove(const QString& account, bool synchronizable) override;
    void abandonPending() override;

    // The keyring item name of an account in a bucket.
    static QString itemKey(const QString& account, bool synchronizable);

private:
    enum class Operation { read, write, remove };
    std::expected<QByteArray, SecretStoreError> run(Operation operation, const QString& key,
                                                    const QByteArray& value);

    QString service_;
    int timeoutMs_;
    QObject* context_ = nullptr; // lives on the shared keyring thread
    QMutex waitingMutex_;
    QList<std::shared_ptr<PendingKeyringJob>> waiting_;
};
