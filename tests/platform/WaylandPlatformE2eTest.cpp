// The Wayland clipboard against a headless sway: what the program puts there is what other clients read,
// with every type; it counts as fetched only once a reader asked for its data; and a clipboard of another
// client is read back whole and can be put back as it was.
#include "platform/wayland/WaylandConnection.h"
#include "platform/wayland/WaylandPasteboard.h"

#include "support/DesktopHelpers.h"
#include "support/RunningProgram.h"
#include "support/SwaySession.h"

#include <gtest/gtest.h>

namespace {

class WaylandClipboard : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(sway.start({})); }

    // wl-copy stays to serve its data; its output goes nowhere, or it would wait for a reader.
    static bool copy(const QString& type, const QByteArray& data) {
        return runProgram("sh", {"-c", "wl-copy -t \"$0\" \"$1\" >/dev/null 2>&1", type, data}).succeeded();
    }

    SwaySession sway;
};

} // namespace

TEST_F(WaylandClipboard, EveryTypeIsServedAndOnlyAReadCountsAsFetched) {
    WaylandConnection* connection = WaylandConnection::instance();
    ASSERT_NE(connection, nullptr);
    WaylandPasteboard pasteboard(connection);
    ASSERT_TRUE(pasteboard.canHoldText());

    const QByteArray text = "Café — 🎉";
    const QByteArray html = "<b>Café</b>";
    pasteboard.setContents({{"text/plain;charset=utf-8", text}, {"text/html", html}});
    EXPECT_EQ(pasteboard.text(), QString::fromUtf8(text)) << "its own text, answered without the compositor";
    QList<QByteArray> types = wlPaste({"-l"}).trimmed().split('\n');
    std::ranges::sort(types);
    EXPECT_EQ(types, (QList<QByteArray>{"text/html", "text/plain;charset=utf-8"}));
    EXPECT_FALSE(pasteboard.textWasFetched()) << "a list of types is no read";

    EXPECT_EQ(wlPaste({"-n", "-t", "text/html"}), html);
    EXPECT_TRUE(pasteboard.textWasFetched());
    EXPECT_EQ(wlPaste({"-n", "-t", "text/plain;charset=utf-8"}), text);
}

TEST_F(WaylandClipboard, AnotherClientsClipboardIsReadWholeAndPutBackAsItWas) {
    WaylandPasteboard pasteboard(WaylandConnection::instance());
    ASSERT_TRUE(pasteboard.canHoldText());
    ASSERT_TRUE(copy("application/x-corvellan-test", QByteArray("\x01\x02 binary\n", 10)));
    ASSERT_TRUE(RunningProgram::until([&] { return pasteboard.contents().has_value(); }, 5000));
    const auto saved = pasteboard.contents();
    ASSERT_TRUE(saved.has_value());
    ASSERT_EQ(saved->size(), 1);
    EXPECT_EQ(saved->first().first, "application/x-corvellan-test");
    EXPECT_EQ(saved->first().second, QByteArray("\x01\x02 binary\n", 10));
    EXPECT_FALSE(pasteboard.text()) << "no text type";

    pasteboard.setText("dictated");
    EXPECT_EQ(wlPaste({"-n"}), "dictated");
    pasteboard.setContents(*saved);
    EXPECT_EQ(wlPaste({"-t", "application/x-corvellan-test"}), QByteArray("\x01\x02 binary\n", 10));
    EXPECT_EQ(wlPaste({"-l"}), "application/x-corvellan-test\n");
}
