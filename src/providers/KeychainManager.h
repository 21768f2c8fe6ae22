#pragma once

#include "platform/SecretStore.h"

#include <QFuture>
#include <QMap>
#include <QRecursiveMutex>
#include <QString>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <expected>
#include <optional>
#include <type_traits>

class UserDefaults;

// The vault of provider API keys: one keyring item holding a JSON object from provider raw value to key,
// kept in the synchronisable or the this-device-only bucket as the user chooses. It also takes over keys
// that earlier versions kept in one item per provider, and stores single secrets for other callers.
//
// Every operation blocks on the keyring, so call them off the GUI thread, e.g. through run(). Each one
// holds the vault's lock for its whole read-modify-write, so concurrent callers cannot drop each other's
// keys. Failures come back as false or nothing and are written to the console without any secret.
class KeychainManager {
public:
    using Vault = QMap<QString, QString>;

    static constexpr auto vaultAccount = "corvellan_cloud_provider_vault";
    static constexpr auto legacyAccountPrefix = "corvellan_provider_key_";
    // Where a vault that could not be decoded is kept before a save replaces it.
    static constexpr auto unreadableVaultAccount = "corvellan_cloud_provider_vault_unreadable";
    static constexpr auto syncEnabledKey = "corvellan_icloud_sync_enabled";
    // The value the provider settings store for a provider saved without a key.
    static constexpr auto keylessMarker = "MFZMM_IA_JDE";

    KeychainManager(SecretStore& store, UserDefaults& defaults);
    virtual ~KeychainManager();

    bool isICloudSyncEnabled() const; // true when never set

    // Single items of other callers (e.g. the account token).
    std::optional<QString> readItem(const QString& account, bool synchronizable);
    // Writes the item into the bucket and removes the account's item from the other bucket. A synchronisable
    // save the keyring refuses falls back to this device. A failed save leaves the stored items as they were.
    virtual bool saveItem(const QString& value, const QString& account, bool synchronizable);
    bool deleteItem(const QString& account, bool synchronizable); // true when gone

    Vault loadVault(); // empty when absent or unreadable
    virtual bool saveVault(const Vault& vault);

    // The provider's key, taking over a legacy per-provider item into the vault on the way.
    virtual std::optional<QString> getAPIKey(const QString& provider);
    // The same lookup that tells a keyring that could not be read from one that holds no key.
    std::expected<std::optional<QString>, SecretStoreError> lookupAPIKey(const QString& provider);
    // Stores one provider's key within a single locked read-modify-write of the vault.
    virtual std::expected<void, SecretStoreError> setAPIKey(const QString& provider, const QString& key);
    virtual bool deleteAPIKey(const QString& provider);
    virtual void migrateLegacyKeys();
    // Moves the vault into the given bucket; true when there was nothing to move or it moved.
    virtual bool migrateVault(bool toSynchronizable);
    void deleteAllKeys();

    static QString legacyAccount(const QString& provider);

    // Runs work(*this) on the vault's own thread, one call at a time in submission order.
    template <typename Work> QFuture<std::invoke_result_t<Work, KeychainManager&>> run(Work work) {
        return QtConcurrent::run(&pool_, [this, work = std::move(work)]() mutable { return work(*this); });
    }

private:
    struct VaultContents {
        Vault vault;
        std::optional<bool> bucket; // where it was found (true = synchronisable)
        bool unreadable = false;
        QByteArray raw;
    };

    std::expected<std::optional<QByteArray>, SecretStoreError> fetch(const QString& account,
                                                                     bool synchronizable);
    std::expected<bool, SecretStoreError> store(const QByteArray& value, const QString& account,
                                                bool synchronizable); // the bucket it landed in
    std::expected<void, SecretStoreError> erase(const QString& account, bool synchronizable);
    std::expected<VaultContents, SecretStoreError> readVault();
    std::expected<void, SecretStoreError> backUpIfUnreadable(const VaultContents& contents);
    static QString unreadableCopyAccount(int copy);
    std::expected<void, SecretStoreError> writeVault(const Vault& vault);
    std::expected<std::optional<QString>, SecretStoreError> readLegacyKey(const QString& provider);
    void eraseLegacyKey(const QString& provider);

    SecretStore& store_;
    UserDefaults& defaults_;
    QRecursiveMutex mutex_;
    QThreadPool pool_;
    std::atomic<bool> closing_ = false; // set when the manager goes: queued work asks the keyring nothing
};
