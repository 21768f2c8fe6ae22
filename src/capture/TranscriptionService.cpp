#include "capture/TranscriptionService.h"

#include "capture/ClipboardService.h"
#include "capture/TerminalApplications.h"
#include "platform/Accessibility.h"
#include "platform/FrontmostApplication.h"
#include "platform/KeyEventPoster.h"
#include "platform/Pasteboard.h"

namespace {

constexpr int copyKeyHoldMs = 20;
constexpr int copySettleMs = 250;

} // namespace

TranscriptionService::TranscriptionService(QObject* parent)
    : TranscriptionService(Environment{Accessibility::shared(), Pasteboard::shared(),
                                       KeyEventPoster::shared(), FrontmostApplication::shared(),
                                       Clock::system()},
                           parent) {}

TranscriptionService::TranscriptionService(Environment environment, QObject* parent)
    : QObject(parent), env_(environment), delays_(env_.clock) {}

std::optional<QString> TranscriptionService::selectionOf(const FocusedElementText& element) {
    if (element.selectedText && !element.selectedText->isEmpty())
        return element.selectedText;
    if (!element.value || !element.selectedRange)
        return std::nullopt;
    const auto [location, length] = *element.selectedRange;
    if (location < 0 || length <= 0 || location + length > element.value->size())
        return std::nullopt;
    return element.value->mid(location, length);
}

void TranscriptionService::getSelectedText(std::function<void()> done) {
    // A dictation starts here: a desktop that asks before keys are sent asks now, while the user speaks.
    env_.keys.prepare();
    const int generation = ++generation_;
    delays_.cancelAll();
    successfullyCapturedSelectedText_ = false;
    capturedSelectedTextForCopy_.reset();
    const auto finish = [done] {
        if (done)
            done();
    };
    if (!env_.accessibility.isTrusted())
        return finish();
    originalClipboardBeforeAIEdit_ = env_.pasteboard.text();

    env_.accessibility.readFocusedElementText(
        this, [this, generation, finish](std::optional<FocusedElementText> element) {
            if (generation != generation_)
                return; // a newer capture has started
            if (element) {
                if (const auto selection = selectionOf(*element)) {
                    capture(*selection);
                    return finish();
                }
            }
            captureFromPrimaryOrCopy(finish);
        });
}

// The clipboard is left alone: the text reaches the commands directly, and the clipboard changes only
// when text is delivered.
void TranscriptionService::capture(const QString& text) {
    capturedSelectedTextForCopy_ = text;
    successfullyCapturedSelectedText_ = true;
}

void TranscriptionService::captureFromPrimaryOrCopy(const std::function<void()>& done) {
    // The primary selection is whatever was highlighted last anywhere: it counts only while the focused
    // window's application holds it.
    if (env_.pasteboard.focusedWindowHoldsPrimarySelection()) {
        if (const auto primary = env_.pasteboard.primarySelectionText(); primary && !primary->isEmpty()) {
            capture(*primary);
            return done();
        }
    }
    // Ctrl+C into a terminal would interrupt the program running in it; and where the clipboard is out of
    // reach, a copy could be neither read nor undone.
    if (TerminalApplications::isTerminal(env_.frontmost.current()) || !env_.pasteboard.canHoldText())
        return done();
    // The previous dictation's text is still on the clipboard, about to give way to the user's own: a copy
    // read now could not be told from that restore, and putting its "original" back would undo it.
    if (ClipboardService::isBackupShared)
        return done();
    copyWithKeys(done);
}

void TranscriptionService::copyWithKeys(const std::function<void()>& done) {
    // The hotkey's modifiers, still held, would turn Ctrl+C into another shortcut.
    env_.keys.releaseHeldModifiers();
    if (!env_.keys.postKey(KeyEventPoster::Key::C, KeyEventPoster::control, true))
        return done();
    delays_.after(copyKeyHoldMs, [this, done] {
        env_.keys.postKey(KeyEventPoster::Key::C, KeyEventPoster::control, false);
        delays_.after(copySettleMs, [this, done] {
            const auto text = env_.pasteboard.text();
            if (text && text == originalClipboardBeforeAIEdit_) {
                // Nothing new was copied.
                originalClipboardBeforeAIEdit_.reset();
            } else if (text && !text->isEmpty()) {
                capture(*text);
                // The copy was only a way to read the selection: the user's clipboard comes back at once.
                if (!putOriginalClipboardBack())
                    env_.pasteboard.clear();
            }
            done();
        });
    });
}

// Its text, or, for a clipboard without text, all it held when the recording started.
bool TranscriptionService::putOriginalClipboardBack() {
    if (originalClipboardBeforeAIEdit_)
        env_.pasteboard.setText(*originalClipboardBeforeAIEdit_);
    else if (ClipboardService::globalClipboardWithoutText)
        env_.pasteboard.setContents(*ClipboardService::globalClipboardWithoutText);
    else
        return false;
    return true;
}

void TranscriptionService::restoreOriginalClipboard() {
    if (!putOriginalClipboardBack())
        return;
    originalClipboardBeforeAIEdit_.reset();
    successfullyCapturedSelectedText_ = false;
}

void TranscriptionService::clearCapture() {
    originalClipboardBeforeAIEdit_.reset();
    successfullyCapturedSelectedText_ = false;
    capturedSelectedTextForCopy_.reset();
}
