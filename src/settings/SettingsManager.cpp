/*
 * Loads the preferences from the user defaults into members at construction and writes changes
 * back through one shared helper. The constructor registers the fallback values first and then
 * reads each property's key. After that the getters answer from the members, and each setter
 * passes its field, key and signal to assign(), which updates both copies before it notifies.
 */
#include "settings/SettingsManager.h"

#include "platform/UserDefaults.h"

#include <QVariantMap>

SettingsManager::SettingsManager(QObject* parent) : SettingsManager(UserDefaults::shared(), parent) {}

SettingsManager::SettingsManager(UserDefaults& defaults, QObject* parent)
    : QObject(parent), defaults_(defaults) {
    // Registered before the reads below, so that a key never stored already has its default. The
    // fallbacks in those reads repeat these values and should change with them.
    defaults_.registerDefaults(QVariantMap{
        {autoStartKey, true},
        {autoReturnKey, true},
        {apiKeyKey, QString()},
        {showKeyboardShortcutsKey, true},
        {copyToClipboardKey, true},
        {verbatimModeKey, true},
        {streamingModeKey, false},
        {microphonePermissionCheckedKey, false},
        {accessibilityPermissionCheckedKey, false},
        {minimumRecordingDurationKey, 0.5},
        {developmentModeKey, true},
    });

    // A stored value that cannot be read as its type answers with the registered default.
    autoStart_ = defaults_.boolValue(autoStartKey, true);
    autoReturn_ = defaults_.boolValue(autoReturnKey, true);
    apiKey_ = defaults_.stringValue(apiKeyKey);
    showKeyboardShortcuts_ = defaults_.boolValue(showKeyboardShortcutsKey, true);
    copyToClipboard_ = defaults_.boolValue(copyToClipboardKey, true);
    verbatimMode_ = defaults_.boolValue(verbatimModeKey, true);
    streamingMode_ = defaults_.boolValue(streamingModeKey, false);
    microphonePermissionChecked_ = defaults_.boolValue(microphonePermissionCheckedKey, false);
    accessibilityPermissionChecked_ = defaults_.boolValue(accessibilityPermissionCheckedKey, false);
    minimumRecordingDuration_ = defaults_.doubleValue(minimumRecordingDurationKey, 0.5);
}

// Field and store are both updated before the signals, so a slot that reads either one sees the
// new value. There is no comparison with the old value: setting the same value again writes and
// notifies again.
template <typename T, typename Signal>
void SettingsManager::assign(T& field, T value, const char* key, Signal changed) {
    field = value;
    defaults_.setValue(QString::fromLatin1(key), value);
    // The signal arrives as a member pointer; the property's own signal goes out before the
    // general one.
    Q_EMIT(this->*changed)(value);
    Q_EMIT settingsChanged();
}

void SettingsManager::setAutoStart(bool value) {
    assign(autoStart_, value, autoStartKey, &SettingsManager::autoStartChanged);
}

void SettingsManager::setMicrophonePermissionChecked(bool value) {
    assign(microphonePermissionChecked_, value, microphonePermissionCheckedKey,
           &SettingsManager::microphonePermissionCheckedChanged);
}

void SettingsManager::setAccessibilityPermissionChecked(bool value) {
    assign(accessibilityPermissionChecked_, value, accessibilityPermissionCheckedKey,
           &SettingsManager::accessibilityPermissionCheckedChanged);
}

void SettingsManager::setMinimumRecordingDuration(double seconds) {
    assign(minimumRecordingDuration_, seconds, minimumRecordingDurationKey,
           &SettingsManager::minimumRecordingDurationChanged);
}
