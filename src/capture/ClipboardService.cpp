/*
 * Carries dictated text through the clipboard into the focused window and puts the old contents
 * back. A start reads the clipboard asynchronously into process-wide statics; later
 * copyToClipboard sets the text, pasteAtCursor posts the keys through a chain of delayed calls,
 * and scheduleClipboardRestore brings the backup back. That order matters, because copyToClipboard
 * clears the failure flag that a paste may set and scheduleClipboardRestore reads. Two backups
 * exist side by side: the full contents in globalClipboard, shared by all instances, and plain
 * text in previousClipboardContent_, held by one.
 */
#include "capture/ClipboardService.h"

#include "capture/PermissionService.h"
#include "capture/TerminalApplications.h"
#include "core/Notifications.h"
#include "platform/Accessibility.h"
#include "platform/DesktopSettings.h"
#include "platform/FrontmostApplication.h"
#include "platform/KeyEventPoster.h"
#include "platform/NotificationCenter.h"
#include "platform/Pasteboard.h"
#include "platform/UserDefaults.h"
#include "settings/SettingsManager.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace {

constexpr int fetchPollMs = 50;
constexpr int restoreAfterPasteMs = 500;
constexpr int restoreSettleMs = 20;

// Waits around the synthetic keys, in milliseconds. With Return on, an ordinary paste reports done
// after 200 + 50 + 200 + 50 = 500 ms and a terminal one after 150 + 20 + 80 + 20 = 270 ms; without
// Return, after 250 and 170 ms.
struct KeyTimings {
    int beforePaste;
    int pasteHold;
    int beforeReturn;
    int returnHold;
};
constexpr KeyTimings terminalTimings{150, 20, 80, 20};
constexpr KeyTimings ordinaryTimings{200, 50, 200, 50};

} // namespace

ClipboardService::ClipboardService(SettingsManager& settings, Environment environment, QObject* parent)
    : QObject(parent), settings_(settings), env_(environment), delays_(env_.clock) {}

void ClipboardService::preserveGlobalClipboard() {
    preserveGlobalClipboard(env_.pasteboard);
}

void ClipboardService::preserveGlobalClipboard(Pasteboard& pasteboard) {
    readClipboardAtStart(pasteboard, true);
}

// The state and the generation are set before the read is asked for, so the answer finds them in
// place however soon it comes. With forRestore false only clipboardAtStart is filled and the
// backup stays as it was.
void ClipboardService::readClipboardAtStart(Pasteboard& pasteboard, bool forRestore) {
    startRead_ = StartRead::reading;
    const int generation = ++startReadGeneration_;
    pasteboard.read(
        Pasteboard::Read::everything, [generation, forRestore](std::optional<Pasteboard::Contents> read) {
            // Returning early leaves the waiting callbacks queued; the answer to the newer read
            // runs them.
            if (generation != startReadGeneration_)
                return; // a newer start reads again
            clipboardAtStart = read;
            const std::optional<QString> current = read ? Pasteboard::textOf(*read) : std::nullopt;
            // A dictation started right after a paste finds the pasted text still there: the user's own
            // clipboard, saved before it and about to come back, stays the one to restore.
            if (forRestore) {
                // Example: the user had A, a dictation put "hi " on the clipboard, and the next
                // one starts before A is back. The read finds "hi ", equal to deliveredText, so A
                // stays the backup and is marked as shared; storing this read would bring back "hi
                // " in the end. deliveredText must be set, since two empty optionals would compare
                // equal.
                if (globalClipboard && deliveredText && current == deliveredText)
                    isBackupShared = true;
                else
                    globalClipboard = std::move(read);
            }
            // Each capture takes the read of its own start; a later one reads again.
            const QList<std::function<void()>> waiting = std::exchange(afterStartRead_, {});
            // With nobody waiting, done keeps this read for one later capture; otherwise it is
            // used up. The state changes before the callbacks run, so one that calls
            // afterClipboardRead again starts a fresh read.
            startRead_ = waiting.isEmpty() ? StartRead::done : StartRead::none;
            for (const std::function<void()>& then : waiting)
                then();
            for (const std::function<void()>& then : std::exchange(afterStartReadEnds_, {}))
                then();
        });
}

void ClipboardService::afterStartReadEnds(std::function<void()> then) {
    if (startRead_ != StartRead::reading)
        return then();
    afterStartReadEnds_.append(std::move(then));
}

void ClipboardService::afterClipboardRead(Pasteboard& pasteboard, std::function<void()> then) {
    if (startRead_ == StartRead::done) {
        startRead_ = StartRead::none;
        return then();
    }
    // Queued before a read starts, so its answer finds the call. While a read is under way the
    // call only joins the queue; a second read would raise the generation and discard the first.
    afterStartRead_.append(std::move(then));
    if (startRead_ == StartRead::none)
        readClipboardAtStart(pasteboard, false);
}

void ClipboardService::forgetClipboardAtStart() {
    // A read under way keeps its state: its answer still runs the queued callbacks and fills
    // clipboardAtStart again.
    if (startRead_ == StartRead::done)
        startRead_ = StartRead::none;
    clipboardAtStart.reset();
}

void ClipboardService::dropGlobalBackup() {
    globalClipboard.reset();
}

bool ClipboardService::isTerminalApp() const {
    return TerminalApplications::isTerminal(env_.frontmost.current());
}

bool ClipboardService::isTrusted() const {
    return env_.accessibility.isTrusted() && env_.keys.isAvailable();
}

void ClipboardService::preserveClipboard() {
    previousClipboardContent_ = env_.pasteboard.text();
}

void ClipboardService::restoreClipboard() {
    if (!previousClipboardContent_)
        return;
    isRestoringClipboard_ = true;
    env_.pasteboard.setText(*previousClipboardContent_);
    previousClipboardContent_.reset();
    isRestoringClipboard_ = false;
}

// Unless told to skip it, saves the current text first, except in a terminal or during a restore.
// The added space is remembered too: "hi" becomes "hi " in copiedText_ and deliveredText, so the
// comparison at the next start matches what was put on the clipboard. Empty text stays empty.
void ClipboardService::copyToClipboard(const QString& text, bool skipPreservation) {
    if (!skipPreservation && !isRestoringClipboard_ && !isTerminalApp())
        preserveClipboard();
    // Pasted words stay apart from whatever is typed next.
    const QString content =
        (!text.isEmpty() && !text.endsWith(QLatin1Char(' '))) ? text + QLatin1Char(' ') : text;
    // Where the clipboard cannot be set, the text is still remembered below, because typeAtCursor
    // takes it from copiedText_.
    if (env_.pasteboard.canHoldText())
        env_.pasteboard.setText(content);
    copiedText_ = content;
    deliveredText = content;
    lastPasteFailed_ = false;
}

// Ends a paste that could not be made: raises the flag that keeps scheduleClipboardRestore from
// bringing the old clipboard back, tells the user, then hands done the bare reason. handPasteKeys
// is called only when the text is on the clipboard, since it may also change the primary
// selection.
void ClipboardService::failPaste(const QString& reason,
                                 const std::function<void(std::expected<void, QString>)>& done,
                                 bool onClipboard) {
    lastPasteFailed_ = true;
    env_.notifications.post(
        Notifications::showNotification, nullptr,
        {{NotificationKeys::title, QStringLiteral("Paste Failed")},
         {NotificationKeys::message,
          reason + (onClipboard ? QStringLiteral(" The text is on the clipboard: paste it with ") +
                                      handPasteKeys() + QStringLiteral(".")
                                : QStringLiteral(" The text is kept in the history."))}});
    if (done)
        done(std::unexpected(reason));
}

// The keys the user pastes with by hand in the focused window; Shift+Insert reads the primary selection,
// which then keeps the text as the clipboard does.
QString ClipboardService::handPasteKeys() {
    using enum TerminalApplications::PasteKeys;
    const TerminalApplications::PasteKeys keys = TerminalApplications::pasteKeys(env_.frontmost.current());
    if (keys == shiftInsert) {
        offerAsPrimarySelection();
        // Forgetting the earlier selection keeps restorePrimarySelection from replacing the text
        // the user is about to paste by hand.
        primaryBeforePaste_.reset();
    }
    return keys == controlV        ? QStringLiteral("Ctrl+V")
           : keys == controlShiftV ? QStringLiteral("Ctrl+Shift+V")
                                   : QStringLiteral("Shift+Insert");
}

// Terminals that paste with Shift+Insert read the primary selection: it gets the text too, and its text from
// before comes back with the clipboard's.
void ClipboardService::offerAsPrimarySelection() {
    const std::optional<QString> text = env_.pasteboard.text();
    if (!text)
        return;
    // Only the first offer saves the selection; a second one before the restore would save the
    // dictated text instead. An empty string records that there was no text, unlike an unset
    // value, which means there is nothing to put back.
    if (!primaryBeforePaste_)
        primaryBeforePaste_ = env_.pasteboard.primarySelectionText().value_or(QString());
    env_.pasteboard.setPrimarySelectionText(*text);
}

void ClipboardService::restorePrimarySelection() {
    if (!primaryBeforePaste_)
        return;
    const QString previous = *std::exchange(primaryBeforePaste_, std::nullopt);
    env_.pasteboard.setPrimarySelectionText(previous.isEmpty() ? std::nullopt : std::optional(previous));
}

void ClipboardService::pasteAtCursor(bool shouldRestoreClipboard,
                                     std::function<void(std::expected<void, QString>)> done) {
    if (!isTrusted()) {
        // The request is queued so that the failure is reported first and the alert, which blocks
        // until it is closed, does not hold up the caller.
        QPointer<ClipboardService> self(this);
        QMetaObject::invokeMethod(
            this,
            [self] {
                if (self)
                    self->requestAccessibilityAccess();
            },
            Qt::QueuedConnection);
        failPaste(QStringLiteral("Keys cannot be sent to other applications in this session."), done);
        return;
    }
    if (!env_.frontmost.current()) {
        failPaste(QStringLiteral("No window has the keyboard focus."), done);
        return;
    }
    if (!env_.pasteboard.canHoldText()) {
        typeAtCursor(std::move(done));
        return;
    }
    // The keys are chosen here and kept through the wait, so a focus change in between does not
    // alter them.
    const TerminalApplications::PasteKeys keys = TerminalApplications::pasteKeys(env_.frontmost.current());
    if (keys == TerminalApplications::PasteKeys::shiftInsert)
        offerAsPrimarySelection();
    const KeyTimings& timing =
        keys == TerminalApplications::PasteKeys::controlV ? ordinaryTimings : terminalTimings;
    delays_.after(timing.beforePaste, [this, keys, shouldRestoreClipboard, done = std::move(done)] {
        postKeys(keys, shouldRestoreClipboard, done);
    });
}

void ClipboardService::postKeys(TerminalApplications::PasteKeys keys, bool shouldRestore,
                                std::function<void(std::expected<void, QString>)> done) {
    using enum TerminalApplications::PasteKeys;
    const KeyTimings& timing = keys == controlV ? ordinaryTimings : terminalTimings;
    const KeyEventPoster::Key key =
        keys == shiftInsert ? KeyEventPoster::Key::Insert : KeyEventPoster::Key::V;
    const int modifiers = keys == controlV        ? int(KeyEventPoster::control)
                          : keys == controlShiftV ? KeyEventPoster::control | KeyEventPoster::shift
                                                  : int(KeyEventPoster::shift);
    // Keys the user still holds (the hotkey's modifiers) would turn Ctrl+V into something else.
    env_.keys.releaseHeldModifiers();
    // A refused press ends the paste before the release, the Return and the restore are scheduled.
    if (auto posted = env_.keys.postKey(key, modifiers, true); !posted) {
        failPaste(posted.error().description(), done);
        return;
    }
    delays_.after(timing.pasteHold, [this, timing, key, modifiers, shouldRestore, done] {
        env_.keys.postKey(key, modifiers, false);
        pressReturnThen(timing.beforeReturn, timing.returnHold, [this, shouldRestore, done] {
            // The restore is scheduled before done runs, and needs both the caller's wish and the
            // keep-on-clipboard switch off. It waits 500 ms and then for the fetch, since a target
            // that reads late would otherwise paste the old text.
            if (shouldRestore && !env_.defaults.boolValue(alsoKeepOnClipboardKey))
                delays_.after(restoreAfterPasteMs, [this] {
                    afterTextFetched([this] {
                        restoreClipboard();
                        restorePrimarySelection();
                    });
                });
            if (done)
                done({});
        });
    });
}

// Without a clipboard of its own to paste from, the keyboard types the text: the user's clipboard is never
// touched, so there is nothing to put back.
void ClipboardService::typeAtCursor(std::function<void(std::expected<void, QString>)> done) {
    // The text is copied into the call now, so a later copyToClipboard does not change what gets
    // typed. The terminal check waits until the keys are sent and so follows the focus of that
    // moment.
    delays_.after(ordinaryTimings.beforePaste, [this, text = copiedText_, done = std::move(done)] {
        env_.keys.releaseHeldModifiers();
        const auto target = TerminalApplications::isTerminal(env_.frontmost.current())
                                ? KeyEventPoster::TextTarget::terminal
                                : KeyEventPoster::TextTarget::application;
        if (auto typed = env_.keys.typeText(text, target); !typed) {
            failPaste(typed.error().description(), done, false);
            return;
        }
        pressReturnThen(ordinaryTimings.beforeReturn, ordinaryTimings.returnHold, [done] {
            if (done)
                done({});
        });
    });
}

// With Return off, then runs at once, inside the caller; otherwise it runs after the key's
// release, waitMs + holdMs later.
void ClipboardService::pressReturnThen(int waitMs, int holdMs, std::function<void()> then) {
    if (!pressesReturnAfterPaste()) {
        then();
        return;
    }
    delays_.after(waitMs, [this, holdMs, then = std::move(then)] {
        env_.keys.postKey(KeyEventPoster::Key::Return, KeyEventPoster::noModifier, true);
        delays_.after(holdMs, [this, then] {
            env_.keys.postKey(KeyEventPoster::Key::Return, KeyEventPoster::noModifier, false);
            then();
        });
    });
}

// Checks, waits 50 ms and calls itself with the time added up. A target that never fetches is
// checked at 0, 50 and so on up to 2000 ms, 41 times, before action runs anyway.
void ClipboardService::afterTextFetched(std::function<void()> action, int waitedMs) {
    if (env_.pasteboard.textWasFetched() || waitedMs >= fetchWaitLimitMs) {
        action();
        return;
    }
    delays_.after(fetchPollMs, [this, action = std::move(action), waitedMs] {
        afterTextFetched(action, waitedMs + fetchPollMs);
    });
}

void ClipboardService::scheduleClipboardRestore(double delaySeconds) {
    if (env_.defaults.boolValue(alsoKeepOnClipboardKey)) {
        isGlobalRestoreScheduled = false;
        return;
    }
    if (lastPasteFailed_) {
        // The dictated text stays for the user to paste by hand; the old clipboard is not brought back.
        dropGlobalBackup();
        isGlobalRestoreScheduled = false;
        return;
    }
    // The flag is process-wide, so while one restore is pending a second delivery starts no other
    // timer.
    if (isGlobalRestoreScheduled)
        return;
    isGlobalRestoreScheduled = true;
    delays_.after(int(delaySeconds * 1000),
                  [this] { afterTextFetched([this] { restoreGlobalClipboard(); }); });
}

void ClipboardService::restoreGlobalClipboard() {
    if (!globalClipboard) {
        isGlobalRestoreScheduled = false;
        return;
    }
    isRestoringClipboard_ = true;
    env_.pasteboard.setContents(*globalClipboard);
    // A shared backup survives one restore for the dictation that relies on it; clearing the mark
    // lets the next restore drop it.
    if (!std::exchange(isBackupShared, false))
        dropGlobalBackup();
    deliveredText.reset();
    restorePrimarySelection();
    isRestoringClipboard_ = false;
    // The flag stays up 20 ms longer, so a schedule call made in that time is still ignored.
    delays_.after(restoreSettleMs, [] { isGlobalRestoreScheduled = false; });
}

bool ClipboardService::pressesReturnAfterPaste() const {
    return env_.defaults.boolValue(returnModeKey);
}

void ClipboardService::simulateReturnKey() {
    if (!isTrusted())
        return;
    if (!env_.keys.postKey(KeyEventPoster::Key::Return, KeyEventPoster::noModifier, true))
        return;
    delays_.after(
        10, [this] { env_.keys.postKey(KeyEventPoster::Key::Return, KeyEventPoster::noModifier, false); });
}

void ClipboardService::requestAccessibilityAccess() {
    if (isTrusted()) {
        settings_.setAccessibilityPermissionChecked(true);
        return;
    }
    if (isCheckingPermission_)
        return;
    // Stays set until the queued check has ended, alert included, so repeated requests open
    // neither the settings nor a second alert.
    isCheckingPermission_ = true;
    settings_.setAccessibilityPermissionChecked(true);
    DesktopSettings::open(DesktopSettings::Pane::accessibility);
    QPointer<ClipboardService> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (!self)
                return;
            self->settings_.setAccessibilityPermissionChecked(true);
            if (!self->isTrusted())
                self->showAccessibilityAlert();
            self->isCheckingPermission_ = false;
        },
        Qt::QueuedConnection);
}

void ClipboardService::showAccessibilityAlert() {
    QMessageBox box(QMessageBox::Warning, tr("Accessibility Access Required"),
                    tr("Accessibility Access Required"));
    box.setInformativeText(
        PermissionService::pastingRequirement() + QStringLiteral("\n\n") +
        PermissionService::guidance(PermissionService::Kind::accessibility) +
        tr("\n\nUntil then, each dictation stays on the clipboard: paste it with Ctrl+V."));
    box.addButton(tr("OK"), QMessageBox::AcceptRole);
    box.exec();
}

// Resets the statics as well, so it affects every instance. A restore timer already started is not
// stopped; if it fires while no backup is stored, it only clears the flag.
void ClipboardService::clearGlobalClipboardBackup() {
    dropGlobalBackup();
    // Nothing of this start is kept for a restore; a capture that needs the clipboard reads it itself.
    forgetClipboardAtStart();
    deliveredText.reset();
    isBackupShared = false;
    isGlobalRestoreScheduled = false;
    previousClipboardContent_.reset();
}
