#pragma once

#include "capture/DelayedCalls.h"

#include <QDateTime>
#include <QMutex>
#include <QObject>

#include <functional>
#include <optional>

class Accessibility;
class AudioDeviceList;
class HotkeyRegistrar;
class KeyEventPoster;

// Answers whether the program may record (at least one audio input exists) and post keys into other
// applications (an X11 session with XTEST). Answers are cached for 30 s; refreshes read the system again.
// A request that ends without the permission shows an alert that leads to the desktop's settings.
class PermissionService : public QObject {
    Q_OBJECT
public:
    enum class Kind { microphone, accessibility };
    static constexpr int cacheValiditySeconds = 30;

    PermissionService(AudioDeviceList& devices, Accessibility& accessibility, Clock& clock,
                      QObject* parent = nullptr);

    bool checkMicrophonePermission();
    bool checkAccessibilityPermission();
    void invalidateCache();
    bool refreshMicrophonePermission();
    bool refreshAccessibilityPermission();

    // The answer arrives on the main thread, after the alert when the permission is missing.
    void requestMicrophonePermission(std::function<void(bool)> done = {});
    void requestAccessibilityPermission(std::function<void(bool)> done = {});

    // Where the desktop itself asks the user (its portal) whether the program may send keys and bind its
    // shortcuts: asks for both, the keys first. done gets nothing when both are allowed, else what was
    // refused and what to do, in words for the user.
    static void requestDesktopConsent(KeyEventPoster& keys, HotkeyRegistrar& hotkeys,
                                      std::function<void(std::optional<QString> refusal)> done);

    // What to do where no settings page can grant the permission.
    static QString guidance(Kind kind);
    // What pasting at the cursor needs in this kind of session, and what this session has when it can.
    static QString pastingRequirement();
    static QString pastingAvailable();

protected:
    // Shows the alert of a missing permission; the default is a modal message box.
    virtual void showAlert(Kind kind);

private:
    struct Cached {
        std::optional<bool> answer;
        std::optional<QDateTime> checkedAt;
    };

    bool readSystem(Kind kind) const;
    bool check(Kind kind);
    bool refresh(Kind kind);
    Cached& cacheOf(Kind kind) { return kind == Kind::microphone ? microphoneCache_ : accessibilityCache_; }

    AudioDeviceList& devices_;
    Accessibility& accessibility_;
    Clock& clock_;
    DelayedCalls delays_;
    QMutex mutex_;
    Cached microphoneCache_;
    Cached accessibilityCache_;
};
