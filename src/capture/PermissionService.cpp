/*
 * Reads whether recording and key delivery are possible, remembers both answers for a while, and
 * guides the user when one is missing. Checks may be served from the cache, while requests read
 * the system anew, show the alert on failure and then report through their callback. The alert
 * tries a settings page first and falls back to written guidance. The texts about pasting follow
 * the session's delivery route, and the desktop's own consent is obtained separately, in two
 * chained steps that leave the cache alone.
 */
#include "capture/PermissionService.h"

#include "platform/Accessibility.h"
#include "platform/AudioDeviceList.h"
#include "platform/Clock.h"
#include "platform/DesktopSettings.h"
#include "platform/DisplaySession.h"
#include "platform/HotkeyRegistrar.h"
#include "platform/KeyEventPoster.h"

#include <QMessageBox>
#include <QPushButton>

PermissionService::PermissionService(AudioDeviceList& devices, Accessibility& accessibility, Clock& clock,
                                     QObject* parent)
    : QObject(parent), devices_(devices), accessibility_(accessibility), clock_(clock), delays_(clock) {}

// The microphone answer only says that an input is listed; no stream is opened to test it.
bool PermissionService::readSystem(Kind kind) const {
    if (kind == Kind::microphone)
        return !devices_.inputs().isEmpty();
    return accessibility_.isTrusted();
}

bool PermissionService::check(Kind kind) {
    const QDateTime now = clock_.now();
    {
        // The lock covers just the cache lookup. It must be released before refresh(), which takes
        // the same non-recursive mutex and would deadlock otherwise.
        QMutexLocker lock(&mutex_);
        const Cached& cached = cacheOf(kind);
        // An answer read at 12:00:00 is used up to, but not including, 12:00:30. An entry that was
        // never filled or was invalidated fails the first two tests and leads to a fresh read.
        if (cached.answer && cached.checkedAt && now < cached.checkedAt->addSecs(cacheValiditySeconds))
            return *cached.answer;
    }
    return refresh(kind);
}

bool PermissionService::refresh(Kind kind) {
    // The system is read before the lock is taken, so a slow read does not hold up other users of
    // the cache. The time is taken after the read, so the validity period starts when the answer
    // is known.
    const bool answer = readSystem(kind);
    const QDateTime now = clock_.now();
    QMutexLocker lock(&mutex_);
    cacheOf(kind) = Cached{answer, now};
    return answer;
}

bool PermissionService::checkMicrophonePermission() {
    return check(Kind::microphone);
}

bool PermissionService::checkAccessibilityPermission() {
    return check(Kind::accessibility);
}

// Empty entries count as unknown, not as refused, so the next check of either kind reads the
// system.
void PermissionService::invalidateCache() {
    QMutexLocker lock(&mutex_);
    microphoneCache_ = {};
    accessibilityCache_ = {};
}

bool PermissionService::refreshMicrophonePermission() {
    return refresh(Kind::microphone);
}

bool PermissionService::refreshAccessibilityPermission() {
    return refresh(Kind::accessibility);
}

void PermissionService::requestMicrophonePermission(std::function<void(bool)> done) {
    // There is no prompt for the microphone here: either an input exists or the user must connect one.
    const bool granted = refresh(Kind::microphone);
    // The default alert is modal, so the callback below waits until the user closes it and then
    // gets the answer read before it was shown.
    if (!granted)
        showAlert(Kind::microphone);
    if (done)
        done(granted);
}

// The callback runs before this returns when the permission is already there, and about a second
// later otherwise, so callers must cope with both orders.
void PermissionService::requestAccessibilityPermission(std::function<void(bool)> done) {
    if (refresh(Kind::accessibility)) {
        if (done)
            done(true);
        return;
    }
    DesktopSettings::open(DesktopSettings::Pane::accessibility);
    // Give the user a moment in the settings before asking again.
    delays_.after(1000, [this, done = std::move(done)] {
        // This has to be a refresh: the one above has just cached a refusal, which a plain check
        // would still return a second later.
        const bool granted = refresh(Kind::accessibility);
        if (!granted)
            showAlert(Kind::accessibility);
        if (done)
            done(granted);
    });
}

// Runs its own event loop until the user answers, so other events of the program are handled
// meanwhile.
void PermissionService::showAlert(Kind kind) {
    const bool microphone = kind == Kind::microphone;
    QMessageBox box(QMessageBox::Warning,
                    microphone ? tr("Microphone Access Required") : tr("Accessibility Access Required"),
                    microphone ? tr("Microphone Access Required") : tr("Accessibility Access Required"));
    box.setInformativeText(
        microphone
            ? tr("Corvellan needs an input device to record audio for transcription. Connect a "
                 "microphone and check that it is listed as an input in your desktop's sound settings.")
            : pastingRequirement());
    QPushButton* open =
        box.addButton(microphone ? tr("Open Sound Settings") : tr("What To Do"), QMessageBox::AcceptRole);
    box.addButton(tr("Cancel"), QMessageBox::RejectRole);
    box.exec();
    // Cancelling ends here, without opening settings or showing the guidance.
    if (box.clickedButton() != open)
        return;
    const auto pane = microphone ? DesktopSettings::Pane::microphone : DesktopSettings::Pane::accessibility;
    if (DesktopSettings::open(pane))
        return;
    // No settings page can fix this on this desktop: say what to do instead.
    QMessageBox::information(nullptr, box.text(), guidance(kind));
}

// For pasting, a specific reason reported by the session wins; the two general texts are used only
// when there is none, chosen by the delivery route.
QString PermissionService::guidance(Kind kind) {
    return kind == Kind::microphone
               ? tr("Connect a microphone and make sure the sound server lists it as an input device (for "
                    "example in the sound settings of your desktop or in pavucontrol).")
               : DisplaySession::deliveryUnavailableReason().value_or(
                     DisplaySession::deliveryRoute() != DisplaySession::DeliveryRoute::xtestKeys
                         ? tr("Pasting text needs a desktop whose compositor offers a virtual keyboard to "
                              "programs, as sway and Hyprland do.")
                         : tr("Pasting text needs an X11 session whose display server offers the XTEST "
                              "extension. Log out and choose an X11 (Xorg) session at the login screen."));
}

QString PermissionService::pastingRequirement() {
    return DisplaySession::deliveryRoute() != DisplaySession::DeliveryRoute::xtestKeys
               ? tr("Corvellan needs a virtual keyboard from the Wayland compositor to paste or type text at "
                    "the cursor position.")
               : tr("Corvellan needs an X11 session with the XTEST extension to paste text at the cursor "
                    "position.");
}

// The texts start in lower case and so read as the continuation of a sentence.
QString PermissionService::pastingAvailable() {
    switch (DisplaySession::deliveryRoute()) {
    case DisplaySession::DeliveryRoute::portalKeysTyping:
        return tr("this desktop sends keys through its remote desktop permission once you allow it; with no "
                  "clipboard to set, dictated text is typed key by key.");
    case DisplaySession::DeliveryRoute::portalKeys:
        return tr("this desktop sends keys through its remote desktop permission once you allow it, and "
                  "pastes through the clipboard.");
    case DisplaySession::DeliveryRoute::compositorKeyboardTyping:
        return tr("this Wayland desktop offers a virtual keyboard but no clipboard control: dictated text is "
                  "typed key by key, and nothing is copied to the clipboard.");
    case DisplaySession::DeliveryRoute::compositorKeyboard:
        return tr("this Wayland desktop offers a virtual keyboard and clipboard control.");
    // Leaves the switch for the X11 text below, which also serves as the return value for a route
    // without a case of its own.
    case DisplaySession::DeliveryRoute::xtestKeys:
        break;
    }
    return tr("this X11 session offers the XTEST extension.");
}

void PermissionService::requestDesktopConsent(KeyEventPoster& keys, HotkeyRegistrar& hotkeys,
                                              std::function<void(std::optional<QString>)> done) {
    // The answers come through callbacks, so the registrar, captured by reference, must still
    // exist when the first one arrives. The callback is called without a test for empty, so the
    // caller has to pass one.
    keys.requestConsent([&hotkeys, done = std::move(done)](std::expected<void, KeyEventError> allowed) {
        // A refusal here ends the sequence: the shortcut is not asked for, and the user hears
        // about one problem at a time.
        if (!allowed) {
            done(tr("Your desktop did not allow Corvellan to type into other windows, so dictated text "
                    "cannot reach them. Press Ask Again and allow it when your desktop asks."));
            return;
        }
        // The callback is copied into this second step because the first step's closure may be
        // gone by the time the desktop answers.
        hotkeys.requestConsent([done](std::optional<QString> refusal) {
            if (refusal)
                done(tr("Your desktop did not give Corvellan its dictation shortcut, so the key does "
                        "nothing. Press Ask Again, or assign the shortcut in your desktop's keyboard "
                        "settings."));
            else
                done(std::nullopt);
        });
    });
}
