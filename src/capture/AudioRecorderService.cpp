/*
 * Records the microphone into one working WAV file, reused by each recording, and retries when the
 * input fails or stays silent at the start. startRecording checks the permission and hands over to
 * startBatchRecordingWithRetry, which calls startBatchRecording until a start survives a short
 * pause or the attempts run out. While recording, the input's samples go to the level meter and
 * through the processor to the file, and a health timer watches the level. Delayed steps run
 * through delays_ and capture this, so they must be cancelled before the object goes.
 */
#include "capture/AudioRecorderService.h"

#include "capture/AudioDeviceManager.h"
#include "capture/PermissionService.h"
#include "core/OldLoggingService.h"
#include "platform/AudioInput.h"
#include "platform/Clock.h"
#include "platform/PrivateTemporaryFolder.h"
#include "platform/SystemWakeNotifier.h"
#include "settings/SettingsManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtDebug>

namespace {

constexpr int permissionSettleMs = 25;
constexpr int attemptPauseMs = 100;
constexpr int digitalFloorRestartMs = 300;
constexpr double floorDb = -119.0;
constexpr double lowLevelDb = -70.0;

} // namespace

// State of one monitoring run, owned by its timer callback. restartPending is shared separately,
// because the delayed restart clears it when the run itself may be gone.
struct AudioRecorderService::HealthRun {
    qint64 startMs = 0;
    int floorCount = 0;
    int lowLevelCount = 0;
    std::shared_ptr<bool> restartPending = std::make_shared<bool>(false);
};

AudioRecorderService::Environment AudioRecorderService::desktopEnvironment(PermissionService& permissions,
                                                                           AudioDeviceManager& devices,
                                                                           OldLoggingService& log,
                                                                           SystemWakeNotifier& wake) {
    const auto folder = PrivateTemporaryFolder::path();
    // Without a folder the path stays empty, and each later recording attempt ends in
    // fileAccessFailed.
    if (!folder)
        qWarning().noquote() << "[AudioRecorderService] No folder to record into:" << folder.error();
    return Environment{
        permissions,
        Clock::system(),
        log,
        [] { return AudioInput::create(); },
        [&devices] { return devices.deviceToOpen(); },
        folder ? *folder : QString(),
        &wake,
        [&devices] { return devices.processing(); },
    };
}

AudioRecorderService::AudioRecorderService(SettingsManager& settings, Environment environment,
                                           QObject* parent)
    : QObject(parent), settings_(settings), env_(std::move(environment)), delays_(env_.clock) {
    setupTempFile();
    schedulePreWarm();
    if (env_.wake)
        connect(env_.wake, &SystemWakeNotifier::didWake, this, &AudioRecorderService::handleSystemWake);
}

AudioRecorderService::~AudioRecorderService() {
    // Pending steps and the timer go first, since their callbacks use this object; the input is
    // then disconnected so that closing it cannot call back.
    delays_.cancelAll();
    healthTimer_.reset();
    if (input_)
        input_->disconnect(this);
    writer_.close();
    // The working file goes with the program: a kept recording was copied into the history by now, and
    // one still under way at the quit is dropped, as the quit drops its dictation.
    if (!tempFilePath_.isEmpty())
        QFile::remove(tempFilePath_);
}

void AudioRecorderService::log(const QString& function, const QString& message) {
    env_.log.log(message, QStringLiteral("APP"), function);
}

void AudioRecorderService::setupTempFile() {
    if (env_.folder.isEmpty())
        return;
    tempFilePath_ = QDir(env_.folder).filePath(QStringLiteral("recording.wav"));
    cleanupTemporaryRecordings(env_.folder);
}

void AudioRecorderService::cleanupTemporaryRecordings(const QString& folder) {
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (name.startsWith(QStringLiteral("recording.")))
            QFile::remove(dir.filePath(name));
    }
}

// Live seconds while recording, otherwise 0; recordingDuration_ instead keeps the value of the
// last refreshDuration after the recording ends.
double AudioRecorderService::currentTime() const {
    if (!isRecording_ || !recordingStartMs_)
        return 0;
    return double(env_.clock.monotonicMs() - *recordingStartMs_) / 1000.0;
}

void AudioRecorderService::refreshDuration() {
    if (recordingStartMs_)
        recordingDuration_ = double(env_.clock.monotonicMs() - *recordingStartMs_) / 1000.0;
}

void AudioRecorderService::setRecording(bool recording) {
    if (recording == isRecording_)
        return;
    isRecording_ = recording;
    Q_EMIT isRecordingChanged(recording);
}

void AudioRecorderService::setError(std::optional<AudioRecorderError> error) {
    if (error == recordingError_)
        return;
    recordingError_ = error;
    Q_EMIT recordingErrorChanged();
}

// The callback may run before this returns: with true if a recording is already under way, with
// false if the permission is missing.
void AudioRecorderService::startRecording(std::function<void(bool)> done) {
    if (isRecording_) {
        if (done)
            done(true);
        return;
    }
    setError(std::nullopt);
    recordingStartMs_ = env_.clock.monotonicMs();
    recordingDuration_ = 0;
    // The attempts are counted per call of startRecording; restarts by inputStopped and healthTick
    // draw on the same count.
    restartAttempts_ = 0;
    userInitiatedStop_ = false;

    // The permission is refreshed only when the first check says no, so a grant made since then is
    // still noticed.
    if (!env_.permissions.checkMicrophonePermission() && !env_.permissions.refreshMicrophonePermission()) {
        setError(AudioRecorderError::setupFailed);
        if (done)
            done(false);
        return;
    }
    log(QStringLiteral("startRecording()"),
        QStringLiteral("Microphone permission granted, starting recording"));
    delays_.after(permissionSettleMs, [this, done = std::move(done)] { startBatchRecordingWithRetry(done); });
}

void AudioRecorderService::startBatchRecordingWithRetry(std::function<void(bool)> done) {
    const auto finish = [done](bool ok) {
        if (done)
            done(ok);
    };
    // Reached, for example, when the last allowed attempt did start but was dead again after the
    // pause.
    if (restartAttempts_ >= maxRestartAttempts) {
        setError(AudioRecorderError::setupFailed);
        finish(false);
        return;
    }
    ++restartAttempts_;
    log(QStringLiteral("startBatchRecordingWithRetry()"),
        QStringLiteral("Recording attempt %1 of %2").arg(restartAttempts_).arg(maxRestartAttempts));

    if (startBatchRecording()) {
        // A recording that dies at once is tried again while attempts remain.
        delays_.after(attemptPauseMs, [this, done, finish] {
            if (isRecording_)
                finish(true);
            else
                startBatchRecordingWithRetry(done);
        });
        return;
    }
    // The last failure is reported at once, without another pause, and keeps the error that
    // startBatchRecording set.
    if (restartAttempts_ >= maxRestartAttempts) {
        finish(false);
        return;
    }
    delays_.after(attemptPauseMs, [this, done] { startBatchRecordingWithRetry(done); });
}

bool AudioRecorderService::startBatchRecording() {
    const QString function = QStringLiteral("startBatchRecording()");
    log(function, QStringLiteral("Starting batch recording"));
    if (tempFilePath_.isEmpty()) {
        setError(AudioRecorderError::fileAccessFailed);
        return false;
    }
    log(function, QStringLiteral("Will record to file: ") + tempFilePath_);
    QFile::remove(tempFilePath_);

    const QByteArray deviceId = env_.deviceId ? env_.deviceId() : QByteArray();
    log(function,
        QStringLiteral("Starting batch recording with settings: [format: linear PCM, sampleRate: %1, "
                       "channels: 1, bitDepth: 16, float: false, bigEndian: false, device: %2]")
            .arg(AudioInput::sampleRate)
            .arg(deviceId.isEmpty() ? QStringLiteral("default") : QString::fromUtf8(deviceId)));

    // The input opened by pre-warming serves the first recording, so it starts without the opening delay.
    std::unique_ptr<AudioInput> input = std::move(preWarmedInput_);
    if (!input)
        input = env_.makeInput();
    // The old input is cut off before it is replaced, so its late signals cannot reach the new
    // recording.
    if (input_)
        input_->disconnect(this);
    // Must precede the new processor, as it flushes what the old one still holds.
    closeFile();
    input_ = std::move(input);
    processor_ =
        std::make_unique<RecordingProcessor>(env_.processing ? env_.processing() : AudioProcessing{});
    if (!input_ || !writer_.open(tempFilePath_)) {
        setError(AudioRecorderError::setupFailed);
        return false;
    }
    AudioInput* current = input_.get();
    connect(current, &AudioInput::samplesAvailable, this, [this](const QByteArray& pcm) {
        // The level meter shows the microphone as it is; the file gets the processed signal.
        meter_.add(pcm);
        const QByteArray processed = processor_->process(pcm);
        // A processor that changes samples may return nothing for a block; then nothing is written
        // and no progress is announced.
        if ((!processed.isEmpty() || !processor_->changesSamples()) && writer_.append(processed))
            Q_EMIT audioWritten(writer_.dataBytes());
    });
    // The input is passed along so that inputStopped can tell it from a later one.
    connect(current, &AudioInput::stopped, this,
            [this, current](bool successfully) { inputStopped(current, successfully); });
    meter_.reset();
    if (!current->start(deviceId)) {
        setError(AudioRecorderError::recordingFailed);
        return false;
    }
    // Taken again at the real start, so the permission delay and failed attempts do not count
    // towards the duration.
    recordingStartMs_ = env_.clock.monotonicMs();
    setRecording(true);
    setError(std::nullopt);
    startAudioLevelMonitoring();
    return true;
}

void AudioRecorderService::stopRecording(std::function<void()> done) {
    log(QStringLiteral("stopRecording()"), QStringLiteral("Stopping recording"));
    // Set before the tail begins, so the health check does not restart an input that falls silent
    // or stops meanwhile.
    userInitiatedStop_ = true;
    // A second call during the tail gets its callback at once, while the first call is still
    // waiting.
    if (isStopping_ || !isRecording_) {
        if (done)
            done();
        return;
    }
    isStopping_ = true;
    // The tail is part of the recording: the last word often ends after the key is let go.
    delays_.after(tailMs, [this, done = std::move(done)] {
        refreshDuration();
        finalizeRecording();
        isStopping_ = false;
        if (done)
            done();
    });
}

void AudioRecorderService::finalizeRecording() {
    if (input_ && input_->isCapturing())
        input_->stop();
    // The file is closed before isRecordingChanged goes out, so listeners find it complete. If the
    // stop has already closed it through inputStopped, the processor is not flushed again.
    closeFile();
    setRecording(false);
}

void AudioRecorderService::closeFile() {
    if (processor_ && writer_.isOpen()) {
        const QByteArray rest = processor_->finish();
        if (!rest.isEmpty())
            writer_.append(rest);
    }
    writer_.close();
}

std::optional<QString> AudioRecorderService::recordedFileURL() const {
    if (tempFilePath_.isEmpty())
        return std::nullopt;
    const QFileInfo info(tempFilePath_);
    // A missing file is handed on; recognition reports it.
    if (!info.exists())
        return tempFilePath_;
    // A file this small is treated as no recording; one of exactly minimumFileBytes is accepted.
    if (info.size() < minimumFileBytes)
        return std::nullopt;
    return tempFilePath_;
}

void AudioRecorderService::inputStopped(AudioInput* input, bool successfully) {
    // A signal from an input that has since been replaced must not close the current file.
    if (input != input_.get())
        return;
    refreshDuration();
    closeFile();
    log(QStringLiteral("audioRecorderDidFinishRecording(_:successfully:)"),
        QStringLiteral("Audio recorder finished: success=%1, duration=%2s")
            .arg(successfully ? QStringLiteral("true") : QStringLiteral("false"))
            .arg(recordingDuration_));
    if (!successfully)
        setError(AudioRecorderError::recordingFailed);
    // Only an end within the first 0.3 seconds can lead to a restart here: a failure after 0.2
    // seconds on attempt 1 tries again, while the same failure on attempt 3, or after the user's
    // stop, just ends the recording.
    if (recordingDuration_ < 0.3) {
        if (userInitiatedStop_) {
            userInitiatedStop_ = false;
            setRecording(false);
        } else if (!successfully && restartAttempts_ <= 2) {
            setRecording(false);
            // Restart outside the input's own signal, which is still being delivered.
            delays_.after(0, [this] { startBatchRecordingWithRetry({}); });
        } else {
            setRecording(false);
        }
        return;
    }
    setRecording(false);
}

void AudioRecorderService::startAudioLevelMonitoring() {
    // Each start gets fresh counters, and assigning the new timer drops the one of the previous
    // run.
    auto run = std::make_shared<HealthRun>();
    run->startMs = env_.clock.monotonicMs();
    meter_.reset();
    healthTimer_ = env_.clock.makeTimer([this, run] { healthTick(run); }, true);
    healthTimer_->start(healthIntervalMs);
}

// Looks for two early faults, an input delivering silence and an input that has stopped by itself,
// and starts the recording again for either.
void AudioRecorderService::healthTick(const std::shared_ptr<HealthRun>& run) {
    const auto end = [this] {
        if (healthTimer_)
            healthTimer_->stop();
    };
    if (!isRecording_)
        return end();
    const double average = meter_.read().averagePowerDb;
    refreshDuration();
    // Both counters count ticks in a row: a single louder reading sets them back to 0.
    run->floorCount = average <= floorDb ? run->floorCount + 1 : 0;
    run->lowLevelCount = average < lowLevelDb ? run->lowLevelCount + 1 : 0;

    // Eight low ticks within the first second are judged by the floor count. Eight readings of
    // -120 dB lead to a restart, whereas eight of -80 dB mean a quiet but working microphone, and
    // the low count starts over.
    if (run->lowLevelCount >= 8 && recordingDuration_ < 1.0) {
        if (userInitiatedStop_)
            return end();
        if (run->floorCount >= 4) {
            // Digital silence right at the start: the input delivers nothing; open it again.
            if (restartAttempts_ <= 2 && !*run->restartPending) {
                *run->restartPending = true;
                // The timer stops before the input does, so no tick of this run sees the stopped
                // input and plans a second restart.
                end();
                if (input_)
                    input_->stop();
                auto pending = run->restartPending;
                delays_.after(digitalFloorRestartMs, [this, pending] {
                    startBatchRecordingWithRetry([pending](bool) { *pending = false; });
                });
                return;
            }
        } else {
            run->lowLevelCount = 0;
        }
    }
    if (!input_ || input_->isCapturing())
        return;
    if (userInitiatedStop_)
        return end();
    const double sinceRunStart = double(env_.clock.monotonicMs() - run->startMs) / 1000.0;
    // Past these first moments, or with a restart already planned, the stop is left alone here.
    if (recordingDuration_ >= 0.5 || sinceRunStart >= 1.0 || *run->restartPending)
        return;
    // The input stopped by itself in its first moments.
    *run->restartPending = true;
    end();
    auto pending = run->restartPending;
    delays_.after(0, [this, pending] {
        if (restartAttempts_ < maxRestartAttempts)
            startBatchRecordingWithRetry([pending](bool) { *pending = false; });
    });
}

void AudioRecorderService::schedulePreWarm() {
    // Each call outdates the earlier ones: if two are waiting as generations 2 and 3, only 3 still
    // opens an input.
    const int generation = ++preWarmGeneration_;
    delays_.after(preWarmDelayMs, [this, generation] {
        if (generation != preWarmGeneration_ || isRecording_)
            return;
        if (!env_.permissions.refreshMicrophonePermission())
            return;
        preWarm();
    });
}

void AudioRecorderService::preWarm() {
    std::unique_ptr<AudioInput> input = env_.makeInput();
    // A failure here is silent: the input is dropped, and the next recording opens its own.
    if (!input || !input->prepare(env_.deviceId ? env_.deviceId() : QByteArray()))
        return;
    preWarmedInput_ = std::move(input);
    isPreWarmingComplete_ = true;
}

// A recording under way keeps its input, as only the pre-warmed one is dropped; if it is still
// running when the delay ends, pre-warming is skipped.
void AudioRecorderService::handleSystemWake() {
    // The audio stack may have been rebuilt during sleep: an input opened before is no longer trusted.
    isPreWarmingComplete_ = false;
    preWarmedInput_.reset();
    schedulePreWarm();
}
