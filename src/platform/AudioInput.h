#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <expected>
#include <memory>

// Why a capture stream could not be opened.
class AudioInputError {
public:
    enum class Kind { deviceUnavailable, startFailed };

    explicit AudioInputError(Kind kind, QString detail = {}) : kind_(kind), detail_(std::move(detail)) {}
    Kind kind() const { return kind_; }
    QString description() const;

private:
    Kind kind_;
    QString detail_;
};

// A microphone capture stream delivering 16 kHz mono signed 16-bit little-endian PCM. One instance
// captures one stream at a time; samples arrive on the thread that owns the object.
class AudioInput : public QObject {
    Q_OBJECT
public:
    static constexpr int sampleRate = 16000;
    static constexpr int bytesPerFrame = 2;

    // The Linux implementation; an empty device id below means the system's default input.
    static std::unique_ptr<AudioInput> create();

    using QObject::QObject;
    ~AudioInput() override = default;

    // Opens the device so that a later start is quick, without capturing; false when it cannot be opened.
    virtual bool prepare(const QByteArray& deviceId) = 0;
    virtual std::expected<void, AudioInputError> start(const QByteArray& deviceId) = 0;
    // Ends the stream; stopped(true) follows once the last samples have been delivered.
    virtual void stop() = 0;
    virtual bool isCapturing() const = 0;

Q_SIGNALS:
    void samplesAvailable(const QByteArray& pcm);
    // The stream ended: successfully after stop(), unsuccessfully when the device failed or went away.
    void stopped(bool successfully);
};
