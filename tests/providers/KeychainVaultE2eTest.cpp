// The provider-key vault against the real Secret Service keyring of the desktop session: a key is stored,
// read back by a fresh manager, taken over from a legacy item, moved between the buckets and deleted, and
// never lands in a plain file.
#include "platform/UserDefaults.h"
#include "platform/linux/QtKeychainSecretStore.h"
#include "providers/KeychainManager.h"
#include "support/DesktopHelpers.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QUuid>

#include <gtest/gtest.h>

#include <future>

namespace {

// Keyring calls block, and the store refuses the GUI thread: run them on a thread of their own and wait.
// (Waiting on a thread-pool future could run the work right here.)
template <typename Work> auto offGuiThread(Work work) {
    return std::async(std::launch::async, std::move(work)).get();
}

// What the keyring itself holds for an item, asked through its own command-line client.
QString keyringItem(const QString& itemKey) {
    const ProgramResult lookup = runProgram(
        "secret-tool", {"lookup", "server", QtKeychainSecretStore::defaultService, "user", itemKey});
    // QtKeychain hands the keyring binary values in base64.
    return lookup.succeeded() ? QString::fromUtf8(QByteArray::fromBase64(lookup.output)) : QString();
}

bool anyFileUnderContains(const QString& folder, const QByteArray& needle) {
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(needle))
            return true;
    }
    return false;
}

} // namespace

TEST(KeychainVaultE2e, AKeyIsStoredReadMigratedMovedAndDeletedInTheRealKeyring) {
    QtKeychainSecretStore store;
    UserDefaults defaults(UserDefaults::defaultFilePath());
    const QString openAIKey = "sk-e2e-" + QUuid::createUuid().toString(QUuid::Id128);
    const QString groqKey = "gsk-e2e-" + QUuid::createUuid().toString(QUuid::Id128);
    const QString legacyAccount = KeychainManager::legacyAccount("openai");
    const QString vaultSynced = QtKeychainSecretStore::itemKey(KeychainManager::vaultAccount, true);
    const QString vaultLocal = QtKeychainSecretStore::itemKey(KeychainManager::vaultAccount, false);

    // Other end-to-end tests of the session share this keyring: start from an empty vault.
    for (const bool synchronizable : {true, false})
        offGuiThread([&] { return store.remove(KeychainManager::vaultAccount, synchronizable).has_value(); });

    // An earlier version's single item for one provider.
    ASSERT_TRUE(
        offGuiThread([&] { return store.write(legacyAccount, false, openAIKey.toUtf8()).has_value(); }));
    {
        KeychainManager keychain(store, defaults);
        EXPECT_EQ(offGuiThread([&] { return keychain.getAPIKey("openai"); }), openAIKey);
        EXPECT_TRUE(offGuiThread([&] { return keychain.setAPIKey("groq", groqKey).has_value(); }));
    }
    EXPECT_EQ(keyringItem(legacyAccount), "");
    EXPECT_TRUE(keyringItem(vaultSynced).contains(groqKey));

    // A fresh manager finds both keys; then the vault moves to this device only.
    {
        KeychainManager keychain(store, defaults);
        EXPECT_EQ(offGuiThread([&] { return keychain.loadVault(); }),
                  (KeychainManager::Vault{{"openai", openAIKey}, {"groq", groqKey}}));
        defaults.setValue(KeychainManager::syncEnabledKey, false);
        EXPECT_TRUE(offGuiThread([&] { return keychain.migrateVault(false); }));
    }
    EXPECT_EQ(keyringItem(vaultSynced), "");
    EXPECT_TRUE(keyringItem(vaultLocal).contains(openAIKey));

    {
        KeychainManager keychain(store, defaults);
        EXPECT_EQ(offGuiThread([&] { return keychain.getAPIKey("groq"); }), groqKey);
        EXPECT_TRUE(offGuiThread([&] { return keychain.deleteAPIKey("groq"); }));
        EXPECT_EQ(offGuiThread([&] { return keychain.getAPIKey("groq"); }), std::nullopt);
        EXPECT_EQ(offGuiThread([&] { return keychain.getAPIKey("openai"); }), openAIKey);
    }
    EXPECT_FALSE(keyringItem(vaultLocal).contains(groqKey));

    // Keys live in the keyring only: no file of the program's home holds one in the clear.
    EXPECT_FALSE(anyFileUnderContains(QDir::homePath(), openAIKey.toUtf8()));

    KeychainManager keychain(store, defaults);
    offGuiThread([&] {
        keychain.deleteAllKeys();
        return true;
    });
    EXPECT_EQ(keyringItem(vaultLocal), "");
    EXPECT_EQ(offGuiThread([&] { return keychain.getAPIKey("openai"); }), std::nullopt);
}

// The keyring library binds its queue to the thread of the first job: a store made after an earlier one is
// gone must still be answered, quickly.
TEST(KeychainVaultE2e, AStoreMadeAfterAnotherIsGoneIsAnswered) {
    const QString service = "com.corvellan.test." + QUuid::createUuid().toString(QUuid::WithoutBraces);
    {
        QtKeychainSecretStore first(service, 20000);
        ASSERT_TRUE(offGuiThread([&] { return first.write("item", false, "one").has_value(); }));
    }
    QtKeychainSecretStore second(service, 20000);
    const auto read = offGuiThread([&] { return second.read("item", false); });
    ASSERT_TRUE(read.has_value()) << read.error().description().toStdString();
    EXPECT_EQ(*read, "one");
    EXPECT_TRUE(offGuiThread([&] { return second.remove("item", false).has_value(); }));
}
