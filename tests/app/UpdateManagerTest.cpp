/*
 * Drives UpdateManager with a real FeedUpdater that has either an empty feed URL or the address of
 * a FakeHttpServer, and checks what comes out through checkFinished, the stored defaults and the
 * statistics callback. Each test starts from its own defaults file in a temporary directory, so
 * the first manager it builds sees a first start. Tests that look at a check's result connect
 * record() before they run the event loop, then block in waitForCheck().
 */
#include "app/UpdateManager.h"
#include "app/UpdateAlert.h"
#include "platform/UserDefaults.h"
#include "platform/Workspace.h"
#include "platform/linux/FeedUpdater.h"
#include "support/FakeHttpServer.h"

#include <QApplication>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Takes the desktop's place: a URL is only noted and reported as opened, so presenting an alert
// starts no browser.
class CapturingWorkspace final : public Workspace {
public:
    bool openUrl(const QUrl& url) override {
        opened << url;
        return true;
    }
    QList<QUrl> opened;
};

// dir must stay declared before defaults, whose initializer takes its path from it; in reverse
// order, defaults is also destroyed before the directory is removed.
struct UpdateFixture : ::testing::Test {
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath("defaults.conf")};
    QList<std::pair<Updater::Result, bool>> finished; // result, user-initiated

    void record(UpdateManager& manager) {
        QObject::connect(&manager, &UpdateManager::checkFinished,
                         [this](const Updater::Result& result, bool user) {
                             finished.append({result, user});
                         });
    }
    // Runs the event loop until a result is recorded or five seconds pass, and returns at once if
    // one is already there.
    bool waitForCheck() {
        return QTest::qWaitFor([this] { return !finished.isEmpty(); }, 5000);
    }
};

TEST_F(UpdateFixture, TheFirstStartSwitchesAutomaticChecksOnAndALaterOneLeavesTheChoice) {
    FeedUpdater unconfigured(QUrl(), "1.0.0");
    UpdateManager first(unconfigured, defaults);
    EXPECT_TRUE(first.automaticallyChecksForUpdates());
    // Stands for the user's choice between two starts; the second constructor must find the stored
    // value and not write its own over it.
    defaults.setValue("SUEnableAutomaticChecks", false);
    UpdateManager later(unconfigured, defaults);
    EXPECT_FALSE(later.automaticallyChecksForUpdates());
}

TEST_F(UpdateFixture, WithoutAFeedACheckSaysUpdatesComeThroughThePackageManager) {
    FeedUpdater unconfigured(QUrl(), "1.0.0");
    UpdateManager manager(unconfigured, defaults);
    record(manager);
    QTest::qWait(50);
    EXPECT_TRUE(finished.isEmpty()); // no background check without a feed

    manager.checkForUpdates();
    ASSERT_TRUE(waitForCheck());
    const Updater::Result result = finished.at(0).first;
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().code(), UpdateCheckError::notConfigured);

    CapturingWorkspace workspace;
    UpdateAlert::present(result, true, workspace);
    QMessageBox* box = nullptr;
    // The box is looked for among the top-level widgets because present() hands none back.
    // Returning on the first visible match leaves box pointing at it.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if ((box = qobject_cast<QMessageBox*>(w)) && box->isVisible())
                return true;
        }
        return false;
    }));
    EXPECT_EQ(box->text(), "Updates come through your package manager.");
    box->close();
}

TEST_F(UpdateFixture, TheStatisticsAreSentAtStartAndAfterEveryCheckTheUserAsksFor) {
    FeedUpdater unconfigured(QUrl(), "1.0.0");
    int syncs = 0;
    UpdateManager manager(unconfigured, defaults, [&] { ++syncs; });
    EXPECT_EQ(syncs, 1);
    manager.checkForUpdates(); // fails for want of a feed; the statistics go all the same
    manager.checkForUpdates();
    EXPECT_EQ(syncs, 3);
}

TEST_F(UpdateFixture, ANewerVersionOnTheFeedIsAnnouncedWithItsPageAndNeverDownloaded) {
    FakeHttpServer server;
    server.enqueue(FakeHttpReply::json(200, R"({"version": "1.2.0", "url": "https://example.org/get"})"));
    FeedUpdater updater(server.url("/feed.json"), "1.0.0");
    UpdateManager manager(updater, defaults);
    record(manager); // the background check of the first start answers from the event loop
    ASSERT_TRUE(waitForCheck());
    const Updater::Result result = finished.at(0).first;
    // Two levels: the outer value means the check succeeded, the inner one that it found a newer
    // version.
    ASSERT_TRUE(result.has_value() && result->has_value());
    EXPECT_EQ((*result)->version, "1.2.0");
    EXPECT_EQ((*result)->link, QUrl("https://example.org/get"));
    EXPECT_FALSE(finished.at(0).second);
}

} // namespace
