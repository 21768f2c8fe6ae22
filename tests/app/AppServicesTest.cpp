#include "app/AppServices.h"
#include "cloud/AuthService.h"
#include "cloud/HttpSession.h"
#include "core/WhenReady.h"
#include "platform/UserDefaults.h"
#include "storage/DatabaseManager.h"
#include "support/FakeHttpServer.h"
#include "support/InMemorySecretStore.h"
#include "support/TestServices.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSemaphore>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

TEST(AppServices, EachServiceIsReachableOnlyWhileItsOwnerHoldsIt) {
    {
        TestServices services{AppServices::Layer::storage};
        EXPECT_EQ(&UserDefaults::shared(), &services.defaults());
        EXPECT_EQ(&DatabaseManager::shared(), &services.database());
    }
    EXPECT_EQ(SharedInstance<UserDefaults>::find(), nullptr);
    EXPECT_EQ(SharedInstance<DatabaseManager>::find(), nullptr);
    EXPECT_DEATH(UserDefaults::shared(), "UserDefaults::shared\\(\\) used before the owner made it");
}

TEST(AppServices, GoWithoutWaitingForAReplyAndDropWhatArrivesLate) {
    FakeHttpServer server;
    FakeHttpReply late = FakeHttpReply::json(200, "{}");
    late.delayMs = 30000;
    server.setDefaultReply(late);

    auto services = std::make_unique<TestServices>(AppServices::Layer::all);
    // The keyring holds every lookup until the services start to go, and stays slow after that.
    QSemaphore lookupStarted;
    QSemaphore gate;
    std::atomic<bool> open = false;
    services->platform().secrets->setHook([&](InMemorySecretStore::Operation, const QString&, bool) {
        lookupStarted.release();
        if (!open)
            gate.tryAcquire(1, 10000);
        QThread::msleep(100);
    });
    std::atomic<int> handled = 0;
    AuthService& auth = services->auth();
    whenReady(&auth, auth.getAuthToken(), [&](const std::optional<QString>&) { ++handled; });
    HttpRequest request;
    request.url = server.url("/slow");
    whenReady(&auth, services->http().send(request), [&](const HttpSession::Result&) { ++handled; });
    ASSERT_TRUE(lookupStarted.tryAcquire(1, 5000));
    ASSERT_TRUE(server.waitForRequests(1));

    QElapsedTimer elapsed;
    elapsed.start();
    open = true;
    gate.release();
    services.reset();
    // Far less than the reply's delay: nothing waits for the server.
    EXPECT_LT(elapsed.elapsed(), late.delayMs / 2);
    QTest::qWait(400);
    QCoreApplication::processEvents();
    EXPECT_EQ(handled, 0);
}
