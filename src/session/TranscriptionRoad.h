#pragma once

#include "models/UnifiedModel.h"
#include "providers/ProviderType.h"
#include "session/Transcript.h"
#include "transcription/EngineError.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class CloudTranscriptionService;
class DictionaryManager;
class ModelCatalogueStore;
class Qwen3ASRService;
class WhisperService;

// Turns one finished recording into text on the device or with a cloud provider, with the language
// settings of the model, and reports every failure as the message the user will see.
class TranscriptionRoad : public QObject {
    Q_OBJECT
public:
    struct Services {
        WhisperService& whisper;
        CloudTranscriptionService& cloud;
        ModelCatalogueStore& database;
        DictionaryManager& dictionary;
    };

    explicit TranscriptionRoad(Services services, QObject* parent = nullptr);

    // selected: the model chosen in the catalogue, if any, whose language settings apply; the engine front
    // runs its own selected model on that model's engine. language replaces the model's language setting.
    // done runs on this object's thread.
    using Done = std::function<void(EngineResult)>;
    void transcribeLocally(const QString& audioFile, const std::optional<UnifiedModel>& selected,
                           const std::optional<QString>& language, Done done);
    void transcribeInCloud(const QString& audioFile, const UnifiedModel& model,
                           const std::optional<QString>& language, Done done);

    // The provider that serves a cloud model.
    static ProviderType providerFor(const UnifiedModel& model);
    // How an on-device engine's failure reaches the user.
    static TranscriptionFailure failureOf(const EngineError& error);
    // The length of a WAV recording in seconds; none when its header cannot be read.
    static std::optional<double> audioDuration(const QString& audioFile);

private:
    Services services_;
};
