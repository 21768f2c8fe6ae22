/*
 * Follows the account session through sign-in, token migration, profile fetches and sign-out, with
 * an in-memory keyring and a fake clock. The token lives in two keyring buckets, synchronizable
 * and local, and older copies in the defaults are moved to the keyring when the token is looked
 * up. The profile request fails at once in these tests, so a fetch with a token ends in sign-out
 * unless local mode prevents it. Results arrive through queued work, so tests wait for signals or
 * conditions before checking.
 */
#include "cloud/AuthService.h"
#include "FutureWait.h"
#include "cloud/APIService.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "providers/KeychainManager.h"
#include "support/FakeClock.h"
#include "support/InMemorySecretStore.h"
#include "support/TestServices.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using Op = InMemorySecretStore::Operation;

// The error each failed fetch leaves here, because APIService answers the profile request with
// unknownError.
const QString kFetchFailed =
    "Failed to fetch profile: The operation couldn't be completed. (APIError error 6.)";

class Account : public ::testing::Test {
protected:
    TestServices services_{AppServices::Layer::features};

    // Builds the service and waits until it has read the session. The spy is attached before
    // start() so that the signal cannot be missed. Local mode is passed as a function reading the
    // member, so a test can switch it while the service runs.
    std::unique_ptr<AuthService> start() {
        auto service =
            std::make_unique<AuthService>(keychain, defaults, api, clock, [this] { return localMode; });
        QSignalSpy started(service.get(), &AuthService::started);
        service->start();
        EXPECT_TRUE(started.wait(5000));
        return service;
    }
    // Lets queued work and keyring calls run.
    static void settle() { QTest::qWait(200); }

    // Reads one bucket straight from the store, past the service, with nullopt for no entry.
    std::optional<QByteArray> token(bool synchronizable) const {
        return store.item("authToken", synchronizable);
    }

    UserDefaults& defaults = UserDefaults::shared();
    InMemorySecretStore store;
    KeychainManager keychain{store, defaults};
    APIService api;
    FakeClock clock;
    bool localMode = false;
};

} // namespace

TEST_F(Account, OlderTokenMovesIntoTheKeyringThenTheFailedFetchSignsOut) {
    defaults.setValue("token", "legacy-1");
    QList<QPair<Op, bool>> tokenOperations;
    // Set before the start so that the writes of the migration are recorded with the bucket they
    // go to.
    store.setHook([&](Op op, const QString& account, bool synchronizable) {
        if (account == "authToken")
            tokenOperations.append({op, synchronizable});
    });
    auto service = start();
    QSignalSpy loggedIn(service.get(), &AuthService::isLoggedInChanged);
    EXPECT_TRUE(tokenOperations.contains(qMakePair(Op::write, true)));
    EXPECT_FALSE(defaults.contains("token"));

    // Local mode is off, so the start goes on to a fetch by itself; its failure signs out and
    // removes the token that was just migrated.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !service->isLoggedIn() && service->error(); }, 20000));
    EXPECT_EQ(service->error(), kFetchFailed);
    EXPECT_FALSE(service->isLoading());
    EXPECT_EQ(token(true), std::nullopt);
    EXPECT_EQ(token(false), std::nullopt);
    EXPECT_EQ(loggedIn.takeLast(), QVariantList{false});
}

TEST_F(Account, ARefusedKeyringWriteKeepsTheOlderTokens) {
    defaults.setValue("authToken", "legacy-a");
    defaults.setValue("token", "legacy-b");
    // Both buckets refuse the write. The older entries are then the only copies of the token, so
    // they must stay until a write has succeeded.
    store.setFailure(Op::write, true);
    store.setFailure(Op::write, false);
    // Keeps a fetch from running, whose failure would sign out and disturb the entries being
    // checked.
    localMode = true;
    auto service = start();
    EXPECT_FALSE(service->isLoggedIn());
    EXPECT_EQ(defaults.stringValue("authToken"), "legacy-a");
    EXPECT_EQ(defaults.stringValue("token"), "legacy-b");
    EXPECT_EQ(store.itemCount(), 0);

    // A nullopt lifts the failure. The next lookup tries the migration again without a restart,
    // and "authToken" wins over "token" when both exist.
    store.setFailure(Op::write, true, std::nullopt);
    store.setFailure(Op::write, false, std::nullopt);
    EXPECT_EQ(waitFor(service->getAuthToken()), "legacy-a");
    EXPECT_EQ(token(true), "legacy-a");
    // Migration clears both older entries, so no token stays behind in the clear.
    EXPECT_FALSE(defaults.contains("authToken"));
    EXPECT_FALSE(defaults.contains("token"));
}

TEST_F(Account, TheKeyringBucketOrderFollowsTheSyncSetting) {
    store.setItem("authToken", true, "synced");
    store.setItem("authToken", false, "local");
    localMode = true;
    auto service = start();
    EXPECT_TRUE(service->isLoggedIn());
    EXPECT_EQ(waitFor(service->getAuthToken()), "synced");
    // The setting is read at each lookup, so the same service turns to the local bucket without
    // being started again.
    defaults.setValue(KeychainManager::syncEnabledKey, false);
    EXPECT_EQ(waitFor(service->getAuthToken()), "local");
}

TEST_F(Account, SignOutRemovesTheTokenEverywhereAndAnnouncesIt) {
    store.setItem("authToken", true, "t");
    store.setItem("authToken", false, "t");
    localMode = true;
    auto service = start();
    ASSERT_TRUE(service->isLoggedIn());
    // Written after the start, so its migration has not already cleared them; the sign-out itself
    // has to remove these entries.
    defaults.setValue("authToken", "old");
    defaults.setValue("token", "older");

    service->logout();
    EXPECT_TRUE(service->isLoggedIn()); // reset is queued after the announcement
    ASSERT_TRUE(QTest::qWaitFor([&] { return !service->isLoggedIn(); }, 5000));
    settle();
    EXPECT_EQ(token(true), std::nullopt);
    EXPECT_EQ(token(false), std::nullopt);
    EXPECT_FALSE(defaults.contains("authToken"));
    EXPECT_FALSE(defaults.contains("token"));
    EXPECT_EQ(service->userProfile(), std::nullopt);
}

TEST_F(Account, LocalModeSkipsFetchesUntilItIsSwitchedOff) {
    store.setItem("authToken", true, "t");
    localMode = true;
    auto service = start();
    QSignalSpy loading(service.get(), &AuthService::isLoadingChanged);
    // Two refresh intervals pass, so a timer that fetched in local mode would show up as a change
    // of loading state.
    clock.advance(2 * AuthService::refreshIntervalMs);
    settle();
    EXPECT_TRUE(service->isLoggedIn());
    EXPECT_EQ(service->error(), std::nullopt);
    EXPECT_TRUE(loading.isEmpty());

    // A screen's refresh never changes a field, even when the request fails.
    localMode = false;
    waitFor(service->refreshProfile());
    settle();
    EXPECT_TRUE(service->isLoggedIn());
    EXPECT_EQ(service->error(), std::nullopt);
    EXPECT_TRUE(loading.isEmpty());

    // The timer's fetch, unlike the refresh above, does act on the failure: it sets the error and
    // signs out.
    clock.advance(AuthService::refreshIntervalMs);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !service->isLoggedIn(); }, 5000));
    EXPECT_EQ(service->error(), kFetchFailed);

    // Signed out, the hourly timer rests and nothing is fetched.
    loading.clear();
    // With a token back in the keyring, a fetch would have something to work with, so the quiet
    // that follows shows that none is made.
    store.setItem("authToken", true, "t2");
    clock.advance(AuthService::refreshIntervalMs);
    settle();
    EXPECT_TRUE(loading.isEmpty());
    EXPECT_EQ(clock.activeTimerCount(), 0);
}

TEST_F(Account, TheKeyringIsReadOnlyWhenTheAccountIsAskedFor) {
    store.setItem("authToken", true, "t");
    int reads = 0;
    store.setHook([&](Op op, const QString&, bool) { reads += op == Op::read; });
    // Built without the start() helper, which would read the session and spoil the count of reads.
    auto service =
        std::make_unique<AuthService>(keychain, defaults, api, clock, [this] { return localMode; });
    QSignalSpy started(service.get(), &AuthService::started);
    // A screen's refresh before the session is read has nobody to refresh.
    waitFor(service->refreshProfile());
    settle();
    EXPECT_EQ(reads, 0);
    EXPECT_FALSE(service->isLoggedIn());
    EXPECT_TRUE(started.isEmpty());

    // The first lookup, here a fetch's, reads the session too: signed in, the failed fetch signs out.
    service->fetchUserProfile();
    ASSERT_TRUE(started.wait(5000));
    EXPECT_GT(reads, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !service->isLoggedIn() && service->error(); }, 5000));
    EXPECT_EQ(service->error(), kFetchFailed);
    // The lookup and the fetch share one reading of the session, so it is announced once.
    EXPECT_EQ(started.count(), 1);
}

TEST_F(Account, FetchWithoutATokenOnlySetsTheError) {
    auto service = start();
    QSignalSpy loading(service.get(), &AuthService::isLoadingChanged);
    service->fetchUserProfile();
    ASSERT_TRUE(QTest::qWaitFor([&] { return service->error().has_value(); }, 5000));
    EXPECT_EQ(service->error(), "No authentication token found");
    EXPECT_FALSE(service->isLoggedIn());
    // The missing token is noticed before any request begins, so the loading state never changes.
    EXPECT_TRUE(loading.isEmpty());
}

TEST(APIService, ProfileRequestFailsAtOnceWithoutTraffic) {
    TestServices services{AppServices::Layer::features};
    const QFuture<APIService::ProfileResult> result = services.api().getUserProfile();
    // The future is finished on return, so the result can be read without an event loop.
    ASSERT_TRUE(result.isFinished());
    ASSERT_FALSE(result.result().has_value());
    EXPECT_EQ(result.result().error().kind, APIError::Kind::unknownError);
}

TEST(UserProfile, JsonUsesSnakeCaseAndLeavesOutAbsentMembers) {
    const UserProfile full{"u1", "ann", "ann@example.com", QString("https://a/x.png"), 1200};
    EXPECT_EQ(full.toJson(), (QJsonObject{{"user_id", "u1"},
                                          {"username", "ann"},
                                          {"email", "ann@example.com"},
                                          {"avatar_url", "https://a/x.png"},
                                          {"lifetime_word_count", 1200}}));
    EXPECT_EQ(UserProfile::fromJson(full.toJson()), full);
    // Avatar and word count are optional and are left out instead of written as null. The email is
    // not: without it, as in the last check, parsing yields no profile at all.
    const UserProfile bare{"u1", "ann", "ann@example.com", std::nullopt, std::nullopt};
    EXPECT_EQ(bare.toJson().keys(), (QStringList{"email", "user_id", "username"}));
    EXPECT_EQ(UserProfile::fromJson(QJsonObject{{"user_id", "u1"}, {"username", "ann"}}), std::nullopt);
}
