// The Wayland layer against a headless KWin: the active window as KWin's script reports it, and the
// clipboard through data-control while a Wayland window has the focus.
#include "platform/wayland/KwinFrontmostApplication.h"
#include "platform/wayland/WaylandConnection.h"
#include "platform/wayland/WaylandPasteboard.h"

#include "support/DesktopHelpers.h"
#include "support/KwinSession.h"
#include "support/RunningProgram.h"
#include "support/TextTarget.h"

#include <QDBusMessage>

#include <gtest/gtest.h>

namespace {

class KwinPlatform : public ::testing::Test {
protected:
    void SetUp() override {
        if (const auto reason = KwinSession::missing())
            GTEST_SKIP() << reason->toStdString();
        ASSERT_TRUE(kwin.start());
    }

    // A Qt text window of its own on KWin, with the keyboard focus.
    bool startWaylandWindow(TextTarget& window) {
        qputenv("QT_QPA_PLATFORM", "wayland");
        const bool started = window.start();
        qunsetenv("QT_QPA_PLATFORM");
        return started;
    }

    QDBusMessage callKwin(const QString& path, const QString& interface, const QString& method,
                          const QVariantList& arguments = {}) {
        QDBusMessage call = QDBusMessage::createMethodCall("org.kde.KWin", path, interface, method);
        call.setArguments(arguments);
        return kwin.bus().call(call, QDBus::Block, 5000);
    }

    KwinSession kwin;
};

TEST_F(KwinPlatform, KwinsScriptReportsEachActiveWindowAndGoesWithTheObject) {
    {
        KwinFrontmostApplication front(kwin.bus());
        ASSERT_TRUE(front.isLoaded());
        int changes = 0;
        front.observeActivation([&] { ++changes; });

        // Only KWin may say which window is active: another client's report, sent before any window
        // exists, is not taken.
        QDBusConnection forger = QDBusConnection::connectToBus(kwin.busAddress(), "forger");
        QDBusMessage forged =
            QDBusMessage::createMethodCall(kwin.bus().baseService(), KwinFrontmostApplication::objectPath,
                                           "corvellan.ActiveWindow", "activeWindowChanged");
        forged.setArguments({"forged", "forged", "forged", "forged", "1"});
        ASSERT_TRUE(forger.send(forged));

        TextTarget window;
        ASSERT_TRUE(startWaylandWindow(window));
        ASSERT_TRUE(RunningProgram::until([&] { return front.current().has_value(); }, 15000));
        const ApplicationInfo info = *front.current();
        EXPECT_EQ(info.name, "text-target");
        EXPECT_EQ(info.desktopFileName, "text-target");
        EXPECT_GT(info.processId, 0);
        EXPECT_TRUE(info.executablePath.endsWith("/text-target")) << info.executablePath.toStdString();
        EXPECT_GE(changes, 1);
        QDBusConnection::disconnectFromBus("forger");
    }
    const QDBusMessage loaded = callKwin("/Scripting", "org.kde.kwin.Scripting", "isScriptLoaded",
                                         {QString::fromLatin1(KwinFrontmostApplication::scriptName)});
    ASSERT_EQ(loaded.type(), QDBusMessage::ReplyMessage);
    EXPECT_FALSE(loaded.arguments().value(0).toBool()) << "the script is unloaded with the object";
}

TEST_F(KwinPlatform, TheClipboardIsSetAndPutBackThroughDataControlWhileAWaylandWindowHasTheFocus) {
    TextTarget window;
    ASSERT_TRUE(startWaylandWindow(window));
    WaylandConnection* connection = WaylandConnection::instance();
    ASSERT_NE(connection, nullptr);
    ASSERT_NE(connection->dataControl(), WaylandConnection::DataControl::none);
    WaylandPasteboard pasteboard(connection);

    // The user's clipboard, from another client; wl-copy stays to serve it.
    ASSERT_TRUE(runProgram("sh", {"-c", "wl-copy -t text/html \"$0\" >/dev/null 2>&1", "<i>the user's</i>"})
                    .succeeded());
    ASSERT_TRUE(RunningProgram::until(
        [&] {
            const auto contents = pasteboard.contents();
            return contents && !contents->isEmpty();
        },
        5000));
    const auto saved = pasteboard.contents();
    ASSERT_TRUE(saved.has_value());

    pasteboard.setText("Dictated — é");
    EXPECT_EQ(wlPaste({"-n"}), "Dictated — é");
    EXPECT_TRUE(pasteboard.textWasFetched());
    pasteboard.setContents(*saved);
    EXPECT_EQ(wlPaste({"-n", "-t", "text/html"}), "<i>the user's</i>");
}

} // namespace
