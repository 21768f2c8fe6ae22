/*
 * Checks the way of a notice from a posted notification, or a direct call to show, to the desktop
 * and the log. The desktop service is tried first, and the fallback, which stands for the tray,
 * gets the notice only when the service does not answer. The log line is written in either case.
 */
#include "app/NotificationBridge.h"
#include "core/Notifications.h"
#include "core/OldLoggingService.h"
#include "platform/NotificationCenter.h"
#include "support/FakeDesktopNotifications.h"
#include "support/TestServices.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

struct NotificationBridgeFixture : ::testing::Test {
    TestServices services_{AppServices::Layer::platform};
    // Refers to a fake owned by the services above, so it has to be declared after them.
    FakeDesktopNotifications& service = *services_.platform().desktopNotifications;
    QList<DesktopNotice> fallbackShown;

    void SetUp() override {
        // Records the notice and returns true, reporting it as shown.
        services_.notificationBridge().setFallback([this](const DesktopNotice& notice) {
            fallbackShown << notice;
            return true;
        });
    }

    static void post(const QVariantMap& userInfo) {
        NotificationCenter::shared().post(Notifications::showNotification, nullptr, userInfo);
    }

    QString logText() const {
        // Flushes first, so lines still waiting to be written are in the file when it is read.
        services_.log().flush();
        QFile file(services_.log().logFilePath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
};

} // namespace

TEST(NotificationBridge, TheTypeSetsTheUrgency) {
    using U = DesktopNotice::Urgency;
    // An empty or unknown type gets normal urgency. Only an error is critical, and info and
    // success are low.
    for (const auto& [type, urgency] :
         {std::pair{"error", U::critical}, std::pair{"warning", U::normal}, std::pair{"", U::normal},
          std::pair{"info", U::low}, std::pair{"success", U::low}, std::pair{"something", U::normal}})
        EXPECT_EQ(NotificationBridge::urgencyFor(type), urgency) << type;
}

TEST_F(NotificationBridgeFixture, EachPostIsOneNoticeAndOneLogLine) {
    post({{"title", "Processing Timeout"},
          {"message", "Transcription took too long and was aborted."},
          {"type", "warning"}});
    // Posted without a type, which the log names as notice in the check below.
    post({{"title", "Paste Failed"}, {"message", "No window has the keyboard focus."}});
    // Has to hold before the entries are read by index.
    ASSERT_EQ(service.shown.size(), 2);
    EXPECT_EQ(service.shown[0],
              (DesktopNotice{"Processing Timeout", "Transcription took too long and was aborted.",
                             DesktopNotice::Urgency::normal}));
    EXPECT_EQ(service.shown[1].title, "Paste Failed");
    EXPECT_TRUE(fallbackShown.isEmpty()) << "shown twice";
    const QString log = logText();
    // An exact count also catches a line that was logged twice.
    EXPECT_EQ(log.count("Processing Timeout (warning): Transcription took too long and was aborted."), 1);
    EXPECT_EQ(log.count("Paste Failed (notice): No window has the keyboard focus."), 1);
}

TEST_F(NotificationBridgeFixture, WithoutAServiceTheTrayShowsItAndTheLogKeepsIt) {
    service.answering = false;
    services_.notificationBridge().show("Dictation Failed", "Failed to record audio.", "error");
    ASSERT_EQ(fallbackShown.size(), 1);
    EXPECT_EQ(fallbackShown[0], (DesktopNotice{"Dictation Failed", "Failed to record audio.",
                                               DesktopNotice::Urgency::critical}));
    EXPECT_EQ(logText().count("Dictation Failed (error): Failed to record audio."), 1);

    // Neither a service nor a tray: the log line is all there is, and nothing breaks.
    services_.notificationBridge().setFallback({});
    services_.notificationBridge().show("Shortcut Unavailable", "The key is taken.");
    // Still the one notice from before: the fallback that was taken away is not called again.
    EXPECT_EQ(fallbackShown.size(), 1);
    EXPECT_EQ(logText().count("Shortcut Unavailable (notice): The key is taken."), 1);
}
