#pragma once

#include "models/ModelDownloadObserver.h"
#include "models/WhisperModel.h"
#include "transcription/EngineError.h"
#include "transcription/SpeechEngine.h"
#include "transcription/TranscriptionResult.h"
#include "transcription/WhisperCppEngine.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <atomic>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

class Clock;
class ClockTimer;
class LocalModelChoice;

// The one front through which the program runs an on-device model: it loads the model chosen in models/
// ahead of use, unloads an idle whisper.cpp model after 300 s, and hands recordings to the engine of the
// model's family.
//
// Any thread may call it; its state is guarded by one lock and its change signals arrive on the main
// thread. Loads and transcriptions run on worker threads, never on the caller's.
class WhisperService : public QObject, public ModelDownloadObserver {
    Q_OBJECT
public:
    using TranscriptionOutcome = std::expected<TranscriptionResult, EngineError>;

    static constexpr int idleTimeoutMs = 300 * 1000;
    static constexpr int maxPromptLength = 1000; // characters of the recognition prompt whisper.cpp gets

    // What the front runs: the chosen local model and the engines of the families other than whisper.cpp,
    // whose own engine the front holds.
    struct Environment {
        Clock& clock; // the idle timer runs on it, on this object's thread (the main thread)
        LocalModelChoice& choice;
        SpeechEngine& parakeet;
        SpeechEngine& qwen3;
    };

    explicit WhisperService(const Environment& environment, QObject* parent = nullptr);
    ~WhisperService() override;

    // The model it runs: the one chosen in the LocalModelChoice it was given.
    std::optional<WhisperModel> selectedModel() const;
    bool isTranscribing() const;
    double transcriptionProgress() const;
    std::optional<EngineError> lastError() const;
    bool isPreloading() const;
    std::optional<QString> currentModelPath() const; // the whisper.cpp model file held loaded
    bool hasWhisperBridge() const;                   // a whisper.cpp model loaded or loading
    bool isIdleTimerActive() const;                  // main thread

    // Download fraction per model id; written by the model downloader only.
    QHash<QString, double> downloadProgress() const;
    void setDownloadProgress(const QString& modelId, double progress) override;

    // The model's file in the models folder or shipped with the program.
    std::optional<QString> modelPath(const WhisperModel& model) const;

    // The engine that runs the model, by the model's architecture: whisper.cpp (this front's own), the
    // transducer or Qwen3. The one place where a model's family picks its engine.
    SpeechEngine& engineFor(const WhisperModel& model);

    // Makes model the choice; another model than the chosen one drops the loaded whisper.cpp model and is
    // loaded ahead of use.
    void selectModel(const WhisperModel& model);

    // Loads the selected model; a preload in progress is shared, never replaced. Never fails: failures
    // land in lastError().
    QFuture<void> preloadModel();
    QFuture<void> loadModel(const WhisperModel& model);

    // Transcribes a 16 kHz mono WAV recording with the chosen model. language is a code or exactly
    // "auto"; translate asks whisper.cpp for English.
    QFuture<TranscriptionOutcome> transcribe(const QString& audioPath, const QString& language,
                                             bool translate);
    void reportTranscriptionFailure(const EngineError& error);

    // The recognition prompt built from the user's vocabulary (the program's wiring asks the dictionary).
    void setRecognitionPromptProvider(std::function<std::optional<QString>()> provider);
    std::optional<QString> fetchRecognitionPrompt() const;

    // Whether a model download is under way; the idle unload waits for it. Set by the model downloader.
    void setDownloadsInProgress(std::function<bool()> query) override;

    void resetIdleTimer();
    void cancelIdleTimer();
    void unloadModel();

    // Ends the transcriptions under way at their next step (their results go unused), refuses new ones,
    // and blocks until they and the model loads have ended. For the end of the process: the shared
    // service outlives it, but the engines and settings its workers use do not.
    void finishPendingWork();

Q_SIGNALS:
    void isTranscribingChanged();
    void transcriptionProgressChanged();
    void lastErrorChanged();
    void downloadProgressChanged();

private:
    enum class Signal { isTranscribing, transcriptionProgress, lastError, downloadProgress };

    void publish(std::initializer_list<Signal> signalList);
    void onMainThread(std::function<void()> work);
    void setLastError(std::optional<EngineError> error);
    void onIdleTimeout();
    ClockTimer& idleTimer();

    // Whether a dictation must first load the selected model: once it is loaded, a dictation does no model
    // work.
    bool needsPreload();
    TranscriptionOutcome transcribeNow(const QString& audioPath, const QString& language, bool translate);
    void beginRun();
    void endRun();
    TranscriptionOutcome fail(const EngineError& error);

    Clock& clock_;
    LocalModelChoice& choice_;
    SpeechEngine& parakeet_;
    SpeechEngine& qwen3_;
    std::unique_ptr<ClockTimer> idleTimer_;
    QThreadPool transcriptionPool_;
    QThreadPool loadPool_;        // model loads, one at a time; transcriptions may wait for them
    WhisperCppEngine whisperCpp_; // unloaded when idle; the other engines are shared
    std::atomic<bool> stopping_ = false;

    mutable QMutex mutex_;
    bool isTranscribing_ = false;
    QHash<QString, double> downloadProgress_;
    double transcriptionProgress_ = 0.0;
    std::optional<EngineError> lastError_;
    bool isPreloading_ = false;
    QFuture<void> preloadTask_;
    quint64 preloadGeneration_ = 0;
    std::function<std::optional<QString>()> promptProvider_;
    std::function<bool()> downloadsInProgress_;
};
