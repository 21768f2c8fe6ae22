// The active window as KWin's script reports it, against a stand-in for KWin's scripting interface on a
// private bus: only KWin's own name may report, and a KWin that restarts (a new name) is followed.
#include "platform/portal/KwinFrontmostApplication.h"

#include "support/KwinScriptingDouble.h"
#include "support/PortalDouble.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

constexpr int reportTimeoutMs = 5000;

TEST(KwinFrontmostApplicationTest, OnlyKwinReportsAndARestartedKwinIsFollowedAndGivenTheScriptAgain) {
    PrivateSessionBus bus;
    ASSERT_TRUE(bus.start());
    auto first = std::make_unique<KwinScriptingDouble>(bus.connect(QStringLiteral("kwin")));
    ASSERT_TRUE(first->serve());
    const QDBusConnection program = bus.connect(QStringLiteral("program"));
    KwinFrontmostApplication front(program);
    ASSERT_TRUE(front.isLoaded());
    EXPECT_EQ(first->started(), 1);
    const auto frontName = [&] { return front.current() ? front.current()->name : QString(); };

    first->report(program.baseService(), QStringLiteral("editor"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return frontName() == "editor"; }, reportTimeoutMs));

    // KWin restarts: the old name goes, a new one comes, and only the new one's reports count.
    first->quit();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !front.current(); }, reportTimeoutMs))
        << "what a gone KWin said is no answer";
    KwinScriptingDouble second(bus.connect(QStringLiteral("kwin-again")));
    ASSERT_TRUE(second.serve());
    ASSERT_TRUE(QTest::qWaitFor([&] { return second.started() == 1; }, reportTimeoutMs))
        << "the script was not loaded into the new KWin";
    first->report(program.baseService(), QStringLiteral("forged"));
    second.report(program.baseService(), QStringLiteral("browser"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return frontName() == "browser"; }, reportTimeoutMs));
    QTest::qWait(50);
    EXPECT_EQ(frontName(), "browser");
}

} // namespace
