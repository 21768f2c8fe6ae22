// The Check Updates page of the running program against an update feed served by the test: a press of
// "Check for Updates" answers visibly, first that this version is current, then that a newer one is out.
#include "platform/UserDefaults.h"
#include "platform/linux/FeedUpdater.h"
#include "support/FakeHttpServer.h"
#include "support/RunningProgram.h"
#include "support/Screenshots.h"
#include "ui/Theme.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace {

FakeHttpReply feedOffering(const QByteArray& version) {
    return FakeHttpReply::json(200, R"({"version": ")" + version + R"(", "url": "https://example.org/get"})");
}

} // namespace

TEST(UpdatesInTheSession, CheckForUpdatesSaysUpToDateAndThenNamesTheNewerVersionFromTheFeed) {
    FakeHttpServer feed;
    for (const bool dark : {true, false}) {
        const QString scheme = dark ? QStringLiteral("dark") : QStringLiteral("light");
        feed.setDefaultReply(feedOffering("0.0.1"));
        {
            UserDefaults defaults(UserDefaults::defaultFilePath());
            defaults.setValue(FeedUpdater::feedKey, feed.url("/feed.json").toString());
            defaults.setValue(Theme::selectedThemeKey, dark);
            defaults.sync();
        }
        RunningProgram program;
        ASSERT_TRUE(program.start());
        ASSERT_TRUE(program.press("Settings"));
        ASSERT_TRUE(program.press("Check Updates"));
        // Opening the page checks once by itself; the press must bring an answer of its own.
        ASSERT_TRUE(program.showsLabel("You're up to date!")) << scheme.toStdString();
        qsizetype asked = feed.requests().size();
        ASSERT_TRUE(program.press("Check for Updates"));
        ASSERT_TRUE(feed.waitForRequests(int(asked) + 1, 30000));
        EXPECT_TRUE(program.showsLabel("You're up to date!")) << scheme.toStdString();

        feed.setDefaultReply(feedOffering("999.0.0"));
        asked = feed.requests().size();
        ASSERT_TRUE(program.press("Check for Updates"));
        ASSERT_TRUE(feed.waitForRequests(int(asked) + 1, 30000));
        EXPECT_TRUE(program.showsLabel("Update Available!")) << scheme.toStdString();
        EXPECT_TRUE(program.showsLabel("Version 999.0.0 is ready to install")) << scheme.toStdString();
        QTest::qWait(500); // the page's last repaint before the picture; the verdicts are in already
        Screenshots::save(QGuiApplication::primaryScreen()->grabWindow(0), "updates-available-" + scheme);
        EXPECT_TRUE(program.stop());
    }
}
