#pragma once

#include "platform/AudioInput.h"

#include <QList>

// A microphone that the test drives: it can refuse to open, and plays the PCM the test feeds it.
class FakeAudioInput final : public AudioInput {
public:
    struct Script {
        bool prepareSucceeds = true;
        bool startSucceeds = true;
    };

    FakeAudioInput() = default;
    explicit FakeAudioInput(Script script) : script_(script) {}

    bool prepare(const QByteArray& deviceId) override {
        preparedDevice = deviceId;
        return script_.prepareSucceeds;
    }
    std::expected<void, AudioInputError> start(const QByteArray& deviceId) override {
        startedDevices.append(deviceId);
        if (!script_.startSucceeds)
            return std::unexpected(AudioInputError(AudioInputError::Kind::startFailed));
        capturing_ = true;
        return {};
    }
    void stop() override {
        if (!capturing_)
            return;
        capturing_ = false;
        ++stopCount;
        Q_EMIT stopped(true);
    }
    bool isCapturing() const override { return capturing_; }

    // Delivers samples as the sound server would.
    void feed(const QByteArray& pcm) { Q_EMIT samplesAvailable(pcm); }
    // The device fails or goes away.
    void fail() {
        capturing_ = false;
        Q_EMIT stopped(false);
    }
    // The stream ends without a word, as a stalled device does.
    void stall() { capturing_ = false; }

    QByteArray preparedDevice;
    QList<QByteArray> startedDevices;
    int stopCount = 0;

private:
    Script script_;
    bool capturing_ = false;
};
