#include "app/ServiceWiring.h"

#include "models/LocalEngineSupport.h"
#include "models/ModelDownloader.h"
#include "models/UnifiedModelManager.h"
#include "platform/SharedInstance.h"
#include "tools/DictionaryManager.h"
#include "transcription/LocalTranscriptionCoordinator.h"
#include "transcription/Qwen3Recognizer.h"
#include "transcription/WhisperService.h"

void wireSpeechServices() {
    {
        LocalEngineSupport::setCheck([](UnifiedModelArchitecture architecture) -> std::optional<DomainError> {
            if (architecture == UnifiedModelArchitecture::qwenASR &&
                !Qwen3Recognizer::isSupportedOnThisSystem())
                return Qwen3Recognizer::notAvailableError();
            return std::nullopt;
        });

        // The user's vocabulary biases recognition. Tests may make the front without a dictionary, so it is
        // looked up at each recognition.
        WhisperService& front = WhisperService::shared();
        front.setRecognitionPromptProvider([]() -> std::optional<QString> {
            DictionaryManager* dictionary = SharedInstance<DictionaryManager>::find();
            return dictionary ? std::optional(dictionary->getWhisperPrompt()) : std::nullopt;
        });
        ModelDownloader::shared().setObserver(&front);

        LocalTranscriptionCoordinator& local = LocalTranscriptionCoordinator::shared();
        UnifiedModelManager& models = UnifiedModelManager::shared();
        models.setLocalEngines(&local);
        local.setUnifiedSelection([&models] { return models.selectedModel(); });
    }
}
