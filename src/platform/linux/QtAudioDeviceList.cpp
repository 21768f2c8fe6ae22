/*
 * Lists the audio inputs Qt knows and signals when the list or the default input changes. Both
 * Qt's own signal and the timer lead to compare(), which takes a fresh snapshot and signals only
 * if it differs from the last one. The timer runs while watchers are registered, so each
 * beginWatching() needs its endWatching().
 */
#include "platform/linux/QtAudioDeviceList.h"

#include <QAudioDevice>

namespace {

// PulseAudio and PipeWire name their sources after the bus the device sits on.
AudioInputDevice::Transport transportOf(const QByteArray& id) {
    if (id.startsWith("bluez_"))
        return AudioInputDevice::Transport::bluetooth;
    if (id.contains(".usb-"))
        return AudioInputDevice::Transport::usb;
    if (id.contains(".pci-"))
        return AudioInputDevice::Transport::builtIn;
    return AudioInputDevice::Transport::other;
}

AudioInputDevice describe(const QAudioDevice& device) {
    return AudioInputDevice{device.id(), device.description(), transportOf(device.id()),
                            device.preferredFormat().sampleRate(), device.maximumChannelCount()};
}

} // namespace

// The first snapshot is taken without a signal.
QtAudioDeviceList::QtAudioDeviceList() : seen_(look()) {
    connect(&devices_, &QMediaDevices::audioInputsChanged, this, &QtAudioDeviceList::compare);
    // Reading the list asks the sound server nothing: the backend keeps its own copy current.
    check_.setInterval(checkIntervalMs);
    connect(&check_, &QTimer::timeout, this, &QtAudioDeviceList::compare);
}

void QtAudioDeviceList::beginWatching() {
    // Only the first watcher starts the timer, after an immediate comparison that catches what
    // changed while it stood still.
    if (watchers_++ > 0)
        return;
    compare();
    check_.start();
}

void QtAudioDeviceList::endWatching() {
    // A surplus call is ignored, so the count cannot go below zero.
    if (watchers_ == 0 || --watchers_ > 0)
        return;
    check_.stop();
}

QtAudioDeviceList::Seen QtAudioDeviceList::look() const {
    return Seen{inputs(), defaultInput()};
}

void QtAudioDeviceList::compare() {
    Seen now = look();
    if (now == seen_)
        return;
    // Stored before the signal, so a slot that leads back here finds no difference and causes no
    // second signal.
    seen_ = std::move(now);
    Q_EMIT inputsChanged();
}

QList<AudioInputDevice> QtAudioDeviceList::inputs() const {
    QList<AudioInputDevice> result;
    for (const QAudioDevice& device : QMediaDevices::audioInputs())
        result.append(describe(device));
    return result;
}

std::optional<AudioInputDevice> QtAudioDeviceList::defaultInput() const {
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull())
        return std::nullopt;
    return describe(device);
}
