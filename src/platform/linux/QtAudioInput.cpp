/*
 * Captures mono 16-bit audio from one input device and delivers it in whole frames. The source is
 * kept between recordings of the same device, so prepare() can build it ahead of start(). Data
 * passes from the stream through pending_ to samplesAvailable. A requested stop and a halt of the
 * source both end in finish(), which emits stopped once per recording.
 */
#include "platform/linux/QtAudioInput.h"

#include <QAudioFormat>
#include <QMediaDevices>

std::unique_ptr<AudioInput> AudioInput::create() {
    return std::make_unique<QtAudioInput>();
}

namespace {

// Short buffers keep the first samples and the level meters close to real time.
constexpr qsizetype bufferBytes = AudioInput::sampleRate * AudioInput::bytesPerFrame / 50;

std::optional<QAudioDevice> findDevice(const QByteArray& deviceId) {
    if (deviceId.isEmpty()) {
        const QAudioDevice device = QMediaDevices::defaultAudioInput();
        return device.isNull() ? std::nullopt : std::optional(device);
    }
    for (const QAudioDevice& device : QMediaDevices::audioInputs()) {
        if (device.id() == deviceId)
            return device;
    }
    return std::nullopt;
}

} // namespace

QtAudioInput::QtAudioInput() = default;

QtAudioInput::~QtAudioInput() {
    // Disconnected first, because stop() changes the state and would otherwise call back into an
    // object being destroyed.
    if (source_) {
        source_->disconnect(this);
        source_->stop();
    }
}

std::expected<void, AudioInputError> QtAudioInput::makeSource(const QByteArray& deviceId) {
    // The test of source_ is needed: sourceDeviceId_ starts empty and would match a request for
    // the default device before anything is built.
    if (source_ && sourceDeviceId_ == deviceId)
        return {};
    const auto device = findDevice(deviceId);
    if (!device)
        return std::unexpected(
            AudioInputError(AudioInputError::Kind::deviceUnavailable, QString::fromUtf8(deviceId)));
    QAudioFormat format;
    format.setSampleRate(sampleRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    if (!device->isFormatSupported(format))
        return std::unexpected(AudioInputError(AudioInputError::Kind::startFailed));
    // Reached only with a usable device, so a failed call leaves the previous source and its id in
    // place.
    source_ = std::make_unique<QAudioSource>(*device, format);
    source_->setBufferSize(bufferBytes);
    sourceDeviceId_ = deviceId;
    connect(source_.get(), &QAudioSource::stateChanged, this, [this](QAudio::State state) {
        // finish() clears capturing_ before it stops the source, so only a stop that did not come
        // from there gets through.
        if (state == QAudio::StoppedState && capturing_)
            finish(source_->error() == QAudio::NoError);
    });
    return {};
}

bool QtAudioInput::prepare(const QByteArray& deviceId) {
    return !capturing_ && makeSource(deviceId).has_value();
}

std::expected<void, AudioInputError> QtAudioInput::start(const QByteArray& deviceId) {
    if (capturing_)
        return {};
    if (auto made = makeSource(deviceId); !made)
        return made;
    QIODevice* stream = source_->start();
    if (!stream || source_->error() != QAudio::NoError) {
        // capturing_ is still false, so stopped is not emitted; the caller learns of the failure
        // from the return value alone.
        source_->stop();
        return std::unexpected(AudioInputError(AudioInputError::Kind::startFailed));
    }
    stream_ = stream;
    // A partial frame from the previous recording would shift all new samples.
    pending_.clear();
    capturing_ = true;
    connect(stream, &QIODevice::readyRead, this, &QtAudioInput::readAvailable);
    return {};
}

void QtAudioInput::readAvailable() {
    if (!stream_)
        return;
    // The stream does not report what it holds; read all of it and deliver whole frames only, so a
    // sample is never split between two deliveries.
    pending_ += stream_->readAll();
    // With frames of 2 bytes, 7 pending bytes give 6 to deliver and 1 to keep.
    const qsizetype whole = pending_.size() - pending_.size() % bytesPerFrame;
    if (whole <= 0)
        return;
    const QByteArray pcm = pending_.left(whole);
    pending_.remove(0, whole);
    Q_EMIT samplesAvailable(pcm);
}

void QtAudioInput::stop() {
    if (!capturing_)
        return;
    // Delivers what has arrived since the last readyRead, while the stream is still attached.
    readAvailable();
    finish(true);
}

void QtAudioInput::finish(bool successfully) {
    // A slot that receives those last samples may call stop() itself; the outer call then ends
    // here.
    if (!capturing_)
        return;
    capturing_ = false;
    if (stream_)
        stream_->disconnect(this);
    stream_ = nullptr;
    if (source_)
        source_->stop();
    Q_EMIT stopped(successfully);
}
