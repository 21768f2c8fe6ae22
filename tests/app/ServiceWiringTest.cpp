// What the lower speech services learn of the higher ones once the program wires them.
#include "support/TestModels.h"
#include "support/TestServices.h"

#include "app/ServiceWiring.h"
#include "models/LocalEngineSupport.h"
#include "models/LocalModelChoice.h"
#include "models/ModelSources.h"
#include "models/UnifiedModelManager.h"
#include "models/UnifiedModelRegistry.h"
#include "platform/UserDefaults.h"
#include "tools/DictionaryManager.h"
#include "transcription/LocalTranscriptionCoordinator.h"
#include "transcription/Qwen3Recognizer.h"
#include "transcription/WhisperService.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(ServiceWiring, joinsTheEnginesToTheCatalogueAndTheDictionary) {
    using A = UnifiedModelArchitecture;
    // Unwired, the catalogue counts only the engines built into every installation.
    EXPECT_TRUE(LocalEngineSupport::isSupported(A::whisper));
    EXPECT_TRUE(LocalEngineSupport::isSupported(A::parakeet));
    EXPECT_FALSE(LocalEngineSupport::isSupported(A::qwenASR));

    // Making the engines wires them.
    TestServices services{AppServices::Layer::engines};
    const QString folder = services.modelSources().modelsDirectory();
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::copy(TestModels::whisperModelPath(), QDir(folder).filePath("ggml-small.bin")));
    UserDefaults::shared().setValue("localDictionaryWords", QByteArray(R"([{"id":"1","word":"Tolvarine"}])"));
    wireSpeechServices({services.whisper(), services.downloader(), services.localCoordinator(),
                        services.modelManager(), services.dictionary()}); // a second call changes nothing

    EXPECT_EQ(LocalEngineSupport::missingEngine(A::qwenASR), Qwen3Recognizer::notAvailableError());
    Qwen3Recognizer::setLoader(
        [](const QString&, const QString&, bool,
           const Qwen3Recognizer::Progress&) -> std::expected<std::shared_ptr<Qwen3Recognizer>, DomainError> {
            return std::unexpected(DomainError{});
        });
    EXPECT_TRUE(LocalEngineSupport::isSupported(A::qwenASR));
    Qwen3Recognizer::setLoader({});

    WhisperService& front = services.whisper();
    EXPECT_EQ(front.fetchRecognitionPrompt(), services.dictionary().getWhisperPrompt());
    EXPECT_TRUE(front.fetchRecognitionPrompt().value_or(QString()).contains("Tolvarine"));

    // A local choice in the catalogue reaches the engine front and the local coordinator.
    UnifiedModelManager& models = services.modelManager();
    ASSERT_TRUE(QTest::qWaitFor([&] { return models.startup().isFinished(); }, 30000));
    const auto local = UnifiedModelRegistry::localModels(services.modelSources());
    const auto small = std::ranges::find(local, QStringLiteral("ggml-small"), &UnifiedModel::modelId);
    ASSERT_NE(small, local.end());
    models.selectModel(*small);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return front.selectedModel() && front.selectedModel()->id == small->id; }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return services.localModels().defaultModel().has_value(); }, 5000));
    EXPECT_TRUE(services.localCoordinator().isLocalModeEnabled());
    EXPECT_TRUE(services.localCoordinator().shouldUseLocalTranscription());

    // The selection's preload must end before the process does.
    QTest::qWait(100);
    front.preloadModel().waitForFinished();
}

} // namespace
