// The Wayland clipboard against a headless sway: what the program puts there is what other clients read,
// with every type, however slowly they read or however early they leave; it counts as fetched only once a
// reader asked for its data; a clipboard of another client is read back whole and can be put back as it
// was, and one whose owner leaves types unanswered is read under one deadline with the event loop running.
#include "platform/wayland/WaylandConnection.h"
#include "platform/wlroots/WaylandPasteboard.h"

#include "support/ChildProcess.h"
#include "support/DesktopHelpers.h"
#include "support/RunningProgram.h"
#include "support/SwaySession.h"

#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>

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

TEST_F(WaylandClipboard, AReaderLeavingEarlyEndsNothingAndASlowReaderGetsEveryByte) {
    // Nothing else in the test may keep a SIGPIPE from ending it.
    const auto previous = std::signal(SIGPIPE, SIG_DFL);
    WaylandPasteboard pasteboard(WaylandConnection::instance());
    ASSERT_TRUE(pasteboard.canHoldText());
    const QByteArray large(8 << 20, 'x');
    pasteboard.setContents({{"application/x-corvellan-test", large}});

    const ProgramResult early =
        runProgram("sh", {"-c", "wl-paste -n -t application/x-corvellan-test | head -c 10"});
    EXPECT_EQ(early.output, "xxxxxxxxxx");
    QTest::qWait(300); // the serving side meets the closed pipe
    // Slower than a second, through a pipe that fills up meanwhile.
    const ProgramResult slow =
        runProgram("sh", {"-c", "wl-paste -n -t application/x-corvellan-test | (sleep 1.5; wc -c)"});
    EXPECT_EQ(slow.output.trimmed(), QByteArray::number(large.size()));
    std::signal(SIGPIPE, previous);
}

TEST_F(WaylandClipboard, AnOwnerLeavingTypesUnansweredIsReadUnderOneDeadlineWhileTheLoopRuns) {
    QStringList arguments;
    for (const QString& type : Pasteboard::textTypes())
        arguments << type << "answered";
    for (int i = 0; i < 25; ++i)
        arguments << QStringLiteral("application/x-corvellan-slow-%1").arg(i) << "-";
    ChildProcess owner;
    ASSERT_TRUE(owner.start(CORVELLAN_CLIPBOARD_OWNER, arguments));
    ASSERT_TRUE(owner.waitForLine("ready", std::chrono::seconds(10)));
    WaylandPasteboard pasteboard(WaylandConnection::instance());
    ASSERT_TRUE(pasteboard.canHoldText());

    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(20);
    std::optional<std::optional<Pasteboard::Contents>> read;
    QElapsedTimer clock;
    clock.start();
    pasteboard.read(Pasteboard::Read::everything, [&](auto contents) { read = std::move(contents); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return read.has_value(); }, 10000))
        << "30 s and more when each type is asked in turn";
    const qint64 took = clock.elapsed();
    EXPECT_GE(ticks, 10) << "the event loop ran meanwhile; the read took " << took << " ms";
    ASSERT_TRUE(read->has_value());
    EXPECT_EQ((*read)->size(), Pasteboard::textTypes().size()) << "the answered types, each once";
    EXPECT_EQ(Pasteboard::textOf(**read), "answered");
    // Read once, the clipboard is answered from what was read while it stays the same.
    EXPECT_EQ(pasteboard.text(), "answered");
}
