// The Providers page of the running program against the desktop's real keyring: a custom provider's key
// typed, saved and checked against a local server, refused by it, deleted after the confirmation, and a
// page asked for by another screen opened on its own.
#include "platform/UserDefaults.h"
#include "platform/linux/QtKeychainSecretStore.h"
#include "providers/KeychainManager.h"
#include "providers/ProviderVerification.h"
#include "support/AccessibleWindows.h"
#include "support/FakeHttpServer.h"
#include "support/RunningProgram.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <future>
#include <iostream>

namespace {

constexpr auto openAIKey = "sk-e2e-openai-kept";
constexpr auto customFlag = "corvellan_provider_verified_custom";

// Keyring calls block, and the store refuses the GUI thread.
template <typename Work> auto onItsOwnThread(Work work) {
    return std::async(std::launch::async, std::move(work)).get();
}

class ProvidersInTheSession : public ::testing::Test {
protected:
    void SetUp() override {
        // Other end-to-end tests of the session share this keyring: start from a vault with one key.
        for (const bool synchronizable : {true, false})
            onItsOwnThread(
                [&] { return store.remove(KeychainManager::vaultAccount, synchronizable).has_value(); });
        ASSERT_TRUE(onItsOwnThread([&] { return keychain().setAPIKey("openai", openAIKey).has_value(); }));
        UserDefaults defaults(UserDefaults::defaultFilePath());
        defaults.setValue("customProvider.baseURL", server.url("/v1").toString());
        defaults.setValue("customProvider.modelName", "e2e-model");
        defaults.sync();
    }

    KeychainManager& keychain() {
        manager = std::make_unique<KeychainManager>(store, settingsAsStored);
        return *manager;
    }

    KeychainManager::Vault vault() {
        return onItsOwnThread([&] { return keychain().loadVault(); });
    }

    // The preferences file as the program left it.
    static QVariant stored(const QString& key) {
        return UserDefaults(UserDefaults::defaultFilePath()).value(key);
    }

    // Settings, its Providers page, then the custom provider's page.
    void openCustomPage() {
        ASSERT_TRUE(program.start());
        ASSERT_TRUE(program.press("Settings")) << "no Settings tab";
        ASSERT_TRUE(program.press("Providers")) << "no Providers page";
        ASSERT_TRUE(program.press("Custom")) << "no Custom provider row";
    }

    QtKeychainSecretStore store;
    UserDefaults settingsAsStored{UserDefaults::defaultFilePath()};
    std::unique_ptr<KeychainManager> manager;
    FakeHttpServer server;
    RunningProgram program;
};

FakeHttpReply chatReply(int status) {
    if (status == 200)
        return FakeHttpReply::json(200, R"({"choices":[{"message":{"content":"Hi there."}}]})");
    return FakeHttpReply::json(status, R"({"error":{"message":"Incorrect API key provided"}})");
}

} // namespace

TEST_F(ProvidersInTheSession, ATypedKeyIsSavedBesideTheOthersCheckedWithTheServerAndRefusedByIt) {
    server.setHandler([](const FakeHttpRequest&) { return chatReply(200); });
    ASSERT_NO_FATAL_FAILURE(openCustomPage());
    ASSERT_TRUE(program.type("Enter new API Key", "k-e2e-first"))
        << "running: " << program.isRunning() << "\n"
        << AccessibleWindows::describe(program.pid()).join('\n').toStdString();
    ASSERT_TRUE(program.press("Save & Verify"));
    QElapsedTimer sinceSave;
    sinceSave.start();
    ASSERT_TRUE(program.showsLabel("Valid API Key"));
    std::cout << "Save & Verify to \"Valid API Key\" over the accessibility bus: " << sinceSave.elapsed()
              << " ms\n";

    ASSERT_EQ(server.requests().size(), 1);
    const FakeHttpRequest& check = server.requests().first();
    EXPECT_EQ(check.path(), "/v1/chat/completions");
    EXPECT_EQ(check.header("Authorization"), "Bearer k-e2e-first");
    EXPECT_TRUE(
        QJsonDocument::fromJson(check.body).toJson(QJsonDocument::Compact).contains(R"("content":"Hello")"))
        << check.body.toStdString();
    EXPECT_EQ(vault(), (KeychainManager::Vault{{"openai", openAIKey}, {"custom", "k-e2e-first"}}));
    EXPECT_TRUE(RunningProgram::until([] { return stored(customFlag).toBool(); }, 10000));

    // The server now refuses keys: the new one is kept, but the provider is no longer verified.
    server.setHandler([](const FakeHttpRequest&) { return chatReply(401); });
    ASSERT_TRUE(program.type("Enter new API Key", "k-e2e-second"))
        << "running: " << program.isRunning() << "\n"
        << AccessibleWindows::describe(program.pid()).join('\n').toStdString();
    ASSERT_TRUE(program.press("Save & Verify"));
    ASSERT_TRUE(program.showsLabel("Validation Failed"));
    EXPECT_EQ(server.requests().last().header("Authorization"), "Bearer k-e2e-second");
    EXPECT_TRUE(RunningProgram::until([] { return !stored(customFlag).isValid(); }, 10000));
    EXPECT_EQ(vault(), (KeychainManager::Vault{{"openai", openAIKey}, {"custom", "k-e2e-second"}}));
}

TEST_F(ProvidersInTheSession, ADeletedKeyLeavesTheVaultAndNothingElse) {
    ASSERT_TRUE(onItsOwnThread([&] { return keychain().setAPIKey("custom", "k-e2e-custom").has_value(); }));
    {
        UserDefaults defaults(UserDefaults::defaultFilePath());
        defaults.setValue(customFlag, true);
        defaults.sync();
    }
    ASSERT_NO_FATAL_FAILURE(openCustomPage());
    ASSERT_TRUE(program.press("Delete Key"));
    ASSERT_TRUE(program.showsLabel("Delete API Key?")) << "no confirmation";
    ASSERT_TRUE(program.key("Return"));

    EXPECT_TRUE(RunningProgram::until([&] { return !vault().contains("custom"); }, 15000));
    EXPECT_EQ(vault(), (KeychainManager::Vault{{"openai", openAIKey}}));
    EXPECT_TRUE(RunningProgram::until([] { return !stored(customFlag).isValid(); }, 10000));
    EXPECT_EQ(stored("customProvider.baseURL").toString(), server.url("/v1").toString());
    EXPECT_EQ(stored("customProvider.modelName").toString(), "e2e-model");
}

TEST_F(ProvidersInTheSession, APageAskedForByAnotherScreenOpensOnItsOwn) {
    {
        UserDefaults defaults(UserDefaults::defaultFilePath());
        defaults.setValue("pendingSettingsTab", "providers");
        defaults.setValue("pendingProviderSelection", "elevenlabs");
        defaults.sync();
    }
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.press("Settings")) << "no Settings tab";
    // ElevenLabs has no row on the list: its title shows only on its own page.
    EXPECT_TRUE(program.showsLabel("ElevenLabs"));
    EXPECT_TRUE(RunningProgram::until(
        [] { return stored("pendingSettingsTab") == "" && stored("pendingProviderSelection") == ""; }, 10000))
        << stored("pendingSettingsTab").toString().toStdString() << "|"
        << stored("pendingProviderSelection").toString().toStdString();
}
