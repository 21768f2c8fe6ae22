// The cloud clients and the account session against the real keyring of the desktop session.
#include "FutureWait.h"
#include "app/AppServices.h"
#include "cloud/APIService.h"
#include "cloud/AuthService.h"
#include "cloud/CloudTranscriptionService.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "platform/linux/QtKeychainSecretStore.h"
#include "providers/KeychainManager.h"
#include "support/FakeClock.h"
#include "support/FakeHttpServer.h"
#include "support/WavBuilder.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

// Runs against a real keyring, so stored items go through the desktop's secret service instead of
// memory. store is declared ahead of keychain because keychain's constructor takes it.
class CloudKeyring : public ::testing::Test {
protected:
    AppServices services_{AppServices::Layer::features};

protected:
    // A service name of its own, so no other test's items are touched.
    QtKeychainSecretStore store{"com.corvellan.test." + QUuid::createUuid().toString(QUuid::WithoutBraces)};
    KeychainManager keychain{store, UserDefaults::shared()};
};

} // namespace

TEST_F(CloudKeyring, AnOlderAccountTokenMovesIntoTheKeyringAndSignOutRemovesIt) {
    // Seeded before start(), since the session has to find the old plain-text token in the
    // settings in order to move it.
    UserDefaults::shared().setValue("token", "account-token-1");
    APIService api;
    FakeClock clock;
    AuthService session(keychain, UserDefaults::shared(), api, clock, [] { return true; });
    QSignalSpy started(&session, &AuthService::started);
    session.start();
    ASSERT_TRUE(started.wait(30000));
    EXPECT_TRUE(session.isLoggedIn());
    EXPECT_FALSE(UserDefaults::shared().contains("token"));
    // Reads the token back through keychain.run and spins the event loop for up to 30 seconds. The
    // flag picks which of the two variants of the item is looked up.
    const auto read = [this](bool synchronizable) {
        return waitFor(keychain.run([synchronizable](KeychainManager& vault) {
            return vault.readItem(AuthService::tokenAccount, synchronizable);
        }),
                       30000);
    };
    EXPECT_EQ(read(true), "account-token-1");

    session.logout();
    // The logged-out state is polled after logout(), and the keyring is read once it has been
    // reached. Both variants must then be gone, not just the synchronizable one that held the
    // token.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !session.isLoggedIn(); }, 30000));
    EXPECT_EQ(read(true), std::nullopt);
    EXPECT_EQ(read(false), std::nullopt);
}

TEST_F(CloudKeyring, TranscriptionSendsTheKeyStoredInTheKeyring) {
    // The write must have finished before transcribe runs, because the service takes its key from
    // the same keychain. The closure reduces the outcome to a bool, so a failed write stops the
    // test here.
    const auto stored = waitFor(keychain.run([](KeychainManager& vault) {
        return vault.setAPIKey("openai", "sk-from-keyring").has_value();
    }),
                                30000);
    ASSERT_TRUE(stored);

    FakeHttpServer server;
    server.enqueue(FakeHttpReply::json(200, R"({"text":"hello"})"));
    CloudTranscriptionService service(keychain, services_.http());
    // Ignores the provider and points the call at the fake server, where the Authorization header
    // can be inspected.
    service.setBaseURLResolver([&](ProviderType) { return server.url("/v1").toString(); });
    const QString audio = QDir::home().filePath("clip.wav");
    ASSERT_TRUE(WavBuilder().tone(0.1, 440).writeTo(audio));

    const auto result = waitFor(service.transcribe(audio, ProviderType::openAI, {}, false, {}, {}), 30000);
    ASSERT_TRUE(result.has_value()) << result.error().description().toStdString();
    EXPECT_EQ(*result, "hello");
    EXPECT_EQ(server.requests().last().header("Authorization"), "Bearer sk-from-keyring");
}
