#pragma once

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

class Clock;
class HotkeyRegistrar;
class NotificationCenter;
class OldLoggingService;

// The program's global shortcuts on the hotkey registrar: hold to record (default Super+period), hold to
// record in the secondary language, the three smartkeys and Escape to cancel a recording. Key-downs are
// debounced (0.1 s per shortcut), key-ups never. Escape is grabbed only while the recording indicator is
// shown, so it keeps working in every other application the rest of the time.
class KeyboardShortcutService : public QObject {
    Q_OBJECT
public:
    using Action = std::function<void()>;

    static constexpr auto cancelRecording = "cancelRecording";
    static constexpr auto holdToRecord = "holdToRecord";
    static constexpr auto holdToRecordSecondaryLanguage = "holdToRecordSecondaryLanguage";
    static constexpr auto triggerTolvaEdit = "triggerTolvaEdit";
    static constexpr auto triggerTolvaAssistant = "triggerTolvaAssistant";
    static constexpr auto triggerTolvaPerplexity = "triggerTolvaPerplexity";
    static constexpr qint64 debounceIntervalMs = 100;

    KeyboardShortcutService(HotkeyRegistrar& registrar, Clock& clock, OldLoggingService& log,
                            NotificationCenter& notifications, QObject* parent = nullptr);

    void registerHoldToRecordShortcut(Action onPress, Action onRelease);
    void registerSecondaryLanguageShortcut(Action onPress, Action onRelease);
    void registerTolvaEditShortcut(Action onPress, Action onRelease);
    void registerTolvaAssistantShortcut(Action onPress, Action onRelease);
    void registerTolvaPerplexityShortcut(Action onPress, Action onRelease);
    void registerCancelRecordingShortcut(Action callback);
    void enableModeOptionsShortcut();

    // Grabs Escape while a recording or its processing is on screen, and lets it go afterwards.
    void setCancelShortcutActive(bool active);

    bool isModeOptionsEnabled() const { return isModeOptionsEnabled_; }
    void setModeOptionsEnabled(bool enabled) { isModeOptionsEnabled_ = enabled; }
    bool isRegistered(const QString& name) const { return registered_.value(name); }
    // For the dictation's re-registration, which attaches the cancel action again.
    void setCancelRecordingRegistered(bool registered) { registered_.insert(cancelRecording, registered); }
    void setHoldToRecordRegistered(bool registered) { registered_.insert(holdToRecord, registered); }

    HotkeyRegistrar& registrar() const { return registrar_; }

Q_SIGNALS:
    // The window system refused a shortcut (another program holds it); the user has been told.
    void registrationFailed(const QString& name, const QString& description);

private:
    void registerPair(const QString& name, const QString& signature, const QString& successMessage,
                      Action onPress, Action onRelease);
    bool debounce(const QString& name);
    void reportFailure(const QString& name, const QString& description);

    HotkeyRegistrar& registrar_;
    Clock& clock_;
    OldLoggingService& log_;
    NotificationCenter& notifications_;
    QHash<QString, bool> registered_;
    QHash<QString, qint64> lastTriggerTimes_;
    Action cancelRecordingCallback_;
    bool isModeOptionsEnabled_ = false;
};
