/*
 * Declares the engine side of the dictation as a QObject, so that asynchronous work can be bound
 * to its lifetime. It keeps references to the services and owns only the TranscriptionRoad, which
 * runs the recordings that transcribe hands it.
 */
#pragma once

#include "session/DictationEngines.h"
#include "session/TranscriptionRoad.h"

#include <QObject>

class KeychainManager;
class LocalModelChoice;
class LocalTranscriptionCoordinator;
class LocalTranscriptionManager;
class UnifiedModelManager;
class UserDefaults;
class WhisperService;

// The model selection, the local transcription coordinator, the engines and the history behind the
// dictation.
class LiveDictationEngines final : public QObject, public DictationEngines {
    Q_OBJECT
public:
    // A bundle of references: copying it copies no service, and each one must outlive the object
    // built from it.
    struct Services {
        UnifiedModelManager& models;
        LocalTranscriptionCoordinator& local;
        LocalTranscriptionManager& history;
        WhisperService& whisper;
        KeychainManager& keychain;
        UserDefaults& defaults;
        // Passed on whole to the road, which works from this set and not from the members above.
        TranscriptionRoad::Services road;
        const LocalModelChoice& localModels; // names the model of a local row
    };

    explicit LiveDictationEngines(Services services, QObject* parent = nullptr);

    bool shouldUseLocalTranscription() const override;
    bool isLocalModeEnabled() const override;
    void setLocalRecording(bool recording) override;
    void setLocalProcessing(bool processing) override;
    // True when a local model is ready or could be selected; false leaves the caller to send the
    // user to the model list.
    bool ensureUsableLocalModel() override;
    void navigateToLocalModels() override;
    // Calls done once with true at the first verified provider, or with false when none is.
    void anyProviderVerified(const QStringList& providerIds, std::function<void(bool)> done) override;
    // The mode decides the road, not the selected model: a cloud recording with a local model
    // selected uses the default cloud model.
    void transcribe(const QString& audioFile, TranscriptionMode mode, const std::optional<QString>& language,
                    std::function<void(EngineResult)> done) override;
    void saveTranscription(const QString& text, const std::optional<QString>& audioFile, double duration,
                           TranscriptionSource source) override;

private:
    Services services_;
    // A plain member without a QObject parent, so it is destroyed together with this object.
    TranscriptionRoad road_;
};
