/*
 * Runs the usage report against a fake HTTP server, with a database under the home directory and a
 * fake clock. A run adds up the words of the unsynced rows, posts the total with the device's
 * fingerprint, and only after a 200 marks the rows and stores the time. That stored time holds
 * back the next run for an hour. The other outcomes are ways to end early, and the tests check
 * what each leaves behind in rows, time and requests.
 */
#include "cloud/AnalyticsSyncService.h"
#include "FixedDeviceIdentity.h"
#include "FutureWait.h"
#include "cloud/DeviceUsageReporter.h"
#include "history/HistoryStore.h"
#include "platform/UserDefaults.h"
#include "settings/SettingsRowStore.h"
#include "storage/DatabaseManager.h"
#include "support/FakeClock.h"
#include "support/FakeHttpServer.h"
#include "support/SqlProbe.h"
#include "support/TestServices.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

using Outcome = AnalyticsSyncService::Outcome;

class StatsSync : public ::testing::Test {
protected:
    // Comes first because later members take their HTTP client from it. The order below matters
    // too: the stores and the probe need the manager, and the service needs nearly everything
    // before it.
    TestServices services_{AppServices::Layer::features};

    void addRow(const QString& text) {
        LocalTranscription row;
        row.id = QUuid::createUuid();
        row.text = text;
        row.createdAt = row.updatedAt = clock.now();
        ASSERT_TRUE(history.saveTranscription(row).has_value());
    }
    qsizetype unsyncedCount() { return history.getUnsyncedTranscriptions().value().size(); }
    // Waits for the run to end, so the checks that follow see its final state.
    Outcome sync() { return waitFor(service.syncStats()); }

    FakeHttpServer server;
    FakeClock clock;
    DatabaseManager manager{QDir::home().filePath(".corvellan")};
    HistoryStore history{manager};
    SettingsRowStore settings{manager};
    SqlProbe sql{manager.db()};
    FixedDeviceIdentity identity;
    DeviceUsageReporter reporter{identity, UserDefaults::shared(), server.url("/"), services_.http()};
    AnalyticsSyncService service{manager,         history, settings,        reporter,
                                 server.url("/"), clock,   services_.http()};
};

} // namespace

TEST_F(StatsSync, ReportsTheWordsOfUnreportedRowsAndMarksThemOn200) {
    // The double space is one gap and the newline also parts words, so the rows count 2 and 3,
    // which gives the wordCount of 5 below.
    addRow("two  words");
    addRow("three\nmore words");
    server.enqueue(FakeHttpReply::json(200, "{}"));
    EXPECT_EQ(sync(), Outcome::reported);

    ASSERT_EQ(server.requests().size(), 1);
    const FakeHttpRequest& sent = server.requests().first();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.path(), "/api/device/usage");
    EXPECT_EQ(sent.header("Content-Type"), "application/json");
    EXPECT_EQ(sent.header("Authorization"), QByteArray());
    EXPECT_EQ(QJsonDocument::fromJson(sent.body).object(),
              (QJsonObject{{"fingerprint", *identity.machine}, {"appId", 1}, {"wordCount", 5}}));
    EXPECT_EQ(unsyncedCount(), 0);
    EXPECT_EQ(settings.getLastStatsSync(), clock.now());

    // A new row right after is not due for an hour.
    addRow("later");
    EXPECT_EQ(sync(), Outcome::notDue);
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(StatsSync, AnythingButAnExact200LeavesRowsAndTimeForTheNextStart) {
    addRow("one two");
    const QList<FakeHttpReply> replies = {FakeHttpReply::json(201, "{}"), FakeHttpReply::json(204, ""),
                                          FakeHttpReply::text(500, "down")};
    // Success codes other than 200 count as failures too. Since no time is stored, the next turn
    // of the loop is due at once and sends the same row again instead of ending as notDue.
    for (const FakeHttpReply& reply : replies) {
        server.enqueue(reply);
        EXPECT_EQ(sync(), Outcome::failed) << reply.status;
        EXPECT_EQ(unsyncedCount(), 1);
        EXPECT_EQ(settings.getLastStatsSync(), std::nullopt);
    }
    // The connection is dropped without any reply, which must leave the row just as an error
    // status does.
    server.setDefaultReply(FakeHttpReply::drop());
    EXPECT_EQ(sync(), Outcome::failed);
    EXPECT_EQ(unsyncedCount(), 1);

    server.setDefaultReply(FakeHttpReply::json(200, "{}"));
    EXPECT_EQ(sync(), Outcome::reported);
    EXPECT_EQ(unsyncedCount(), 0);
}

TEST_F(StatsSync, ReportsAtMostHourlyAndNotWhenSwitchedOff) {
    addRow("words here");
    server.setDefaultReply(FakeHttpReply::json(200, "{}"));

    // The limit is 3600 seconds: 3599 is still too early, while 3601 would be due, so the second
    // run can only be stopped by the switch.
    settings.setLastStatsSync(clock.now().addSecs(-3599));
    EXPECT_EQ(sync(), Outcome::notDue);
    settings.setLastStatsSync(clock.now().addSecs(-3601));
    ASSERT_TRUE(sql.exec("UPDATE local_settings SET stats_enabled = 0 WHERE id = 1;"));
    EXPECT_EQ(sync(), Outcome::disabled);
    EXPECT_TRUE(server.requests().isEmpty());

    // A missing value counts as switched on; only an explicit 0 turns reporting off.
    ASSERT_TRUE(sql.exec("UPDATE local_settings SET stats_enabled = NULL WHERE id = 1;"));
    EXPECT_EQ(sync(), Outcome::reported);
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(StatsSync, NothingUnreportedRecordsTheTimeWithoutARequest) {
    // The time is stored even though nothing was sent, so an idle device also looks again only
    // after an hour.
    EXPECT_EQ(sync(), Outcome::nothingToReport);
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(settings.getLastStatsSync(), clock.now());
}

TEST_F(StatsSync, ASecondStartWhileOneIsInFlightEndsAtOnce) {
    addRow("counted once");
    FakeHttpReply slow = FakeHttpReply::json(200, "{}");
    // The delay keeps the first run open, and waiting for its request proves that it is under way
    // before the second begins.
    slow.delayMs = 400;
    server.enqueue(slow);
    server.setDefaultReply(FakeHttpReply::json(200, "{}"));

    const QFuture<Outcome> first = service.syncStats();
    ASSERT_TRUE(server.waitForRequests(1));
    EXPECT_EQ(sync(), Outcome::alreadyRunning);
    EXPECT_EQ(waitFor(first), Outcome::reported);
    // The first run has stored its time by now, so a further call is held back by the hour and no
    // longer by the running one.
    EXPECT_EQ(sync(), Outcome::notDue);
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(StatsSync, WithoutAServerAddressNothingIsSentOrMarked) {
    addRow("private words");
    AnalyticsSyncService unconfigured{manager, history, settings, reporter, QUrl(), clock, services_.http()};
    EXPECT_EQ(waitFor(unconfigured.syncStats()), Outcome::notConfigured);
    // A plain http address of a remote host is treated like an empty one, so the word count is not
    // sent unencrypted.
    AnalyticsSyncService cleartext{
        manager, history, settings, reporter, QUrl("http://stats.example.com"), clock, services_.http()};
    EXPECT_EQ(waitFor(cleartext.syncStats()), Outcome::notConfigured);
    EXPECT_EQ(unsyncedCount(), 1);
    EXPECT_EQ(settings.getLastStatsSync(), std::nullopt);
}
