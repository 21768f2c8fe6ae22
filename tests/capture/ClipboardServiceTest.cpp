/*
 * Runs the clipboard service through whole dictations against a fake pasteboard, keyboard, focused
 * application and clock, and checks what was written, which keys went out and when. A delivery
 * saves the user's clipboard, copies the dictated text, asks for the paste and then requests the
 * restore, which waits until the target has read the text. The saved clipboard and the restore
 * flag are static members of ClipboardService, shared by all its instances, so the fixture resets
 * them before each test. Time moves only when a test advances the clock, so the expected key times
 * are exact milliseconds. Where no clipboard can be used, the same delivery types the text
 * instead.
 */
#include "CaptureFixture.h"

#include "capture/ClipboardService.h"
#include "core/Notifications.h"
#include "platform/NotificationCenter.h"
#include "support/FakeFrontmostApplication.h"
#include "support/FakeKeyEventPoster.h"
#include "support/FakePasteboard.h"

namespace {

using Key = KeyEventPoster::Key;
using Event = FakeKeyEventPoster::Event;
// Events are compared whole, modifiers included, so a paste with Ctrl alone does not pass for one
// with Ctrl+Shift.
constexpr int ctrl = KeyEventPoster::control;
constexpr int ctrlShift = KeyEventPoster::control | KeyEventPoster::shift;

// The alert is a modal dialog; here it is only counted.
class AlertCountingClipboardService final : public ClipboardService {
public:
    using ClipboardService::ClipboardService;
    // Public so that tests can read it through the pointer from makeService, which for that reason
    // returns this type and not the base.
    int alerts = 0;

protected:
    void showAccessibilityAlert() override { ++alerts; }
};

// Fixture for everything that needs a ClipboardService; clock, settings, defaults and
// accessibility come from CaptureFixture.
class ClipboardServiceTest : public CaptureFixture {
protected:
    ClipboardServiceTest() {
        // These are statics and outlive a test: a clipboard saved or a restore scheduled by an
        // earlier test would otherwise leak into this one.
        ClipboardService::globalClipboard.reset();
        ClipboardService::forgetClipboardAtStart();
        ClipboardService::isGlobalRestoreScheduled = false;
        ClipboardService::deliveredText.reset();
        ClipboardService::isBackupShared = false;
        // Done in the constructor's body, when receiver and shown, declared further down, already
        // exist. The user info of each message shown to the user ends up in shown.
        NotificationCenter::shared().addObserver(Notifications::showNotification, &receiver,
                                                 [this](const Notification& n) { shown.append(n.userInfo); });
    }

    // Each call gives a new service on the same fakes, so a test can change a fake or a setting
    // before or after this call and the service works with the same objects.
    std::unique_ptr<AlertCountingClipboardService> makeService() {
        return std::make_unique<AlertCountingClipboardService>(
            settings, ClipboardService::Environment{pasteboard, keys, frontmost, accessibility, defaults,
                                                    clock, NotificationCenter::shared()});
    }

    // One dictation's delivery as the dictation session runs it.
    void deliver(ClipboardService& service, const QString& text) {
        // The save has to come before the copy, or the dictated text itself would be saved as the
        // user's. From a clock at 0 the paste is requested at 200 ms and the restore at 700 ms,
        // due 10 ms later. The clock is not advanced after that, so the restore is still pending
        // on return and callers must advance the clock to see it.
        ClipboardService::preserveGlobalClipboard(pasteboard);
        service.copyToClipboard(text, true);
        clock.advance(200);
        service.pasteAtCursor(false, [this](std::expected<void, QString> result) { pasteResult = result; });
        clock.advance(500);
        service.scheduleClipboardRestore(0.01);
    }

    FakePasteboard pasteboard;
    FakeKeyEventPoster keys{clock};
    FakeFrontmostApplication frontmost;
    QObject receiver;
    QList<QVariantMap> shown;
    // Two layers: the outer optional is empty until the paste has reported, the inner expected
    // tells success from an error text.
    std::optional<std::expected<void, QString>> pasteResult;
};

// One row of the timeline test: the kind of target, whether Return follows, and the exact events
// wanted.
struct TimelineCase {
    const char* name;
    bool terminal;
    bool returnMode;
    QList<Event> expected; // times from the paste request
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const TimelineCase& c, std::ostream* os) {
    *os << c.name;
}

class DeliveryTimeline : public ClipboardServiceTest, public ::testing::WithParamInterface<TimelineCase> {};

TEST_P(DeliveryTimeline, PostsThePasteKeysAndReturnWithTheirGaps) {
    const TimelineCase& c = GetParam();
    if (c.terminal)
        frontmost.application = FakeFrontmostApplication::named("Gnome-terminal", "gnome-terminal-server");
    // Set before the service is made and before the paste is requested, so the whole run sees the
    // one value.
    defaults.setValue(ClipboardService::returnModeKey, c.returnMode);
    auto service = makeService();
    service->copyToClipboard("hello", true);
    std::optional<std::expected<void, QString>> result;
    // The clock still stands at its start here, so event times equal the time since this request.
    // The 1000 ms that follow go past the last event expected, at 500 ms.
    service->pasteAtCursor(false, [&](std::expected<void, QString> r) { result = r; });
    clock.advance(1000);

    ASSERT_TRUE(result);
    EXPECT_TRUE(result->has_value());
    EXPECT_EQ(keys.events, c.expected);
    // Exactly one release, in the same millisecond as the first key press. A modifier the user
    // still holds would otherwise mix with the paste shortcut.
    ASSERT_EQ(keys.modifierReleases.size(), 1);
    EXPECT_EQ(keys.modifierReleases.first(), c.expected.first().atMs)
        << "held keys are let go before the paste";
}

// An ordinary target gets its paste 200 ms after the request with the key held for 50 ms; Return
// goes down 200 ms after the release, 250 + 200 = 450. A terminal is quicker: 150 ms, held for 20
// ms, and Return 80 ms after the release, 170 + 80 = 250. The last argument names each test after
// its case, so names must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeliveryTimeline,
    ::testing::Values(
        TimelineCase{"ordinary", false, false, {{Key::V, ctrl, true, 200}, {Key::V, ctrl, false, 250}}},
        TimelineCase{"ordinaryWithReturn",
                     false,
                     true,
                     {{Key::V, ctrl, true, 200},
                      {Key::V, ctrl, false, 250},
                      {Key::Return, 0, true, 450},
                      {Key::Return, 0, false, 500}}},
        TimelineCase{
            "terminal", true, false, {{Key::V, ctrlShift, true, 150}, {Key::V, ctrlShift, false, 170}}},
        TimelineCase{"terminalWithReturn",
                     true,
                     true,
                     {{Key::V, ctrlShift, true, 150},
                      {Key::V, ctrlShift, false, 170},
                      {Key::Return, 0, true, 250},
                      {Key::Return, 0, false, 270}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TerminalKeyTable, EachTargetGetsThePasteKeysOfItsDefaultBindings) {
    using enum TerminalApplications::PasteKeys;
    // Some rows give only a window class, others only an application id, so both ways of
    // recognising a target are covered. The terminal check must agree with the key table: whatever
    // does not take plain Ctrl+V counts as a terminal.
    struct Case {
        const char* name;
        const char* identifier;
        const char* applicationId;
        TerminalApplications::PasteKeys expected;
    };
    for (const Case& c :
         {Case{"XTerm", "xterm", "", shiftInsert}, Case{"UXTerm", "uxterm", "", shiftInsert},
          Case{"URxvt", "urxvt", "", shiftInsert}, Case{"Rxvt", "rxvt", "", shiftInsert},
          Case{"Gnome-terminal", "gnome-terminal-server", "", controlShiftV},
          Case{"", "", "org.gnome.Ptyxis", controlShiftV}, Case{"", "", "org.gnome.Terminal", controlShiftV},
          Case{"", "", "org.kde.yakuake", controlShiftV}, Case{"kitty", "kitty", "", controlShiftV},
          Case{"Gedit", "gedit", "", controlV}, Case{"", "", "org.gnome.TextEditor", controlV}}) {
        ApplicationInfo application = FakeFrontmostApplication::named(c.name, c.identifier);
        application.applicationId = c.applicationId;
        EXPECT_EQ(TerminalApplications::pasteKeys(application), c.expected) << c.name << c.applicationId;
        EXPECT_EQ(TerminalApplications::isTerminal(application), c.expected != controlV) << c.name;
    }
    // With no focused application the answer is plain Ctrl+V, which the failure message below
    // relies on.
    EXPECT_EQ(TerminalApplications::pasteKeys(std::nullopt), controlV);
}

TEST_F(ClipboardServiceTest, XtermGetsShiftInsertWithTheTextAsPrimarySelectionAndBothComeBack) {
    frontmost.application = FakeFrontmostApplication::named("XTerm", "xterm");
    pasteboard.clipboard = "the user's";
    pasteboard.primary = "highlighted before";
    pasteboard.fetchesAtOnce = false;
    auto service = makeService();
    deliver(*service, "dictated");
    // The paste is requested at 200 ms, so the terminal delay of 150 ms puts the press at 350 and
    // the release at 370.
    EXPECT_EQ(keys.events, (QList<Event>{{Key::Insert, KeyEventPoster::shift, true, 350},
                                         {Key::Insert, KeyEventPoster::shift, false, 370}}));
    EXPECT_EQ(pasteboard.primary, std::optional<QString>("dictated "));
    clock.advance(500);
    EXPECT_EQ(pasteboard.clipboard, std::optional<QString>("dictated ")) << "xterm has not read it yet";
    pasteboard.fetched = true; // xterm reads the primary selection
    // The restore notices the read within 60 ms and puts back both selections, not just the one
    // xterm used.
    clock.advance(60);
    EXPECT_EQ(pasteboard.clipboard, std::optional<QString>("the user's"));
    EXPECT_EQ(pasteboard.primary, std::optional<QString>("highlighted before"));

    // No primary selection before: the program gives its own up again.
    pasteboard.primary.reset();
    deliver(*service, "again");
    clock.advance(3000);
    EXPECT_EQ(pasteboard.primaryWrites.last(), "(none)");
}

TEST_F(ClipboardServiceTest, TheUsersClipboardComesBackOnceAfterThePaste) {
    pasteboard.clipboard = "the user's text";
    auto service = makeService();
    deliver(*service, "dictated");
    service->scheduleClipboardRestore(0.01); // a second request inside the delay
    EXPECT_EQ(pasteboard.clipboard, std::optional<QString>("dictated "));
    clock.advance(100);

    EXPECT_EQ(pasteboard.clipboard, std::optional<QString>("the user's text"));
    // Two writes in all: the second request neither restores twice nor replaces the saved text.
    EXPECT_EQ(pasteboard.writes, (QStringList{"dictated ", "the user's text"}));
    EXPECT_FALSE(ClipboardService::isGlobalRestoreScheduled);
}

TEST_F(ClipboardServiceTest, ADictationStartedBeforeTheRestoreKeepsTheUsersTextToRestore) {
    pasteboard.clipboard = "the user's text";
    auto service = makeService();
    ClipboardService::preserveGlobalClipboard(pasteboard);
    service->copyToClipboard("first", true);
    service->pasteAtCursor(false);
    clock.advance(300);
    // At 300 ms the clipboard holds "first ", not the user's text. This save must keep the one
    // already there, or "first " would later be restored as if the user had copied it.
    ClipboardService::preserveGlobalClipboard(pasteboard); // the next dictation starts
    clock.advance(400);
    service->scheduleClipboardRestore(0.01);
    clock.advance(100);
    EXPECT_EQ(pasteboard.clipboard, std::optional<QString>("the user's text"));

    // The next one pastes too, and also gives the user's text back.
    service->copyToClipboard("second", true);
    service->pasteAtCursor(false);
    clock.advance(700);
    service->scheduleClipboardRestore(0.01);
    clock.advance(100);
    EXPECT_EQ(pasteboard.clipboard, std::optional<QString>("the user's text"));
    // Once the last delivery has restored, the save is gone, so the next dictation reads the
    // clipboard afresh.
    EXPECT_FALSE(ClipboardService::globalClipboard);
}

TEST_F(ClipboardServiceTest, TheRestoreWaitsUntilTheTargetHasFetchedThePastedText) {
    pasteboard.clipboard = "old";
    pasteboard.fetchesAtOnce = false;
    auto service = makeService();
    deliver(*service, "new");
    // The restore was due 10 ms after its request; half a second later it is still waiting for the
    // read.
    clock.advance(500);
    EXPECT_EQ(pasteboard.clipboard, std::optional<QString>("new ")) << "the target has not read it yet";
    pasteboard.fetched = true;
    clock.advance(60);
    EXPECT_EQ(pasteboard.clipboard, std::optional<QString>("old"));
}

// An image (or other data) is put back with every type once the target has read the pasted text; each
// start reads the clipboard once, whole.
TEST_F(ClipboardServiceTest, AClipboardWithoutTextComesBackWholeAndKeepingTheTextLeavesItThere) {
    // The data holds a zero byte, so its length is given explicitly; sizeof less one leaves out
    // only the terminator.
    constexpr char png[] = "\x89PNG\r\n\x1a\n\0\x01";
    const Pasteboard::Contents image = {{"image/png", QByteArray(png, sizeof png - 1)},
                                        {"x-special/app-state", "state"}};
    pasteboard.others = image;
    pasteboard.fetchesAtOnce = false;
    auto service = makeService();
    deliver(*service, "first");
    clock.advance(500);
    EXPECT_EQ(pasteboard.clipboard, std::optional<QString>("first ")) << "the target has not read it yet";
    pasteboard.fetched = true;
    clock.advance(60);
    EXPECT_EQ(pasteboard.others, std::optional(image));
    // The image came without text, so no text may remain beside it after the restore.
    EXPECT_FALSE(pasteboard.clipboard);

    pasteboard.clipboard = "user";
    pasteboard.fetchesAtOnce = true;
    deliver(*service, "again");
    clock.advance(100);
    EXPECT_EQ(pasteboard.clipboard, std::optional<QString>("user"));
    // Two deliveries so far, one whole read each and no separate read of the text.
    EXPECT_EQ(pasteboard.contentReads, 2);
    EXPECT_EQ(pasteboard.textReads, 0);

    // Changed while the service exists and still honoured by it: the dictated text now stays
    // instead of the user's.
    defaults.setValue(ClipboardService::alsoKeepOnClipboardKey, true);
    deliver(*service, "second");
    clock.advance(100);
    EXPECT_EQ(pasteboard.clipboard, std::optional<QString>("second "));
}

// Files copied in a file manager, or a password with the hint that keeps it out of clipboard histories.
TEST_F(ClipboardServiceTest, AClipboardOfTextAndMoreComesBackWithEveryType) {
    pasteboard.clipboard = "file:///home/user/notes.txt";
    const Pasteboard::Contents more = {{"text/uri-list", "file:///home/user/notes.txt\r\n"},
                                       {"x-kde-passwordManagerHint", "secret"}};
    pasteboard.others = more;
    auto service = makeService();
    deliver(*service, "dictated");
    clock.advance(100);
    // The fake keeps text apart from the other types, so both are checked; restoring the text
    // alone would lose the file list and the hint.
    EXPECT_EQ(pasteboard.clipboard, std::optional<QString>("file:///home/user/notes.txt"));
    EXPECT_EQ(pasteboard.others, std::optional(more));
}

// A clipboard whose owner answers only when the test says so.
class HeldReadPasteboard final : public FakePasteboard {
public:
    // Stores the request instead of running it, so done is not called until answer(). There is
    // room for one: a second read before the answer replaces the first, whose done is then never
    // called.
    void read(Read what, std::function<void(std::optional<Contents>)> done) const override {
        held_ = [this, what, done = std::move(done)] { FakePasteboard::read(what, done); };
    }
    // Empties held_ before the call, so a read started from within done can be held in its turn.
    // Needs a held read: calling an empty std::function throws std::bad_function_call.
    void answer() { std::exchange(held_, {})(); }

private:
    // Mutable because read() is const in the base class and has to store the request here.
    mutable std::function<void()> held_;
};

// Read only after the dictated text was put there, a slow owner's clipboard would be taken to be the
// dictated text, and the user's would never come back.
TEST_F(ClipboardServiceTest, TheDeliveryWaitsForASlowReadOfTheClipboardAndTheUsersTextComesBack) {
    HeldReadPasteboard held;
    held.clipboard = "user's";
    AlertCountingClipboardService service(
        settings, ClipboardService::Environment{held, keys, frontmost, accessibility, defaults, clock,
                                                NotificationCenter::shared()});
    ClipboardService::preserveGlobalClipboard(held);
    // The copy is queued behind the read in progress, so nothing is written until answer() is
    // called below.
    ClipboardService::afterStartReadEnds([&] { service.copyToClipboard("dictated", true); });
    EXPECT_EQ(held.clipboard, std::optional<QString>("user's")) << "the clipboard changed during its read";

    held.answer();
    EXPECT_EQ(held.clipboard, std::optional<QString>("dictated "));
    clock.advance(200);
    service.pasteAtCursor(false);
    clock.advance(500);
    service.scheduleClipboardRestore(0.01);
    clock.advance(100);
    EXPECT_EQ(held.clipboard, std::optional<QString>("user's"));

    bool atOnce = false;
    ClipboardService::afterStartReadEnds([&] { atOnce = true; });
    EXPECT_TRUE(atOnce) << "with no read under way the delivery goes on at once";
}

TEST_F(ClipboardServiceTest, APasteThatCannotBeMadeIsReportedAndLeavesTheTextOnTheClipboard) {
    struct Case {
        const char* name;
        bool keysAvailable;
        const char* window; // its class; none: no focused window
        const char* pasteKey;
    };
    // The cases fail for two reasons: the keyboard cannot be driven, or no window has the focus.
    // Each has its own text in the message, according to the paste keys of the target.
    for (const Case c :
         {Case{"no XTEST", false, "gedit", "Ctrl+V"}, Case{"no focused window", true, nullptr, "Ctrl+V"},
          Case{"no XTEST in a terminal", false, "gnome-terminal-server", "Ctrl+Shift+V"},
          Case{"no XTEST in xterm", false, "xterm", "Shift+Insert"}}) {
        SCOPED_TRACE(c.name);
        keys.available = c.keysAvailable;
        // Trust goes together with the keys, so the accessibility alert is expected only in the
        // cases without them.
        accessibility.trusted = c.keysAvailable;
        frontmost.application =
            c.window ? std::optional(FakeFrontmostApplication::named(c.window, c.window)) : std::nullopt;
        pasteboard.clipboard = "user";
        pasteboard.primary = "highlighted";
        shown.clear();
        auto service = makeService();
        deliver(*service, "dictated");
        // deliver() requested a restore even though the paste failed; the long wait shows that it
        // does not take the text away again.
        clock.advance(3000);
        drainEvents();

        ASSERT_TRUE(pasteResult);
        EXPECT_FALSE(pasteResult->has_value());
        EXPECT_TRUE(keys.events.isEmpty());
        EXPECT_EQ(pasteboard.clipboard, std::optional<QString>("dictated "));
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown.first().value("title"), QVariant("Paste Failed"));
        EXPECT_TRUE(shown.first().value("message").toString().endsWith(
            QString("The text is on the clipboard: paste it with ") + c.pasteKey + "."))
            << shown.first().value("message").toString().toStdString();
        // Shift+Insert pastes the primary selection: the text is there too, and stays.
        EXPECT_EQ(
            pasteboard.primary,
            std::optional<QString>(QString(c.pasteKey) == "Shift+Insert" ? "dictated " : "highlighted"));
        // The save is dropped on failure, so the next case starts with a read of its own.
        EXPECT_FALSE(ClipboardService::globalClipboard);
        EXPECT_EQ(service->alerts, c.keysAvailable ? 0 : 1);
    }
}

// A session whose clipboard no background program may set: the text is typed, nothing is pasted, and the
// user's clipboard is neither read for a restore nor written.
TEST_F(ClipboardServiceTest, WithoutAClipboardTheTextIsTypedOnceAndReturnFollows) {
    pasteboard.holdsText = false;
    pasteboard.clipboard = "user";
    defaults.setValue(ClipboardService::returnModeKey, true);
    auto service = makeService();
    const qint64 start = clock.monotonicMs();
    // Accents and an emoji go through typing unchanged, with the same trailing space that a copy
    // adds.
    deliver(*service, "Café 🎉");
    clock.advance(3000);

    ASSERT_TRUE(pasteResult);
    EXPECT_TRUE(pasteResult->has_value());
    ASSERT_EQ(keys.typed.size(), 1);
    EXPECT_EQ(keys.typed.first().first, "Café 🎉 ");
    // Return follows with the gaps of an ordinary target, counted from the typing: pressed after
    // 200 ms, released after 250.
    EXPECT_EQ(keys.events, (QList<Event>{{Key::Return, 0, true, keys.typed.first().second + 200},
                                         {Key::Return, 0, false, keys.typed.first().second + 250}}));
    ASSERT_EQ(keys.modifierReleases.size(), 1);
    EXPECT_EQ(keys.modifierReleases.first(), keys.typed.first().second) << "held keys are let go first";
    EXPECT_GT(keys.typed.first().second, start);
    EXPECT_TRUE(pasteboard.writes.isEmpty()) << pasteboard.writes.join('|').toStdString();

    // Now typing fails as well. The result is cleared first, so the checks below can only see the
    // second delivery, and a single message in shown means the first one raised none.
    keys.types = false;
    pasteResult.reset();
    deliver(*service, "second");
    clock.advance(3000);
    drainEvents();
    ASSERT_TRUE(pasteResult);
    EXPECT_FALSE(pasteResult->has_value());
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.first().value("title"), QVariant("Paste Failed"));
    EXPECT_TRUE(shown.first().value("message").toString().endsWith("The text is kept in the history."));
}

// Typed line breaks are kept from running anything in a terminal: the keyboard is told where the text goes.
TEST_F(ClipboardServiceTest, TypedTextIsToldWhetherATerminalTakesIt) {
    pasteboard.holdsText = false;
    auto service = makeService();
    deliver(*service, "two\nlines");
    clock.advance(3000);
    frontmost.application = FakeFrontmostApplication::named("foot", "foot");
    deliver(*service, "two\nlines");
    clock.advance(3000);
    using Target = KeyEventPoster::TextTarget;
    // The target is looked up for each delivery, so the same service notices the change of focus.
    EXPECT_EQ(keys.typedInto, (QList<Target>{Target::application, Target::terminal}));
}

TEST_F(ClipboardServiceTest, CopyingAddsOneSpaceUnlessTheTextEndsWithOneOrIsEmpty) {
    auto service = makeService();
    // Empty text is still written, as an empty string and without a space.
    for (const auto& [text, expected] : {std::pair{"word", "word "}, {"word ", "word "}, {"", ""}}) {
        service->copyToClipboard(text, true);
        EXPECT_EQ(pasteboard.clipboard, std::optional<QString>(expected)) << text;
    }
}

TEST_F(ClipboardServiceTest, ACopyWithPreservationSavesTheTextAndARestoreAfterThePastePutsItBack) {
    pasteboard.clipboard = "mine";
    auto service = makeService();
    // With false the copy itself saves what it replaces, unlike the deliveries above, which pass
    // true and save beforehand. The true given to pasteAtCursor then makes the paste restore it
    // with no separate request, and the saved text is cleared.
    service->copyToClipboard("dictated", false);
    EXPECT_EQ(service->previousClipboardContent(), std::optional<QString>("mine"));
    service->pasteAtCursor(true);
    clock.advance(1000);
    EXPECT_EQ(pasteboard.clipboard, std::optional<QString>("mine"));
    EXPECT_FALSE(service->previousClipboardContent());

    frontmost.application = FakeFrontmostApplication::named("kitty", "kitty");
    service->copyToClipboard("into terminal", false);
    EXPECT_FALSE(service->previousClipboardContent()) << "nothing is saved while a terminal has the focus";
}

} // namespace
