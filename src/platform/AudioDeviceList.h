#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

// One audio input device as the sound server reports it.
struct AudioInputDevice {
    enum class Transport { other, builtIn, usb, bluetooth };

    QByteArray id; // the sound server's own, stable name of the device
    QString description;
    Transport transport = Transport::other;
    int sampleRate = 0;
    int channelCount = 0;

    bool operator==(const AudioInputDevice&) const = default;
};

// The machine's audio input devices, with a signal when the list or the default changes.
class AudioDeviceList : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual QList<AudioInputDevice> inputs() const = 0;
    virtual std::optional<AudioInputDevice> defaultInput() const = 0;

    // A screen that shows the list calls these as it shows and hides; where the sound server's changes
    // are not announced, the list is compared now and then only while at least one such screen is shown.
    virtual void beginWatching() {}
    virtual void endWatching() {}

Q_SIGNALS:
    void inputsChanged();
};
