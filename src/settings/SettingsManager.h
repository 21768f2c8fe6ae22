/*
 * Offers the preferences as Qt properties that read from members instead of the user defaults.
 * Properties with a setter write through to the defaults and announce the change twice, once with
 * the new value and once in general. The remaining properties are constant: they keep what the
 * constructor loaded for the life of the object.
 */
#pragma once

#include <QObject>
#include <QString>

class UserDefaults;

// The general preferences of the dictation core, each backed by one user-defaults key. Every instance
// loads the keys once when it is made and does not see later changes made through another instance.
class SettingsManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool autoStart READ autoStart WRITE setAutoStart NOTIFY autoStartChanged)
    Q_PROPERTY(bool autoReturn READ autoReturn CONSTANT)
    Q_PROPERTY(QString apiKey READ apiKey CONSTANT)
    Q_PROPERTY(bool showKeyboardShortcuts READ showKeyboardShortcuts CONSTANT)
    Q_PROPERTY(bool copyToClipboard READ copyToClipboard CONSTANT)
    Q_PROPERTY(bool verbatimMode READ verbatimMode CONSTANT)
    Q_PROPERTY(bool streamingMode READ streamingMode CONSTANT)
    Q_PROPERTY(bool microphonePermissionChecked READ microphonePermissionChecked WRITE
                   setMicrophonePermissionChecked NOTIFY microphonePermissionCheckedChanged)
    Q_PROPERTY(bool accessibilityPermissionChecked READ accessibilityPermissionChecked WRITE
                   setAccessibilityPermissionChecked NOTIFY accessibilityPermissionCheckedChanged)
    Q_PROPERTY(double minimumRecordingDuration READ minimumRecordingDuration WRITE setMinimumRecordingDuration
                   NOTIFY minimumRecordingDurationChanged)
public:
    // These strings are the names in the stored settings. Changing one leaves the user's saved
    // value behind under the old name, and the default applies again.
    static constexpr auto autoStartKey = "autoStartEnabled";
    static constexpr auto autoReturnKey = "autoReturnEnabled";
    static constexpr auto apiKeyKey = "apiKey";
    // The stored name differs from the property name, so look for this string when inspecting the
    // defaults.
    static constexpr auto showKeyboardShortcutsKey = "displayKeyboardShortcuts";
    static constexpr auto copyToClipboardKey = "copyToClipboardEnabled";
    static constexpr auto verbatimModeKey = "verbatimModeEnabled";
    static constexpr auto streamingModeKey = "streamingModeEnabled";
    static constexpr auto microphonePermissionCheckedKey = "microphonePermissionChecked";
    static constexpr auto accessibilityPermissionCheckedKey = "accessibilityPermissionChecked";
    static constexpr auto minimumRecordingDurationKey = "minimumRecordingDuration";
    static constexpr auto developmentModeKey = "developmentModeEnabled";

    // Registers the defaults of all its keys on defaults, then loads the values.
    explicit SettingsManager(UserDefaults& defaults, QObject* parent = nullptr);
    // Delegates to the constructor above, so the same registration and loading take place.
    explicit SettingsManager(QObject* parent = nullptr); // on the shared user defaults

    // The getters return the loaded copy and do not touch the store, so a key changed directly in
    // the defaults does not show here.
    bool autoStart() const { return autoStart_; }
    // Has no setter, which is what allows the property to be declared CONSTANT; adding one would
    // also need a NOTIFY signal for bindings to follow.
    bool autoReturn() const { return autoReturn_; }
    QString apiKey() const { return apiKey_; }
    bool showKeyboardShortcuts() const { return showKeyboardShortcuts_; }
    bool copyToClipboard() const { return copyToClipboard_; }
    bool verbatimMode() const { return verbatimMode_; }
    bool streamingMode() const { return streamingMode_; }
    bool microphonePermissionChecked() const { return microphonePermissionChecked_; }
    bool accessibilityPermissionChecked() const { return accessibilityPermissionChecked_; }
    double minimumRecordingDuration() const { return minimumRecordingDuration_; } // seconds

    // Each setter stores the value under its key at once, also when it did not change.
    void setAutoStart(bool value);
    void setMicrophonePermissionChecked(bool value);
    void setAccessibilityPermissionChecked(bool value);
    void setMinimumRecordingDuration(double seconds);

Q_SIGNALS:
    // Emitted after the property's own signal and without a value, for listeners that only need to
    // know that something was set.
    void settingsChanged(); // any property was set
    // Like the other value signals, it reports a set rather than a difference, so a slot may
    // receive the value it already has.
    void autoStartChanged(bool value);
    void microphonePermissionCheckedChanged(bool value);
    void accessibilityPermissionCheckedChanged(bool value);
    void minimumRecordingDurationChanged(double seconds);

private:
    // Defined in the source file, so it can be used only by code there; a setter written inline in
    // this header would not find the definition.
    template <typename T, typename Signal> void assign(T& field, T value, const char* key, Signal changed);

    // Held by reference and used by every setter, so it must outlive this object.
    UserDefaults& defaults_;
    // The initial values here match the registered defaults, and the constructor overwrites them
    // with the loaded ones.
    bool autoStart_ = true;
    bool autoReturn_ = true;
    QString apiKey_;
    bool showKeyboardShortcuts_ = true;
    bool copyToClipboard_ = true;
    bool verbatimMode_ = true;
    bool streamingMode_ = false;
    bool microphonePermissionChecked_ = false;
    bool accessibilityPermissionChecked_ = false;
    // In seconds, so recordings have a default minimum of half a second.
    double minimumRecordingDuration_ = 0.5;
};
