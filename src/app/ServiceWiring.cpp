/*
 * Installs the callbacks and observers through which the speech services reach one another, and
 * keeps nothing itself. The hooks hold references to the services, so those have to outlive any
 * recognition or selection made through them.
 */
#include "app/ServiceWiring.h"

#include "models/LocalEngineSupport.h"
#include "models/ModelDownloader.h"
#include "models/UnifiedModelManager.h"
#include "tools/DictionaryManager.h"
#include "transcription/LocalTranscriptionCoordinator.h"
#include "transcription/Qwen3Recognizer.h"
#include "transcription/WhisperService.h"

void wireSpeechServices(const SpeechWiring& services) {
    // Only qwenASR can be refused here; an empty result raises no objection to the architecture.
    LocalEngineSupport::setCheck([](UnifiedModelArchitecture architecture) -> std::optional<DomainError> {
        if (architecture == UnifiedModelArchitecture::qwenASR && !Qwen3Recognizer::isSupportedOnThisSystem())
            return Qwen3Recognizer::notAvailableError();
        return std::nullopt;
    });

    // The user's vocabulary biases recognition, as it is at each recognition.
    DictionaryManager& dictionary = services.dictionary;
    services.front.setRecognitionPromptProvider(
        [&dictionary]() -> std::optional<QString> { return dictionary.getWhisperPrompt(); });
    services.downloader.setObserver(&services.front);

    LocalTranscriptionCoordinator& local = services.local;
    // The lambda below captures the manager itself, not services, so the SpeechWiring may be a
    // temporary.
    UnifiedModelManager& models = services.models;
    models.setLocalEngines(&local);
    local.setUnifiedSelection([&models] { return models.selectedModel(); });
}
