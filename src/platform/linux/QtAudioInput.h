#pragma once

#include "platform/AudioInput.h"

#include <QAudioDevice>
#include <QAudioSource>
#include <QPointer>

#include <memory>

// Microphone capture through QAudioSource (PulseAudio or PipeWire), read in pull mode.
class QtAudioInput final : public AudioInput {
    Q_OBJECT
public:
    QtAudioInput();
    ~QtAudioInput() override;

    bool prepare(const QByteArray& deviceId) override;
    std::expected<void, AudioInputError> start(const QByteArray& deviceId) override;
    void stop() override;
    bool isCapturing() const override { return capturing_; }

private:
    std::expected<void, AudioInputError> makeSource(const QByteArray& deviceId);
    void readAvailable();
    void finish(bool successfully);

    std::unique_ptr<QAudioSource> source_;
    QByteArray sourceDeviceId_;
    QPointer<QIODevice> stream_;
    QByteArray pending_; // a partial frame left over from the last read
    bool capturing_ = false;
};
