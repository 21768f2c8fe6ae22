// The X11 clipboard of another client, read on a connection and a thread of the reader's own: an owner that
// leaves types unanswered gives its text back within one deadline while the event loop runs, large types come
// over INCR within one byte bound, and the program's own clipboard is answered without asking the server.
#include "platform/linux/QtPasteboard.h"
#include "platform/linux/X11ClipboardReader.h"

#include "support/ChildProcess.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Starts a separate process as clipboard owner, so that reads have to cross the X server. On a
// platform other than xcb each test is skipped rather than failed.
class X11Clipboard : public ::testing::Test {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X11 display";
    }

    // The list alternates type and data. The tests below use two special forms of data: "-" for a
    // type the owner leaves unanswered, and "+N" for N bytes of 'x'. Returning only after the
    // "ready" line keeps a test from reading before the owner holds the clipboard.
    bool own(const QStringList& typesAndData) {
        return owner.start(CORVELLAN_CLIPBOARD_OWNER, QStringList{"--x11"} + typesAndData) &&
               owner.waitForLine("ready", std::chrono::seconds(10)).has_value();
    }

    // Keeps the order of the contents, so comparing the result with a list checks order and
    // duplicates as well as presence.
    static QStringList types(const Pasteboard::Contents& contents) {
        QStringList names;
        for (const auto& [type, data] : contents)
            names.append(type);
        return names;
    }

    ChildProcess owner;
};

} // namespace

TEST_F(X11Clipboard, AnOwnerLeavingTypesUnansweredGivesItsTextWithinTheDeadlineWhileTheLoopRuns) {
    QStringList arguments;
    for (const QString& type : Pasteboard::textTypes())
        arguments << type << "answered";
    // With 25 silent types, even a wait of 200 ms for each in turn would take 5 s and break the 3
    // s bound below.
    for (int i = 0; i < 25; ++i)
        arguments << QStringLiteral("application/x-corvellan-slow-%1").arg(i) << "-";
    ASSERT_TRUE(own(arguments));
    QtPasteboard pasteboard;

    QElapsedTimer sinceTick;
    // Each tick restarts the clock and keeps the longest pause seen, so a blocked event loop shows
    // up as one large gap.
    qint64 longestGap = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout,
                     [&] { longestGap = std::max(longestGap, sinceTick.restart()); });
    // The outer optional says whether the callback has run, the inner one whether the clipboard
    // held anything.
    std::optional<std::optional<Pasteboard::Contents>> read;
    QElapsedTimer clock;
    clock.start();
    sinceTick.start();
    tick.start(20);
    pasteboard.read(Pasteboard::Read::everything, [&](auto contents) { read = std::move(contents); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return read.has_value(); }, 10000))
        << "Qt's own reads wait seconds for each unanswered type";
    const qint64 took = clock.elapsed();
    // A pause still open when the read ends has had no tick to record it, so it is added here.
    longestGap = std::max(longestGap, sinceTick.elapsed());
    // Bounds that only a freeze breaks, not a measure of speed.
    EXPECT_LT(took, 3000) << "one deadline for the whole read";
    EXPECT_LT(longestGap, 500) << "the event loop was held";
    ASSERT_TRUE(read->has_value());
    EXPECT_EQ(types(**read), Pasteboard::textTypes()) << "the answered types, each once, text first";
    EXPECT_EQ(Pasteboard::textOf(**read), "answered");

    // Emptied first, or the wait below would end at once on the earlier result.
    read.reset();
    pasteboard.read(Pasteboard::Read::text, [&](auto contents) { read = std::move(contents); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return read.has_value(); }, 10000));
    ASSERT_TRUE(read->has_value());
    // The owner answers each text type, yet a text read brings back only the first in the order of
    // preference.
    EXPECT_EQ(**read, (Pasteboard::Contents{{Pasteboard::textTypes().first(), "answered"}}));
}

TEST_F(X11Clipboard, LargeTypesComeOverIncrWithinOneByteBound) {
    // More than one request carries, so the owner sends it in parts.
    constexpr int large = 20 << 20;
    const QByteArray binary("\x01\x02 binary\n", 10);
    ASSERT_TRUE(own({"UTF8_STRING", "Café", "application/x-corvellan-test", QString::fromLatin1(binary),
                     "application/x-corvellan-large", QStringLiteral("+%1").arg(large), "image/png", "-"}));

    // The silent image/png is simply missing from the result; it does not make the whole read
    // fail.
    const auto whole = X11ClipboardReader::readNow(Pasteboard::Read::everything, {});
    ASSERT_TRUE(whole.has_value());
    ASSERT_EQ(types(*whole),
              (QStringList{"UTF8_STRING", "application/x-corvellan-test", "application/x-corvellan-large"}));
    EXPECT_EQ(whole->at(0).second, QString("Café").toUtf8());
    EXPECT_EQ(whole->at(1).second, binary);
    EXPECT_EQ(whole->at(2).second, QByteArray(large, 'x'));

    X11ClipboardReader::Limits bound;
    // 1 << 20 is 1,048,576 bytes: the 5 bytes of "Café" and the 10 binary bytes fit, the large
    // type does not.
    bound.maxBytes = 1 << 20;
    const auto bounded = X11ClipboardReader::readNow(Pasteboard::Read::everything, bound);
    ASSERT_TRUE(bounded.has_value());
    EXPECT_EQ(types(*bounded), (QStringList{"UTF8_STRING", "application/x-corvellan-test"}))
        << "what passes the bound is dropped, the rest kept";

    owner.stop();
    // Polled, because the server may learn of the owner's end only after stop returns.
    ASSERT_TRUE(QTest::qWaitFor(
        [] { return !X11ClipboardReader::readNow(Pasteboard::Read::everything, {}).has_value(); }, 5000))
        << "a clipboard without an owner holds nothing";
}

TEST_F(X11Clipboard, TheProgramsOwnClipboardIsAnsweredWithoutAskingTheServer) {
    QtPasteboard pasteboard;
    pasteboard.setContents({{"text/plain", "mine"}, {"application/x-corvellan-test", "bytes"}});
    // Without ownership the reads below would take the way through the server and prove nothing
    // about the short cut.
    ASSERT_TRUE(QGuiApplication::clipboard()->ownsClipboard());

    for (const auto what : {Pasteboard::Read::everything, Pasteboard::Read::text}) {
        std::optional<std::optional<Pasteboard::Contents>> read;
        pasteboard.read(what, [&](auto contents) { read = std::move(contents); });
        // Through the server the answer would come from this thread's own event loop, later.
        ASSERT_TRUE(read.has_value()) << "answered before read returned";
        ASSERT_TRUE(read->has_value());
        EXPECT_EQ(Pasteboard::textOf(**read), "mine");
        EXPECT_EQ(types(**read).contains("application/x-corvellan-test"),
                  what == Pasteboard::Read::everything);
    }
    // The clipboard belongs to the application, not to this object, so the contents are taken off
    // before the next test.
    pasteboard.clear();
}
