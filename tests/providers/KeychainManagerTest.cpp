/*
 * Exercises a vault of provider keys, stored as one JSON object, against an in-memory secret store
 * with two buckets told apart by a bool. The fixture drives the manager and then looks into the
 * store directly, so what was written is checked apart from what the manager reads back. Failures
 * set on the store last until they are lifted, which makes the order of steps within a test
 * matter. The last test uses a store whose reads, writes and removals block, to check that
 * destroying the manager ends lookups still waiting.
 */
#include "providers/KeychainManager.h"
#include "platform/UserDefaults.h"
#include "support/InMemorySecretStore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QSemaphore>
#include <QWaitCondition>
#include <QtConcurrent/QtConcurrentRun>

#include <gtest/gtest.h>

namespace {

using Op = InMemorySecretStore::Operation;
constexpr bool synced = true;
constexpr bool local = false;

// A missing item and one that is not a JSON object both give an empty map, so tests that need
// absence ask the store itself.
QVariantMap vaultObject(const std::optional<QByteArray>& raw) {
    return raw ? QJsonDocument::fromJson(*raw).object().toVariantMap() : QVariantMap{};
}

// The manager is built from the store and the defaults, so it has to be declared after them; it is
// then also destroyed first.
class KeychainVault : public ::testing::Test {
protected:
    InMemorySecretStore store;
    UserDefaults defaults{QDir::home().filePath("defaults.conf")};
    KeychainManager keychain{store, defaults};

    QVariantMap vaultIn(bool bucket) const {
        return vaultObject(store.item(KeychainManager::vaultAccount, bucket));
    }
    // Changes the setting only. The vault stays in its bucket until the next save or migration.
    void useLocalBucket() { defaults.setValue(KeychainManager::syncEnabledKey, false); }
};

} // namespace

TEST_F(KeychainVault, WritesGoToTheChosenBucketAndReadsFindTheVaultInEither) {
    EXPECT_TRUE(keychain.isICloudSyncEnabled());
    ASSERT_TRUE(keychain.saveVault({{"openai", "sk-1"}}));
    EXPECT_EQ(vaultIn(synced), (QVariantMap{{"openai", "sk-1"}}));
    EXPECT_FALSE(store.item(KeychainManager::vaultAccount, local));
    // Pins the stored bytes, compact JSON with the provider name as key, which vaults already
    // saved depend on.
    EXPECT_EQ(*store.item(KeychainManager::vaultAccount, synced), R"({"openai":"sk-1"})");

    useLocalBucket();
    EXPECT_EQ(keychain.getAPIKey("openai"), "sk-1"); // still found in the other bucket
    EXPECT_EQ(keychain.getAPIKey("groq"), std::nullopt);

    // A change to one key loads the whole vault, here still from the synchronisable bucket, and
    // saves it to the chosen one. That is why openai turns up in the local bucket too.
    ASSERT_TRUE(keychain.setAPIKey("groq", "").has_value());
    EXPECT_EQ(vaultIn(local), (QVariantMap{{"openai", "sk-1"}, {"groq", ""}}));
    EXPECT_FALSE(store.item(KeychainManager::vaultAccount, synced)); // one bucket after every save
    EXPECT_EQ(keychain.getAPIKey("groq"), "");                       // an empty key is a key

    EXPECT_TRUE(keychain.deleteAPIKey("mistral")); // nothing to delete still rewrites the vault
    EXPECT_TRUE(keychain.deleteAPIKey("openai"));
    EXPECT_EQ(keychain.loadVault(), (KeychainManager::Vault{{"groq", ""}}));
}

TEST_F(KeychainVault, ALegacyKeyMovesIntoTheVaultAndLeavesBothBuckets) {
    // A legacy key is an item of its own, named by a fixed prefix and the provider. The same key
    // lies in both buckets, so removing only the copy that was read would leave one behind.
    store.setItem("corvellan_provider_key_deepgram", local, "dg-legacy");
    store.setItem("corvellan_provider_key_deepgram", synced, "dg-legacy");
    ASSERT_TRUE(keychain.saveVault({{"openai", "sk-1"}}));

    // The lookup itself does the move: not found in the vault, the key is taken from the legacy
    // item, saved into the vault and then removed from its old place.
    EXPECT_EQ(keychain.getAPIKey("deepgram"), "dg-legacy");
    EXPECT_EQ(vaultIn(synced), (QVariantMap{{"openai", "sk-1"}, {"deepgram", "dg-legacy"}}));
    EXPECT_FALSE(store.item("corvellan_provider_key_deepgram", local));
    EXPECT_FALSE(store.item("corvellan_provider_key_deepgram", synced));

    // From now on it comes from the vault.
    store.setFailure(Op::read, local);
    EXPECT_EQ(keychain.getAPIKey("deepgram"), "dg-legacy");
}

TEST_F(KeychainVault, ALegacyKeyStaysWhereItWasWhenTheVaultCannotBeSaved) {
    store.setItem("corvellan_provider_key_groq", local, "gsk-legacy");
    // Both writes have to fail, since a save refused by the synchronisable bucket falls back to
    // the local one.
    store.setFailure(Op::write, synced);
    store.setFailure(Op::write, local);

    // The caller gets the key even though it could not be moved. The legacy item may go only after
    // the vault is saved, or the sole copy would be lost.
    EXPECT_EQ(keychain.getAPIKey("groq"), "gsk-legacy");
    EXPECT_EQ(*store.item("corvellan_provider_key_groq", local), "gsk-legacy");
    keychain.migrateLegacyKeys();
    EXPECT_EQ(*store.item("corvellan_provider_key_groq", local), "gsk-legacy");
    EXPECT_FALSE(store.item(KeychainManager::vaultAccount, synced));

    // Passing nullopt lifts a failure set earlier.
    store.setFailure(Op::write, synced, std::nullopt);
    store.setFailure(Op::write, local, std::nullopt);
    store.setItem("corvellan_provider_key_openai", synced, "sk-legacy");
    keychain.migrateLegacyKeys();
    EXPECT_EQ(vaultIn(synced), (QVariantMap{{"openai", "sk-legacy"}, {"groq", "gsk-legacy"}}));
    // One legacy key came from each bucket; a count of 1 shows that both items are gone and only
    // the vault remains.
    EXPECT_EQ(store.itemCount(), 1);
}

TEST_F(KeychainVault, SingleItemsAreKeptPerBucketAndAFailedSaveKeepsTheOldValue) {
    ASSERT_TRUE(keychain.saveItem("token-1", "authToken", synced));
    EXPECT_EQ(keychain.readItem("authToken", synced), "token-1");
    EXPECT_EQ(keychain.readItem("authToken", local), std::nullopt);

    ASSERT_TRUE(keychain.saveItem("token-2", "authToken", local));
    EXPECT_EQ(keychain.readItem("authToken", local), "token-2");
    EXPECT_FALSE(store.item("authToken", synced)); // saving moves the account, it does not copy it

    store.setFailure(Op::write, local);
    // A refused local save has no other bucket to fall back on. The old value survives only if
    // nothing is removed before the new one is written.
    EXPECT_FALSE(keychain.saveItem("token-3", "authToken", local));
    EXPECT_EQ(keychain.readItem("authToken", local), "token-2");

    // A synchronisable save the keyring refuses lands on this device.
    store.setFailure(Op::write, local, std::nullopt);
    store.setFailure(Op::write, synced);
    EXPECT_TRUE(keychain.saveItem("token-4", "authToken", synced));
    // The fallback replaces token-2, which was still stored here, and the save counts as a
    // success.
    EXPECT_EQ(keychain.readItem("authToken", local), "token-4");

    EXPECT_TRUE(keychain.deleteItem("authToken", local));
    EXPECT_TRUE(keychain.deleteItem("authToken", local)); // already gone
    store.setFailure(Op::remove, synced);
    // Nothing is stored in this bucket now, yet the result is false: absence counts as deleted, a
    // store error does not.
    EXPECT_FALSE(keychain.deleteItem("authToken", synced));
}

TEST_F(KeychainVault, MovingTheVaultBetweenBuckets) {
    // Nothing to move, or already there: true and nothing changes.
    EXPECT_TRUE(keychain.migrateVault(synced));
    ASSERT_TRUE(keychain.saveVault({{"openai", "sk-1"}}));
    EXPECT_TRUE(keychain.migrateVault(synced));
    EXPECT_EQ(vaultIn(synced), (QVariantMap{{"openai", "sk-1"}}));

    // A refused write leaves the vault where it was.
    store.setFailure(Op::write, local);
    // Unlike a refused move to the synchronisable bucket further down, this one reports failure,
    // because the vault did not reach the bucket asked for.
    EXPECT_FALSE(keychain.migrateVault(local));
    EXPECT_EQ(vaultIn(synced), (QVariantMap{{"openai", "sk-1"}}));
    EXPECT_FALSE(store.item(KeychainManager::vaultAccount, local));

    store.setFailure(Op::write, local, std::nullopt);
    EXPECT_TRUE(keychain.migrateVault(local));
    EXPECT_EQ(vaultIn(local), (QVariantMap{{"openai", "sk-1"}}));
    EXPECT_FALSE(store.item(KeychainManager::vaultAccount, synced));

    // A move to the synchronisable bucket that the keyring refuses keeps the local copy as the only one.
    store.setFailure(Op::write, synced);
    EXPECT_TRUE(keychain.migrateVault(synced));
    EXPECT_EQ(vaultIn(local), (QVariantMap{{"openai", "sk-1"}}));
    EXPECT_FALSE(store.item(KeychainManager::vaultAccount, synced));

    // A keyring that cannot be read moves nothing and says so.
    store.setFailure(Op::read, local);
    // Writes to the synchronisable bucket still fail here, but the same call returned true above
    // under that condition, so it is the failed read that makes it false.
    EXPECT_FALSE(keychain.migrateVault(synced));
}

TEST_F(KeychainVault, AnUnreadableVaultReadsAsEmptyAndIsKeptAsideBeforeASaveReplacesIt) {
    // Three ways to be unreadable: no JSON at all, JSON that is not an object, and an object whose
    // value is not a string.
    for (const QByteArray& bad :
         {QByteArray("not json"), QByteArray(R"(["openai"])"), QByteArray(R"({"openai":3})")}) {
        store.setItem(KeychainManager::vaultAccount, synced, bad);
        testing::internal::CaptureStderr();
        EXPECT_TRUE(keychain.loadVault().isEmpty()) << bad.constData();
        EXPECT_EQ(keychain.getAPIKey("openai"), std::nullopt);
        const std::string console = testing::internal::GetCapturedStderr();
        EXPECT_NE(console.find("[KeychainManager] ❌ Failed to decode vault: "), std::string::npos) << console;
    }
    ASSERT_TRUE(keychain.setAPIKey("groq", "gsk-1").has_value());
    // Reading sets nothing aside; only the save does. Each round of the loop overwrote the item
    // before it, so the last bad vault is the one kept.
    EXPECT_EQ(*store.item(KeychainManager::unreadableVaultAccount, synced), R"({"openai":3})");
    EXPECT_EQ(keychain.loadVault(), (KeychainManager::Vault{{"groq", "gsk-1"}}));

    // A vault unreadable again later goes beside the first copy, not over it.
    store.setItem(KeychainManager::vaultAccount, synced, "garbled again");
    ASSERT_TRUE(keychain.setAPIKey("groq", "gsk-2").has_value());
    EXPECT_EQ(*store.item(KeychainManager::unreadableVaultAccount, synced), R"({"openai":3})");
    EXPECT_EQ(*store.item(QStringLiteral("%1_2").arg(KeychainManager::unreadableVaultAccount), synced),
              "garbled again");

    keychain.deleteAllKeys();
    // The copies set aside may still contain keys, so deleting all keys has to remove them along
    // with the vault.
    EXPECT_EQ(store.itemCount(), 0);
}

TEST_F(KeychainVault, ALegacyMoveAndAConcurrentSaveBothKeepTheirKeys) {
    store.setItem("corvellan_provider_key_openai", local, "sk-legacy");
    QSemaphore legacyReadStarted;
    QSemaphore saveAttempted;
    // Holds the legacy move between reading the old item and saving the vault. The wait is bounded
    // because the hook may be entered more than once while the semaphore is released only once; a
    // further entry goes on after 500 ms.
    store.setHook([&](Op op, const QString& account, bool) {
        if (op == Op::read && account == "corvellan_provider_key_openai") {
            legacyReadStarted.release();
            saveAttempted.tryAcquire(1, 500); // give the other save its chance to slip in between
        }
    });

    QFuture<std::optional<QString>> migrating =
        QtConcurrent::run([&] { return keychain.getAPIKey("openai"); });
    // Starting the save only now puts it in the middle of the move. If load, change and save were
    // not one step for the manager, the later writer would overwrite the vault without the other's
    // key.
    ASSERT_TRUE(legacyReadStarted.tryAcquire(1, 5000));
    QFuture<bool> saving = QtConcurrent::run([&] {
        const bool saved = keychain.setAPIKey("groq", "gsk-new").has_value();
        return saved;
    });
    // Gives the save time to run or to block on the move before the move is let go on.
    QThread::msleep(50);
    saveAttempted.release();
    EXPECT_EQ(migrating.result(), "sk-legacy");
    EXPECT_TRUE(saving.result());
    // The hook refers to semaphores local to this test, while the store is a fixture member and
    // outlives them.
    store.setHook(nullptr);
    EXPECT_EQ(keychain.loadVault(), (KeychainManager::Vault{{"openai", "sk-legacy"}, {"groq", "gsk-new"}}));
}

namespace {

// A keyring that never answers: each call waits until the program abandons what is pending.
class SilentSecretStore final : public SecretStore {
public:
    std::expected<QByteArray, SecretStoreError> read(const QString&, bool) override {
        return std::unexpected(wait());
    }
    std::expected<void, SecretStoreError> write(const QString&, bool, const QByteArray&) override {
        return std::unexpected(wait());
    }
    std::expected<void, SecretStoreError> remove(const QString&, bool) override {
        return std::unexpected(wait());
    }
    // The flag is set under the mutex, so a call between its check and its wait cannot miss the
    // wake-up. It is not reset: calls that come afterwards return at once.
    void abandonPending() override {
        QMutexLocker lock(&mutex_);
        abandoned_ = true;
        condition_.wakeAll();
    }

    // Released once for each call that enters the store, before it blocks, so a test can tell that
    // a lookup has really begun.
    QSemaphore started;

private:
    SecretStoreError wait() {
        started.release();
        QMutexLocker lock(&mutex_);
        // Checked in a loop, because a condition may wake without cause and the store may have
        // been abandoned before this call came.
        while (!abandoned_)
            condition_.wait(&mutex_);
        return SecretStoreError{SecretStoreError::Code::abandoned, {}};
    }

    QMutex mutex_;
    QWaitCondition condition_;
    bool abandoned_ = false;
};

} // namespace

TEST(KeychainQuit, AQuitDuringALookupThatNeverAnswersReturnsAtOnceAndTheLookupFindsNothing) {
    SilentSecretStore store;
    UserDefaults defaults{QDir::home().filePath("defaults.conf")};
    // Held by pointer so that the test can destroy the manager at a chosen moment and time it. The
    // store is declared earlier and outlives it.
    auto keychain = std::make_unique<KeychainManager>(store, defaults);
    QFuture<std::optional<QString>> lookup =
        keychain->run([](KeychainManager& vault) { return vault.getAPIKey("openai"); });
    // A second lookup still queued behind it goes the same way.
    QFuture<std::optional<QString>> queued =
        keychain->run([](KeychainManager& vault) { return vault.getAPIKey("groq"); });
    // Without this wait the manager might be gone before the lookup reached the store, and no
    // blocked call would be tested.
    ASSERT_TRUE(store.started.tryAcquire(1, 5000));

    QElapsedTimer elapsed;
    elapsed.start();
    // The blocked read ends only through abandonPending, so destroying the manager has to lead
    // there. Both futures are checked straight afterwards without waiting, so they must be
    // finished by the time this returns.
    keychain.reset();
    EXPECT_LT(elapsed.elapsed(), 2000);
    ASSERT_TRUE(lookup.isFinished());
    EXPECT_EQ(lookup.result(), std::nullopt);
    ASSERT_TRUE(queued.isFinished());
    // A finished future is not enough: the queued lookup must also have delivered a result, an
    // empty one, just like the lookup that was interrupted.
    EXPECT_EQ(queued.result(), std::nullopt);
}
