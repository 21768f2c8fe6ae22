#pragma once

#include "capture/AudioRecorderError.h"
#include "capture/DelayedCalls.h"
#include "capture/PowerMeter.h"
#include "capture/RecordingProcessor.h"
#include "capture/WavFileWriter.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class AudioDeviceManager;
class AudioInput;
class Clock;
class OldLoggingService;
class PermissionService;
class SettingsManager;
class SystemWakeNotifier;

// Records the microphone into "recording.wav" in the private temporary folder, as 16 kHz mono 16-bit PCM:
// processed as the audio settings say (gain, noise suppression, silence trimmed by voice detection);
// up to three start attempts, a 1.25 s tail after the stop request so the last word is kept, a check that
// the finished file holds at least 500 bytes, a health check that restarts a recording that died in its
// first moments, and pre-warming of the input after start-up and after every wake.
// Lives on the main thread; every wait is a timer.
class AudioRecorderService : public QObject {
    Q_OBJECT
public:
    static constexpr int maxRestartAttempts = 3;
    static constexpr int tailMs = 1250;
    static constexpr qint64 minimumFileBytes = 500;
    static constexpr int healthIntervalMs = 250;
    static constexpr int preWarmDelayMs = 5000;

    // What the recorder works with; tests give fakes.
    struct Environment {
        PermissionService& permissions;
        Clock& clock;
        OldLoggingService& log;
        std::function<std::unique_ptr<AudioInput>()> makeInput;
        std::function<QByteArray()> deviceId; // empty means the system default input
        QString folder;                       // where "recording.wav" goes
        SystemWakeNotifier* wake = nullptr;
        std::function<AudioProcessing()>
            processing; // the audio settings; none leaves the samples as they come
    };

    // The desktop's microphone as the audio settings choose it, recorded into the private temporary
    // folder.
    static Environment desktopEnvironment(PermissionService& permissions, AudioDeviceManager& devices,
                                          OldLoggingService& log, SystemWakeNotifier& wake);

    AudioRecorderService(SettingsManager& settings, Environment environment, QObject* parent = nullptr);
    ~AudioRecorderService() override;

    // done(true) once a recording runs (also when one already ran), done(false) with recordingError set.
    void startRecording(std::function<void(bool)> done = {});
    // done() after the tail and the stop, or at once when there is nothing to stop.
    void stopRecording(std::function<void()> done = {});
    // The finished file, or nothing when it holds less than 500 bytes.
    std::optional<QString> recordedFileURL() const;
    // False when voice detection was on and heard no speech in the last recording.
    bool heardSpeech() const { return !processor_ || processor_->heardSpeech(); }

    bool isRecording() const { return isRecording_; }
    std::optional<AudioRecorderError> recordingError() const { return recordingError_; }
    // Seconds since the current recording started (0 when none); the dictation's minimum-duration check.
    double currentTime() const;
    double recordingDuration() const { return recordingDuration_; }
    int restartAttempts() const { return restartAttempts_; }
    bool isPreWarmingComplete() const { return isPreWarmingComplete_; }
    QString tempFilePath() const { return tempFilePath_; }

    void handleSystemWake();

Q_SIGNALS:
    void isRecordingChanged(bool recording);
    void recordingErrorChanged();
    // Audio reached the file (the first block of a recording shows how quickly it started).
    void audioWritten(qint64 totalBytes);

private:
    void setupTempFile();
    void cleanupTemporaryRecordings(const QString& folder);
    void startBatchRecordingWithRetry(std::function<void(bool)> done);
    bool startBatchRecording();
    void startAudioLevelMonitoring();
    void finalizeRecording();
    void closeFile();
    void inputStopped(AudioInput* input, bool successfully);
    void schedulePreWarm();
    void preWarm();
    void setRecording(bool recording);
    void setError(std::optional<AudioRecorderError> error);
    void refreshDuration();
    void log(const QString& function, const QString& message);

    struct HealthRun;
    void healthTick(const std::shared_ptr<HealthRun>& run);

    SettingsManager& settings_;
    Environment env_;
    DelayedCalls delays_;
    std::unique_ptr<ClockTimer> healthTimer_;
    std::unique_ptr<AudioInput> input_;
    std::unique_ptr<AudioInput> preWarmedInput_;
    WavFileWriter writer_;
    std::unique_ptr<RecordingProcessor> processor_;
    PowerMeter meter_;
    QString tempFilePath_;
    std::optional<qint64> recordingStartMs_;
    int restartAttempts_ = 0;
    double recordingDuration_ = 0;
    bool userInitiatedStop_ = false;
    bool isPreWarmingComplete_ = false;
    bool isRecording_ = false;
    bool isStopping_ = false;
    std::optional<AudioRecorderError> recordingError_;
    int preWarmGeneration_ = 0;
};
