#include "app/ServiceWiring.h"

#include "cloud/AnalyticsSyncService.h"
#include "models/LocalEngineSupport.h"
#include "models/ModelDownloader.h"
#include "models/UnifiedModelManager.h"
#include "tools/DictionaryManager.h"
#include "transcription/LocalTranscriptionCoordinator.h"
#include "transcription/Qwen3Recognizer.h"
#include "transcription/WhisperService.h"

#include <mutex>

void wireSpeechServices() {
    static std::once_flag once;
    std::call_once(once, [] {
        LocalEngineSupport::setCheck([](UnifiedModelArchitecture architecture) -> std::optional<DomainError> {
            if (architecture == UnifiedModelArchitecture::qwenASR &&
                !Qwen3Recognizer::isSupportedOnThisSystem())
                return Qwen3Recognizer::notAvailableError();
            return std::nullopt;
        });

        // The user's vocabulary biases recognition; the dictionary is made here, on the main thread.
        DictionaryManager& dictionary = DictionaryManager::shared();
        WhisperService& front = WhisperService::shared();
        front.setRecognitionPromptProvider(
            [&dictionary]() -> std::optional<QString> { return dictionary.getWhisperPrompt(); });
        ModelDownloader::shared().setObserver(&front);

        LocalTranscriptionCoordinator& local = LocalTranscriptionCoordinator::shared();
        UnifiedModelManager& models = UnifiedModelManager::shared();
        models.setLocalEngines(&local);
        local.setUnifiedSelection([&models] { return models.selectedModel(); });
        // The usage report runs in the background; nothing waits for it.
        local.setStatisticsHooks({}, [] { AnalyticsSyncService::shared().syncStats(); });
    });
}
