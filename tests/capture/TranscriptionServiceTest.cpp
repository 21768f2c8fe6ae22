/*
 * Runs the capture of selected text against fakes for accessibility, pasteboard, keys, front
 * application and clock. The text comes from the focused element, from the primary selection if it
 * belongs to the focused window, or from a simulated Ctrl+C whose result is read off the
 * clipboard. The copy is the intrusive way, so many tests check when it must not happen and that
 * the user's clipboard survives it. The saved clipboard and the shared-backup flag are static in
 * ClipboardService, so tests must not leave them set.
 */
#include "CaptureFixture.h"

#include "capture/ClipboardService.h"
#include "capture/TranscriptionError.h"
#include "capture/TranscriptionService.h"
#include "support/FakeFrontmostApplication.h"
#include "support/FakeKeyEventPoster.h"
#include "support/FakePasteboard.h"

namespace {

class TranscriptionServiceTest : public CaptureFixture {
protected:
    TranscriptionServiceTest() { ClipboardService::forgetClipboardAtStart(); }
    // The saved clipboard is static and would outlive the test, so it is dropped here before the
    // next one starts.
    ~TranscriptionServiceTest() override { ClipboardService::globalClipboard.reset(); }

    // Runs one capture to its end. The request returns before the result is there: draining runs
    // the queued work, and advancing the fake clock fires the waits of the copy path. A failed
    // assertion here leaves only this helper, so the calling test carries on.
    void capture() {
        bool done = false;
        service.getSelectedText([&] { done = true; });
        drainEvents();
        clock.advance(1000);
        ASSERT_TRUE(done);
    }

    FakePasteboard pasteboard;
    FakeKeyEventPoster keys{clock};
    FakeFrontmostApplication frontmost;
    // Declared last because it is built from the members above; it is also destroyed first, while
    // they still exist.
    TranscriptionService service{{accessibility, pasteboard, keys, frontmost, clock}};
};

TEST_F(TranscriptionServiceTest, TheFocusedElementsSelectionIsCapturedWithoutAnyKeyEvent) {
    pasteboard.clipboard = "before";
    accessibility.focused = FocusedElementText{"selected words", "some selected words", {}};
    capture();
    EXPECT_TRUE(service.successfullyCapturedSelectedText());
    EXPECT_EQ(service.capturedSelectedTextForCopy(), std::optional<QString>("selected words"));
    EXPECT_EQ(service.originalClipboardBeforeAIEdit(), std::optional<QString>("before"));
    EXPECT_TRUE(keys.events.isEmpty());
    EXPECT_TRUE(pasteboard.writes.isEmpty()) << "reading a selection leaves the clipboard alone";

    // Stands for the edited text having been pasted. Restoring must bring back "before" and also
    // forget both the backup and the captured flag, so that the next edit starts afresh.
    pasteboard.clipboard = "pasted edit";
    service.restoreOriginalClipboard();
    EXPECT_EQ(pasteboard.clipboard, std::optional<QString>("before"));
    EXPECT_FALSE(service.originalClipboardBeforeAIEdit());
    EXPECT_FALSE(service.successfullyCapturedSelectedText());
}

TEST_F(TranscriptionServiceTest, ASelectionIsCutFromTheValueByItsRange) {
    struct Case {
        qint64 location;
        qint64 length;
        std::optional<QString> expected;
    };
    // The value has 6 characters. Range 2+3 covers indexes 2 to 4, "cde"; 4+3 would end at 7, past
    // the end; a negative start or a zero length gives no selection; 0+6 ends exactly at the end
    // and is still valid.
    for (const Case& c : {Case{2, 3, "cde"}, Case{4, 3, std::nullopt}, Case{-1, 2, std::nullopt},
                          Case{0, 0, std::nullopt}, Case{0, 6, "abcdef"}}) {
        const FocusedElementText element{std::nullopt, "abcdef",
                                         FocusedElementText::Range{c.location, c.length}};
        EXPECT_EQ(TranscriptionService::selectionOf(element), c.expected) << c.location << "+" << c.length;
    }
}

TEST_F(TranscriptionServiceTest, WithoutAnAccessibleSelectionThePrimarySelectionOfTheFocusedWindowIsTaken) {
    pasteboard.clipboard = "the user's";
    pasteboard.primary = "highlighted";
    capture();
    EXPECT_EQ(service.capturedSelectedTextForCopy(), std::optional<QString>("highlighted"));
    EXPECT_EQ(pasteboard.clipboard, std::optional<QString>("the user's"));
    EXPECT_TRUE(pasteboard.writes.isEmpty());
    EXPECT_TRUE(keys.events.isEmpty());
}

TEST_F(TranscriptionServiceTest, TextHighlightedInAnotherWindowIsNoSelection) {
    pasteboard.primary = "highlighted long ago elsewhere";
    // The primary selection outlives a change of window, so its text alone does not prove that the
    // user selected it here.
    pasteboard.primaryIsFocusedWindows = false;
    frontmost.application = FakeFrontmostApplication::named("URxvt", "urxvt");
    capture();
    EXPECT_FALSE(service.successfullyCapturedSelectedText());
    EXPECT_FALSE(service.capturedSelectedTextForCopy());
    EXPECT_TRUE(pasteboard.writes.isEmpty());
}

TEST_F(TranscriptionServiceTest, ACopiedSelectionIsReadWithTheHotkeyLetGoAndTheClipboardPutBack) {
    pasteboard.primary = "stale";
    pasteboard.primaryIsFocusedWindows = false;
    pasteboard.clipboard = "the user's";
    bool done = false;
    service.getSelectedText([&] { done = true; });
    // Only the queue is drained, not the clock, which stops the capture between the key press and
    // the reading of the clipboard. The test can then play the target application and change the
    // clipboard itself.
    drainEvents();
    ASSERT_EQ(keys.modifierReleases, QList<qint64>{0}) << "held keys are let go before Ctrl+C";
    ASSERT_FALSE(keys.events.isEmpty());
    pasteboard.clipboard = "copied by the target"; // what the target's copy did
    clock.advance(1000);
    ASSERT_TRUE(done);
    EXPECT_EQ(service.capturedSelectedTextForCopy(), std::optional<QString>("copied by the target"));
    // The copied text is kept by the service, while the clipboard already holds the user's text
    // again when the callback has run.
    EXPECT_EQ(pasteboard.clipboard, std::optional<QString>("the user's"));
    EXPECT_EQ(service.originalClipboardBeforeAIEdit(), std::optional<QString>("the user's"));

    // Every type beside the text comes back after the copy, the password hint too.
    const Pasteboard::Contents more = {{"text/uri-list", "file:///tmp/a\r\n"},
                                       {"x-kde-passwordManagerHint", "secret"}};
    pasteboard.others = more;
    // The backup is taken before the capture, as at the start of a recording, so it holds the
    // additional types as well as the text.
    ClipboardService::preserveGlobalClipboard(pasteboard);
    service.getSelectedText([&] { done = true; });
    drainEvents();
    pasteboard.setText("copied with more");
    clock.advance(1000);
    EXPECT_EQ(service.capturedSelectedTextForCopy(), std::optional<QString>("copied with more"));
    EXPECT_EQ(pasteboard.clipboard, std::optional<QString>("the user's"));
    EXPECT_EQ(pasteboard.others, std::optional(more));

    // An image alone, saved whole as the recording started, comes back after the copy and after the paste.
    const Pasteboard::Contents image = {{"image/png", "png bytes"}};
    // No text at all, as opposed to empty text: after the restore the text must be absent again,
    // which the last check of this test confirms.
    pasteboard.clipboard.reset();
    pasteboard.others = image;
    ClipboardService::preserveGlobalClipboard(pasteboard);
    done = false;
    service.getSelectedText([&] { done = true; });
    drainEvents();
    pasteboard.clipboard = "copied again";
    clock.advance(1000);
    ASSERT_TRUE(done);
    EXPECT_EQ(service.capturedSelectedTextForCopy(), std::optional<QString>("copied again"));
    EXPECT_EQ(pasteboard.others, std::optional(image));
    pasteboard.setText("pasted edit");
    service.restoreOriginalClipboard();
    EXPECT_EQ(pasteboard.others, std::optional(image));
    EXPECT_FALSE(pasteboard.clipboard);
}

// A copy into a terminal would interrupt its program, and a window the desktop cannot name may be one;
// without a clipboard to read, a copy is lost text.
TEST_F(TranscriptionServiceTest, ATerminalAnUnknownWindowOrASessionWithoutClipboardNeverGetsACopyKey) {
    // The first three rows vary the front window over a clipboard that can hold text. The last has
    // an ordinary editor in front but no usable clipboard, so each row has a single reason to
    // withhold the key.
    struct Case {
        const char* name;
        std::optional<ApplicationInfo> front;
        bool holdsText;
    };
    const Case cases[] = {
        {"terminal", FakeFrontmostApplication::named("XTerm", "xterm"), true},
        {"no front window known", std::nullopt, true},
        {"a window without a name",
         [] {
             ApplicationInfo untitled;
             // Only the title is filled in. A title is not enough to tell a terminal from another
             // window, so the case must end like an unknown window.
             untitled.windowTitle = "~ - build";
             return untitled;
         }(),
         true},
        {"no clipboard", FakeFrontmostApplication::named("Gedit", "gedit"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frontmost.application = c.front;
        pasteboard.holdsText = c.holdsText;
        pasteboard.clipboard = "abc";
        capture();
        EXPECT_TRUE(keys.events.isEmpty());
        EXPECT_FALSE(service.successfullyCapturedSelectedText());
        EXPECT_EQ(pasteboard.clipboard, std::optional<QString>("abc"));
    }
}

TEST_F(TranscriptionServiceTest, ACopyThatChangedNothingPutsTheTextBackAndFindsNoSelection) {
    pasteboard.clipboard = "abc";
    capture();
    using Key = KeyEventPoster::Key;
    // Ctrl+C goes down at 0 and up at 20 ms on the fake clock. Nobody plays the target here, so
    // the clipboard still reads "abc" afterwards, which counts as no selection.
    EXPECT_EQ(keys.events, (QList<FakeKeyEventPoster::Event>{{Key::C, KeyEventPoster::control, true, 0},
                                                             {Key::C, KeyEventPoster::control, false, 20}}));
    EXPECT_FALSE(service.successfullyCapturedSelectedText());
    EXPECT_EQ(pasteboard.clipboard, std::optional<QString>("abc"));
    // The text never left the clipboard, so there is nothing to write back and no backup remains.
    EXPECT_TRUE(pasteboard.writes.isEmpty());
    EXPECT_FALSE(service.originalClipboardBeforeAIEdit());
}

TEST_F(TranscriptionServiceTest, NoCopyKeyWhileThePreviousDictationsRestoreIsPending) {
    pasteboard.clipboard = "the previous dictation";
    ClipboardService::isBackupShared = true;
    capture();
    // Cleared by hand, since the fixture's destructor resets only the saved clipboard and the
    // static flag would reach later tests.
    ClipboardService::isBackupShared = false;
    EXPECT_TRUE(keys.events.isEmpty());
    EXPECT_FALSE(service.successfullyCapturedSelectedText());
    EXPECT_TRUE(pasteboard.writes.isEmpty())
        << "the restore that follows is left to bring the user's text back";
}

TEST_F(TranscriptionServiceTest, WithoutTrustNothingIsTouched) {
    accessibility.trusted = false;
    pasteboard.clipboard = "abc";
    pasteboard.primary = "selection";
    capture();
    // The trust check comes before the first query. The primary selection set above is ignored as
    // well, although reading it needs no key event.
    EXPECT_EQ(accessibility.queries, 0);
    EXPECT_FALSE(service.successfullyCapturedSelectedText());
    EXPECT_FALSE(service.originalClipboardBeforeAIEdit());
    EXPECT_TRUE(pasteboard.writes.isEmpty());
}

// Needs no fixture, since a description depends only on the error's kind and the values given to
// it.
TEST(TranscriptionError, DescribesItselfInTheUsersWords) {
    EXPECT_EQ(TranscriptionError::apiError(429, "Too many requests").description(),
              "API Error (429): Too many requests");
    EXPECT_EQ(TranscriptionError::serverError(503).description(), "Server error with code: 503");
    EXPECT_EQ(TranscriptionError::networkError("The host is down").description(),
              "Network error: The host is down");
    EXPECT_EQ(TranscriptionError(TranscriptionError::Kind::audioFormatError).description(),
              "Invalid audio format");
}

} // namespace
