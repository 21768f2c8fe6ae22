/*
 * Keeps provider API keys together as one JSON object in a secret store item, and moves keys held
 * in one item per provider into it. A public operation takes mutex_, loads the vault with
 * readVault, changes the map and puts it back with writeVault; the private helpers take no lock
 * and rely on their caller for it. Below them, fetch, store and erase talk to the store, log
 * failures and refuse work once closing_ is set. Errors travel upwards as SecretStoreError until a
 * public method returns them or folds them into false or nothing. An item that is absent is kept
 * apart from one that could not be read, because writing over the latter could lose keys.
 */
#include "providers/KeychainManager.h"

#include "platform/SecretStore.h"
#include "platform/UserDefaults.h"
#include "providers/ProviderType.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

namespace {

// Upper limit, in milliseconds, of one wait for the pool in the destructor before pending lookups
// are abandoned again.
constexpr int abandonPollMs = 50;

std::optional<QString> decodeUtf8(const QByteArray& bytes) {
    // Stateless makes a sequence cut off at the end of the bytes an error instead of something
    // held back for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The named type matters: decode() returns a lazy object, and the conversion to QString does
    // the work. With auto, hasError() would be asked before anything had been decoded.
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// Accepts nothing but an object whose values are strings. One wrong value rejects the whole vault,
// as in {"a":"k","b":1}, so that the entry is not silently dropped by the next save. The error
// text names the key or the offset and leaves the value out, since it ends up in the log.
std::expected<KeychainManager::Vault, QString> decodeVault(const QByteArray& bytes) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return std::unexpected(error.errorString() + QStringLiteral(" at offset ") +
                               QString::number(error.offset));
    if (!document.isObject())
        return std::unexpected(QStringLiteral("the vault is not a JSON object"));
    KeychainManager::Vault vault;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it.value().isString())
            return std::unexpected(QStringLiteral("the value of '%1' is not a string").arg(it.key()));
        vault.insert(it.key(), it.value().toString());
    }
    return vault;
}

// Takes the account and the error but not the value, so no secret can reach the log through it.
// The strings go into one arg() call, which fills the places in a single pass; a percent sign
// inside an account or detail is not mistaken for a place.
void logFailure(const QString& what, const QString& account, const SecretStoreError& error) {
    qInfo().noquote() << QStringLiteral("[KeychainManager] ❌ %1 %2: %3%4")
                             .arg(what, account, error.description(),
                                  error.detail.isEmpty() ? QString()
                                                         : QStringLiteral(" (%1)").arg(error.detail));
}

QString bucketName(bool synchronizable) {
    return synchronizable ? QStringLiteral("(synchronisable)") : QStringLiteral("(this device)");
}

} // namespace

KeychainManager::KeychainManager(SecretStore& store, UserDefaults& defaults)
    : store_(store), defaults_(defaults) {
    // A single thread turns the pool into a queue, so a lookup submitted after a save sees what
    // that save did.
    pool_.setMaxThreadCount(1);
}

KeychainManager::~KeychainManager() {
    // A lookup the keyring never answers would otherwise hold the quit for the keyring's whole timeout:
    // what waits is woken (again, should a job slip into a wait meanwhile) and what is queued fails fast.
    closing_ = true;
    // A job may have passed the closing_ check just before the flag was set and start waiting
    // after the first abandon, hence the repetition. The loop must finish before the members go,
    // because queued jobs hold this.
    do
        store_.abandonPending();
    while (!pool_.waitForDone(abandonPollMs));
}

QString KeychainManager::legacyAccount(const QString& provider) {
    return QLatin1String(legacyAccountPrefix) + provider;
}

bool KeychainManager::isICloudSyncEnabled() const {
    return defaults_.boolValue(QLatin1String(syncEnabledKey), true);
}

// Gives three answers: a value, an empty optional when the store says notFound, or an error.
// Callers test the outer result for failure and the inner one for absence, and must not treat the
// first as the second.
std::expected<std::optional<QByteArray>, SecretStoreError> KeychainManager::fetch(const QString& account,
                                                                                  bool synchronizable) {
    if (closing_)
        return std::unexpected(SecretStoreError{SecretStoreError::Code::abandoned, {}});
    auto value = store_.read(account, synchronizable);
    if (value)
        return std::optional<QByteArray>(*value);
    if (value.error().code == SecretStoreError::Code::notFound)
        return std::optional<QByteArray>();
    logFailure(QStringLiteral("Could not read"), account + u' ' + bucketName(synchronizable), value.error());
    return std::unexpected(value.error());
}

// Returns the bucket the value ended up in, which may differ from the one asked for. If a
// synchronisable write is refused, the value is tried once more in the device bucket; a refused
// device write has no further fallback.
std::expected<bool, SecretStoreError> KeychainManager::store(const QByteArray& value, const QString& account,
                                                             bool synchronizable) {
    // Writing before removing the other bucket's copy means a failed save never loses the old item.
    if (closing_)
        return std::unexpected(SecretStoreError{SecretStoreError::Code::abandoned, {}});
    bool landed = synchronizable;
    auto written = store_.write(account, synchronizable, value);
    if (!written) {
        logFailure(QStringLiteral("Could not store"), account + u' ' + bucketName(synchronizable),
                   written.error());
        if (!synchronizable)
            return std::unexpected(written.error());
        landed = false;
        written = store_.write(account, false, value);
        if (!written) {
            logFailure(QStringLiteral("Could not store"), account + u' ' + bucketName(false),
                       written.error());
            return std::unexpected(written.error());
        }
    }
    // The bucket to clear follows from where the value landed, not from the request. After a
    // fallback landed is false, so the synchronisable copy is removed and the new local one stays.
    if (auto removed = erase(account, !landed); !removed)
        return std::unexpected(removed.error());
    return landed;
}

// Logs a failed removal as well as returning it, because eraseLegacyKey and deleteAllKeys drop
// some results and the log line is then the one trace.
std::expected<void, SecretStoreError> KeychainManager::erase(const QString& account, bool synchronizable) {
    if (closing_)
        return std::unexpected(SecretStoreError{SecretStoreError::Code::abandoned, {}});
    auto removed = store_.remove(account, synchronizable);
    if (!removed)
        logFailure(QStringLiteral("Could not delete"), account + u' ' + bucketName(synchronizable),
                   removed.error());
    return removed;
}

// An absent item, a failed read and bytes that are not valid UTF-8 come back alike as nothing.
std::optional<QString> KeychainManager::readItem(const QString& account, bool synchronizable) {
    QMutexLocker lock(&mutex_);
    const auto value = fetch(account, synchronizable);
    if (!value || !*value)
        return std::nullopt;
    return decodeUtf8(**value);
}

// has_value() asks whether the save worked, not which bucket was used: a save that fell back to
// this device holds the value false, yet this returns true.
bool KeychainManager::saveItem(const QString& value, const QString& account, bool synchronizable) {
    QMutexLocker lock(&mutex_);
    return store(value.toUtf8(), account, synchronizable).has_value();
}

bool KeychainManager::deleteItem(const QString& account, bool synchronizable) {
    QMutexLocker lock(&mutex_);
    return erase(account, synchronizable).has_value();
}

// Looks in the bucket the user's setting prefers, then in the other, and stops at the first item
// found. A read failure ends the search instead of counting as absent, or a caller would save a
// nearly empty vault over a full one. If neither bucket has an item, the result is an empty vault
// with no bucket set.
std::expected<KeychainManager::VaultContents, SecretStoreError> KeychainManager::readVault() {
    const bool preferred = isICloudSyncEnabled();
    for (bool bucket : {preferred, !preferred}) {
        const auto raw = fetch(QLatin1String(vaultAccount), bucket);
        if (!raw)
            return std::unexpected(raw.error());
        if (!*raw)
            continue;
        VaultContents contents;
        contents.bucket = bucket;
        contents.raw = **raw;
        if (auto vault = decodeVault(contents.raw)) {
            contents.vault = *vault;
        } else {
            qInfo().noquote() << QStringLiteral("[KeychainManager] ❌ Failed to decode vault: ") +
                                     vault.error();
            // Still a successful read: the flag and the raw bytes let backUpIfUnreadable keep the
            // item before a caller writes.
            contents.unreadable = true;
        }
        return contents;
    }
    return VaultContents{};
}

// Must run between readVault and writeVault, and the write must be skipped if this fails. It does
// nothing for a vault that decoded or was not found.
std::expected<void, SecretStoreError> KeychainManager::backUpIfUnreadable(const VaultContents& contents) {
    if (!contents.unreadable || !contents.bucket)
        return {};
    // The first free copy: a later unreadable vault never replaces the copy of an earlier one.
    int copy = 1;
    // With copies 1 and 2 present the loop stops at 3. A slot that cannot be read ends the
    // attempt, since it may be occupied.
    for (;; ++copy) {
        const auto existing = fetch(unreadableCopyAccount(copy), *contents.bucket);
        if (!existing)
            return std::unexpected(existing.error());
        if (!*existing)
            break;
    }
    // Goes to store_ directly because store() would also remove the item of the same name from the
    // other bucket, which may be a different backup.
    auto written = store_.write(unreadableCopyAccount(copy), *contents.bucket, contents.raw);
    if (!written)
        logFailure(QStringLiteral("Could not keep the unreadable vault in"), unreadableCopyAccount(copy),
                   written.error());
    return written;
}

// Numbered rather than dated, so Delete All finds every copy without a listing of the keyring.
QString KeychainManager::unreadableCopyAccount(int copy) {
    // Copy 1 has the plain account name, copy 2 the same name with _2 added.
    const QString first = QLatin1String(unreadableVaultAccount);
    return copy == 1 ? first : first + u'_' + QString::number(copy);
}

// Writes to the bucket the setting prefers now, wherever the vault was read from. A vault found in
// the other bucket thus moves, as store() clears the old place.
std::expected<void, SecretStoreError> KeychainManager::writeVault(const Vault& vault) {
    QJsonObject object;
    for (auto it = vault.begin(); it != vault.end(); ++it)
        object.insert(it.key(), it.value());
    const auto stored = store(QJsonDocument(object).toJson(QJsonDocument::Compact),
                              QLatin1String(vaultAccount), isICloudSyncEnabled());
    if (!stored)
        return std::unexpected(stored.error());
    return {};
}

KeychainManager::Vault KeychainManager::loadVault() {
    QMutexLocker lock(&mutex_);
    const auto contents = readVault();
    return contents ? contents->vault : Vault{};
}

// Replaces the whole vault with the given map without merging. To change one provider, use
// setAPIKey, which reads and writes under one lock.
bool KeychainManager::saveVault(const Vault& vault) {
    QMutexLocker lock(&mutex_);
    return writeVault(vault).has_value();
}

// A failure is remembered and reported only if no bucket yields a key: refused plus found gives
// the key, refused plus absent gives the error. An item that is not valid UTF-8 is passed over
// like an absent one.
std::expected<std::optional<QString>, SecretStoreError>
KeychainManager::readLegacyKey(const QString& provider) {
    // A bucket that cannot be read does not hide a key the other one holds.
    const bool preferred = isICloudSyncEnabled();
    std::optional<SecretStoreError> failure;
    for (bool bucket : {preferred, !preferred}) {
        const auto value = fetch(legacyAccount(provider), bucket);
        if (!value) {
            failure = value.error();
            continue;
        }
        if (!*value)
            continue;
        if (auto text = decodeUtf8(**value))
            return text;
    }
    if (failure)
        return std::unexpected(*failure);
    return std::optional<QString>();
}

// Results are dropped. After a takeover, a leftover item is outranked by the vault entry, which
// lookups check first.
void KeychainManager::eraseLegacyKey(const QString& provider) {
    erase(legacyAccount(provider), true);
    erase(legacyAccount(provider), false);
}

std::optional<QString> KeychainManager::getAPIKey(const QString& provider) {
    return lookupAPIKey(provider).value_or(std::nullopt);
}

// The vault wins over a legacy item. A vault that cannot be read does not end the lookup, since
// the legacy item may still hold the key.
std::expected<std::optional<QString>, SecretStoreError>
KeychainManager::lookupAPIKey(const QString& provider) {
    QMutexLocker lock(&mutex_);
    auto contents = readVault();
    if (contents && contents->vault.contains(provider))
        return std::optional<QString>(contents->vault.value(provider));

    const auto legacy = readLegacyKey(provider);
    // No legacy key exists here, so an unreadable vault has to be reported: the key may be inside
    // it.
    if (legacy && !*legacy) {
        if (!contents)
            return std::unexpected(contents.error());
        return std::optional<QString>();
    }
    if (!legacy)
        return std::unexpected(legacy.error());
    // A vault that could not be read is never overwritten; the legacy item then stays for the next try.
    if (contents && backUpIfUnreadable(*contents)) {
        // The legacy item goes only after the vault write succeeded, so the key is stored
        // somewhere at each step. If the takeover fails, the key is still returned below.
        contents->vault.insert(provider, **legacy);
        if (writeVault(contents->vault))
            eraseLegacyKey(provider);
    }
    return *legacy;
}

// Gives up when the vault cannot be read. When it was read but not decoded, the raw item is backed
// up and the new vault starts with this key alone.
std::expected<void, SecretStoreError> KeychainManager::setAPIKey(const QString& provider,
                                                                 const QString& key) {
    QMutexLocker lock(&mutex_);
    auto contents = readVault();
    if (!contents)
        return std::unexpected(contents.error());
    if (auto kept = backUpIfUnreadable(*contents); !kept)
        return kept;
    contents->vault.insert(provider, key);
    return writeVault(contents->vault);
}

bool KeychainManager::deleteAPIKey(const QString& provider) {
    QMutexLocker lock(&mutex_);
    auto contents = readVault();
    if (!contents || !backUpIfUnreadable(*contents))
        return false;
    contents->vault.remove(provider);
    // Without this, the next lookupAPIKey would find the old item and put the deleted key back
    // into the vault.
    eraseLegacyKey(provider);
    return writeVault(contents->vault).has_value();
}

// Gathers the legacy keys first and writes the vault once, then erases the items taken over.
// Stopping before that write leaves the legacy items in place for another run.
void KeychainManager::migrateLegacyKeys() {
    QMutexLocker lock(&mutex_);
    auto contents = readVault();
    if (!contents)
        return;
    QStringList takenOver;
    for (ProviderType type : ProviderType::allCases()) {
        const QString provider = type.toRawValue();
        if (contents->vault.contains(provider))
            continue;
        if (const auto legacy = readLegacyKey(provider); legacy && *legacy) {
            contents->vault.insert(provider, **legacy);
            takenOver.append(provider);
        }
    }
    // The order of the tests counts: the backup has to succeed before the write is tried.
    if (takenOver.isEmpty() || !backUpIfUnreadable(*contents) || !writeVault(contents->vault))
        return;
    for (const QString& provider : takenOver)
        eraseLegacyKey(provider);
}

// Copies the raw bytes without decoding them, so a vault that cannot be decoded moves intact. The
// source is the opposite of the target bucket; the sync setting is neither read nor changed here.
bool KeychainManager::migrateVault(bool toSynchronizable) {
    QMutexLocker lock(&mutex_);
    const auto raw = fetch(QLatin1String(vaultAccount), !toSynchronizable);
    if (!raw)
        return false;
    if (!*raw)
        return true;
    // store() removes the copy in the other bucket only after the vault landed; when a synchronisable save
    // falls back to this device, the local item is the vault's only copy and stays.
    return store(**raw, QLatin1String(vaultAccount), toSynchronizable).has_value();
}

void KeychainManager::deleteAllKeys() {
    QMutexLocker lock(&mutex_);
    for (bool bucket : {true, false}) {
        erase(QLatin1String(vaultAccount), bucket);
        // Copies are numbered without gaps from 1, so the first missing number ends the search. A
        // failed read or removal ends it too.
        for (int copy = 1;; ++copy) {
            const QString account = unreadableCopyAccount(copy);
            if (!fetch(account, bucket).value_or(std::nullopt) || !erase(account, bucket))
                break;
        }
    }
    for (ProviderType type : ProviderType::allCases())
        eraseLegacyKey(type.toRawValue());
}
