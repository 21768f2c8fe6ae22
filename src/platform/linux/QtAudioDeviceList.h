#pragma once

#include "platform/AudioDeviceList.h"

#include <QMediaDevices>

// Audio inputs as QMediaDevices lists them, following its change signal.
class QtAudioDeviceList final : public AudioDeviceList {
    Q_OBJECT
public:
    QtAudioDeviceList();

    QList<AudioInputDevice> inputs() const override;
    std::optional<AudioInputDevice> defaultInput() const override;

private:
    QMediaDevices devices_;
};
