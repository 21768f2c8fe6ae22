#pragma once

#include "platform/AudioDeviceList.h"

#include <QMediaDevices>
#include <QTimer>

// Audio inputs as QMediaDevices lists them. Its list follows the sound server, but its change signal
// stays silent when a source is added or removed, so while a screen watches the list it is also compared
// on a slow timer; either way a change is signalled once. Readers of inputs() always get the current list.
class QtAudioDeviceList final : public AudioDeviceList {
    Q_OBJECT
public:
    static constexpr int checkIntervalMs = 1500;

    QtAudioDeviceList();

    QList<AudioInputDevice> inputs() const override;
    std::optional<AudioInputDevice> defaultInput() const override;
    void beginWatching() override;
    void endWatching() override;

private:
    struct Seen {
        QList<AudioInputDevice> inputs;
        std::optional<AudioInputDevice> defaultInput;
        bool operator==(const Seen&) const = default;
    };
    Seen look() const;
    void compare();

    QMediaDevices devices_;
    QTimer check_;
    int watchers_ = 0;
    Seen seen_;
};
