/*
 * Binds the application's named shortcuts to callbacks through the registrar. The constructor
 * describes the shortcuts and fills in a first key; the register methods then attach press and
 * release actions, and a press of those pairs passes the debounce check before it reaches its
 * callback. The cancel key goes its own way: its callback sits in a member, is not debounced, and
 * its grab is switched with setCancelShortcutActive. Refusals signalled by the registrar all end
 * in reportFailure, which logs them, tells the user and passes the signal on.
 */
#include "capture/KeyboardShortcutService.h"

#include "core/Notifications.h"
#include "core/OldLoggingService.h"
#include "platform/Clock.h"
#include "platform/HotkeyRegistrar.h"
#include "platform/NotificationCenter.h"

#include <QPointer>

#include <string_view>

namespace {

// The cancel shortcut is always Escape.
const KeyCombination cancelKey{Qt::Key_Escape, Qt::NoModifier};

} // namespace

KeyboardShortcutService::KeyboardShortcutService(HotkeyRegistrar& registrar, Clock& clock,
                                                 OldLoggingService& log, NotificationCenter& notifications,
                                                 QObject* parent)
    : QObject(parent), registrar_(registrar), clock_(clock), log_(log), notifications_(notifications) {
    // How the desktop lists the shortcuts where it assigns their keys itself.
    const std::pair<const char*, const char*> descriptions[] = {
        {holdToRecord, "Dictate"},
        {holdToRecordSecondaryLanguage, "Dictate in the second language"},
        {triggerTolvaEdit, "Tolva Edit"},
        {triggerTolvaAssistant, "Tolva Assistant"},
        {triggerTolvaPerplexity, "Tolva Perplexity"},
        {cancelRecording, "Cancel the dictation"},
    };
    // Where the desktop binds the keys, every shortcut is offered at start, Escape included: the desktop is
    // asked once, and a shortcut that is off only has its key ignored.
    for (const auto& [name, description] : descriptions)
        registrar_.setDescription(QString::fromLatin1(name), QString::fromLatin1(description),
                                  std::string_view(name) == cancelRecording ? std::optional(cancelKey)
                                                                            : std::nullopt);
    // Only a missing key gets the default, so a choice the registrar already holds is kept. The
    // second-language and Tolva shortcuts are given no key here.
    if (!registrar_.shortcut(holdToRecord))
        registrar_.setShortcut(holdToRecord, KeyCombination::holdToRecordDefault());
    // A shortcut the user records later is bound again by the registrar; a refusal then is reported too.
    connect(&registrar_, &HotkeyRegistrar::registrationFailed, this, &KeyboardShortcutService::reportFailure);
}

void KeyboardShortcutService::reportFailure(const QString& name, const QString& description) {
    log_.log(QStringLiteral("Shortcut %1 could not be registered: %2").arg(name, description),
             QStringLiteral("APP"), QStringLiteral("registrationFailed"));
    notifications_.post(Notifications::showNotification, nullptr,
                        {{NotificationKeys::title, QStringLiteral("Shortcut Unavailable")},
                         {NotificationKeys::message, description}});
    Q_EMIT registrationFailed(name, description);
}

// Answers whether a press counts. Times are kept per name, so one shortcut does not block another,
// and come from the monotonic clock, so a change of the wall time has no effect. A refused press
// does not move the stored time: after a press accepted at 1000 ms, repeats are measured from 1000
// until the interval is over.
bool KeyboardShortcutService::debounce(const QString& name) {
    const qint64 now = clock_.monotonicMs();
    if (const auto it = lastTriggerTimes_.constFind(name);
        it != lastTriggerTimes_.cend() && now - it.value() < debounceIntervalMs)
        return false;
    lastTriggerTimes_.insert(name, now);
    return true;
}

// The first registration of a name wins: a later call returns before it touches the actions, and
// its callbacks are dropped. The actions are set before enable, so a key granted there already has
// them.
void KeyboardShortcutService::registerPair(const QString& name, const QString& signature,
                                           const QString& successMessage, Action onPress, Action onRelease) {
    if (registered_.value(name))
        return;
    QPointer<KeyboardShortcutService> self(this);
    // The registrar is only referenced and may keep this action after the service is gone, hence
    // the guarded pointer.
    registrar_.setKeyDownAction(name, [self, name, onPress] {
        if (self && self->debounce(name) && onPress)
            onPress();
    });
    // Releases are not debounced, so onRelease also runs after a press that debounce refused.
    registrar_.setKeyUpAction(name, [onRelease] {
        if (onRelease)
            onRelease();
    });
    // Set before enable is tried: the mark says that the actions are attached, not that the key
    // was granted.
    registered_.insert(name, true);
    // A refusal has been reported through the registrar's signal; only a real grab is logged as success.
    if (registrar_.enable({name}))
        log_.log(successMessage, QStringLiteral("APP"), signature);
}

// This and the four wrappers after it differ only in the name, which also keys the debounce time,
// and in the two texts for the log.
void KeyboardShortcutService::registerHoldToRecordShortcut(Action onPress, Action onRelease) {
    registerPair(holdToRecord, QStringLiteral("registerHoldToRecordShortcut(onPress:onRelease:)"),
                 QStringLiteral("🎤 DEBUG: Hold-to-record shortcut registered successfully"),
                 std::move(onPress), std::move(onRelease));
}

void KeyboardShortcutService::registerSecondaryLanguageShortcut(Action onPress, Action onRelease) {
    registerPair(holdToRecordSecondaryLanguage,
                 QStringLiteral("registerSecondaryLanguageShortcut(onPress:onRelease:)"),
                 QStringLiteral("🎤 DEBUG: Secondary language shortcut registered successfully"),
                 std::move(onPress), std::move(onRelease));
}

void KeyboardShortcutService::registerTolvaEditShortcut(Action onPress, Action onRelease) {
    registerPair(triggerTolvaEdit, QStringLiteral("registerTolvaEditShortcut(onPress:onRelease:)"),
                 QStringLiteral("🎤 DEBUG: Tolva Edit shortcut registered successfully"), std::move(onPress),
                 std::move(onRelease));
}

void KeyboardShortcutService::registerTolvaAssistantShortcut(Action onPress, Action onRelease) {
    registerPair(triggerTolvaAssistant, QStringLiteral("registerTolvaAssistantShortcut(onPress:onRelease:)"),
                 QStringLiteral("🎤 DEBUG: Tolva Assistant shortcut registered successfully"),
                 std::move(onPress), std::move(onRelease));
}

void KeyboardShortcutService::registerTolvaPerplexityShortcut(Action onPress, Action onRelease) {
    registerPair(triggerTolvaPerplexity,
                 QStringLiteral("registerTolvaPerplexityShortcut(onPress:onRelease:)"),
                 QStringLiteral("🎤 DEBUG: Tolva Perplexity shortcut registered successfully"),
                 std::move(onPress), std::move(onRelease));
}

void KeyboardShortcutService::registerCancelRecordingShortcut(Action callback) {
    if (registered_.value(cancelRecording))
        return;
    // The action below reads this member when the key goes down instead of holding its own copy. A
    // second registration returns above and leaves the first callback in place.
    cancelRecordingCallback_ = std::move(callback);
    QPointer<KeyboardShortcutService> self(this);
    registrar_.setKeyDownAction(cancelRecording, [self] {
        if (self && self->cancelRecordingCallback_)
            self->cancelRecordingCallback_();
    });
    registrar_.setShortcut(cancelRecording, cancelKey);
    registered_.insert(cancelRecording, true);
    log_.log(QStringLiteral("🎤 DEBUG [ESC]: Cancel recording shortcut (ESC) registered"),
             QStringLiteral("APP"), QStringLiteral("registerCancelRecordingShortcut(callback:)"));
}

// Compares with the registrar's own state rather than a copy kept here, so repeated calls with the
// same value ask for nothing.
void KeyboardShortcutService::setCancelShortcutActive(bool active) {
    if (active == registrar_.isEnabled(cancelRecording))
        return;
    if (active)
        registrar_.enable({cancelRecording});
    else
        registrar_.disable({cancelRecording});
}

// Changes only the flag and asks the registrar for nothing, so no key is grabbed by this call.
void KeyboardShortcutService::enableModeOptionsShortcut() {
    isModeOptionsEnabled_ = true;
    log_.log(QStringLiteral("🎤 DEBUG: Mode options shortcut enabled"), QStringLiteral("APP"),
             QStringLiteral("enableModeOptionsShortcut()"));
}
