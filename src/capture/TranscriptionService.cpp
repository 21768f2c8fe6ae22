#include "capture/TranscriptionService.h"

#include "capture/ClipboardService.h"
#include "capture/TerminalApplications.h"
#include "platform/Accessibility.h"
#include "platform/FrontmostApplication.h"
#include "platform/KeyEventPoster.h"
#include "platform/Pasteboard.h"

#include <QPointer>

namespace {

constexpr int copyKeyHoldMs = 20;
constexpr int copySettleMs = 250;

} // namespace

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
    // The clipboard is read once as the recording starts, while it runs; the capture waits for that read.
    QPointer self(this);
    ClipboardService::afterClipboardRead(env_.pasteboard, [self, generation, finish] {
        if (!self || generation != self->generation_)
            return; // a newer capture has started
        self->originalClipboard_ = ClipboardService::clipboardAtStart;
        self->originalClipboardBeforeAIEdit_ =
            self->originalClipboard_ ? Pasteboard::textOf(*self->originalClipboard_) : std::nullopt;
        self->env_.accessibility.readFocusedElementText(
            self, [self, generation, finish](std::optional<FocusedElementText> element) {
                if (!self || generation != self->generation_)
                    return;
                if (element) {
                    if (const auto selection = selectionOf(*element)) {
                        self->capture(*selection);
                        return finish();
                    }
                }
                self->captureFromPrimaryOrCopy(finish);
            });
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
    // Ctrl+C into a terminal would interrupt the program running in it, and a window the desktop cannot
    // name may be one (GNOME's accessibility bus knows no kitty, Alacritty, foot or WezTerm); where the
    // clipboard is out of reach, a copy could be neither read nor undone.
    if (!TerminalApplications::isKnownNonTerminal(env_.frontmost.current()) || !env_.pasteboard.canHoldText())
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
            QPointer self(this);
            const int generation = generation_;
            env_.pasteboard.read(Pasteboard::Read::text, [self, generation, done](auto copied) {
                if (!self || generation != self->generation_)
                    return;
                const auto text = copied ? Pasteboard::textOf(*copied) : std::nullopt;
                if (text && text == self->originalClipboardBeforeAIEdit_) {
                    // Nothing new was copied.
                    self->originalClipboardBeforeAIEdit_.reset();
                } else if (text && !text->isEmpty()) {
                    self->capture(*text);
                    // The copy was only a way to read the selection: the user's clipboard comes back at
                    // once, every type of it.
                    if (!self->putOriginalClipboardBack())
                        self->env_.pasteboard.clear();
                }
                done();
            });
        });
    });
}

// All the clipboard held when the recording started.
bool TranscriptionService::putOriginalClipboardBack() {
    if (!originalClipboard_)
        return false;
    env_.pasteboard.setContents(*originalClipboard_);
    return true;
}

void TranscriptionService::restoreOriginalClipboard() {
    if (!putOriginalClipboardBack())
        return;
    originalClipboard_.reset();
    originalClipboardBeforeAIEdit_.reset();
    successfullyCapturedSelectedText_ = false;
}

void TranscriptionService::clearCapture() {
    originalClipboard_.reset();
    originalClipboardBeforeAIEdit_.reset();
    successfullyCapturedSelectedText_ = false;
    capturedSelectedTextForCopy_.reset();
}
