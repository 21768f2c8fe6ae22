// The choice of speech model: which choices are accepted, what follows them, and how they come back after a
// restart.
#include "core/Notifications.h"
#include "models/CatalogueEntries.h"
#include "support/FakeClock.h"
#include "support/InMemorySecretStore.h"
#include "support/TestModels.h"
#include "support/TestServices.h"

#include "core/StoredValue.h"
#include "models/LocalModelChoice.h"
#include "models/ModelCatalogueStore.h"
#include "models/ModelSources.h"
#include "models/UnifiedModelManager.h"
#include "models/UnifiedModelRegistry.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "platform/Workspace.h"
#include "providers/KeychainManager.h"
#include "providers/ProviderKeyState.h"
#include "transcription/LocalTranscriptionCoordinator.h"
#include "transcription/WhisperService.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Checks which speech models can be selected, what a selection changes and what survives a
// restart. A test first puts model files into the models folder and keys into an in-memory
// keychain, then start() builds a manager over the shared catalogue store and user defaults and
// waits for its startup, which already makes a choice from what it finds. restart() replaces the
// manager while the stored data stays, so whatever the new one knows was persisted. A
// parameterised test covers acceptance and refusal model by model; the others follow defaults,
// restored choices and deleted keys.
constexpr const char* mediumId = "00000000-0000-0000-0000-000000000004";

class UnifiedModelManagerTest : public ::testing::Test {
protected:
    TestServices services_{AppServices::Layer::engines};

    void SetUp() override {
        TestModels::limitProcessors(4);
        // With no bundle folders to look in, the models present are those a test puts into models_
        // itself.
        services_.modelSources().setBundleFolders({});
        models_ = services_.modelSources().modelsDirectory();
        ASSERT_TRUE(QDir().mkpath(models_));
        // The program's own catalogue settles before the test starts the one it examines.
        awaitResult(services_.modelManager().startup());
    }

    // The shared engine front outlives the test: let its model load end before the process does.
    void TearDown() override {
        // Comes before the await below, so that a preload still waiting in the event queue has
        // been started by the time its end is awaited.
        QTest::qWait(100); // a selection's preload is queued on this thread
        awaitResult(services_.whisper().preloadModel());
    }

    // Copies the one test model under the file name a catalogue entry expects, so the name decides
    // which model counts as installed. QFile::copy does not overwrite: installing the same name
    // twice in a test fails. A failed ASSERT leaves only this helper, and the calling test runs
    // on.
    void install(const char* fileName) {
        ASSERT_TRUE(QFile::copy(TestModels::whisperModelPath(), QDir(models_).filePath(fileName)));
    }
    // This model is a folder with the weights inside, not a single file as in install().
    void installParakeet() {
        const QString folder = QDir(models_).filePath("parakeet-tdt-0.6b-v3-coreml");
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(QFile::copy(TestModels::parakeetModelPath(), QDir(folder).filePath("model.bin")));
    }
    void installQwen3Files() {
        const QString folder = QDir(models_).filePath("qwen3-asr-base");
        ASSERT_TRUE(QDir().mkpath(folder));
        // Opening for writing creates an empty file, and the temporary QFile closes it at once.
        // That is enough for a case that has to be refused before anything is loaded.
        ASSERT_TRUE(QFile(QDir(folder).filePath("model.safetensors")).open(QIODevice::WriteOnly));
    }
    // Verification has two halves, a flag in the user defaults and a key in the keychain. Passing
    // false for withKey sets the flag alone, the state of a provider whose key has gone since.
    void verify(const QString& provider, bool withKey = true) {
        UserDefaults::shared().setValue("corvellan_provider_verified_" + provider, true);
        if (withKey) {
            ASSERT_TRUE(keychain_.setAPIKey(provider, "sk-test-" + provider));
        }
    }

    // Assigning to manager_ destroys an old manager only after the new one is built. A test that
    // starts twice must therefore reset manager_ first, as restart() does, or the two overlap on
    // the same store.
    UnifiedModelManager& start() {
        manager_ = std::make_unique<UnifiedModelManager>(services_.modelCatalogue(), keychain_,
                                                         UserDefaults::shared(), services_.modelSources(),
                                                         &coordinator_);
        // Set before startup, so the coordinator can already ask for the selection while startup
        // makes it. The lambda reads manager_ at the time of the call, so it must not run between
        // a reset and the next start.
        coordinator_.setUnifiedSelection([this] { return manager_->selectedModel(); });
        awaitResult(manager_->startup());
        return *manager_;
    }
    // Only the manager is replaced. Keychain, user defaults, catalogue store and coordinator carry
    // over, so this stands for a new run of the program over the same data.
    void restart() {
        manager_.reset(); // waits for its database writes
        start();
    }

    QString models_;
    InMemorySecretStore store_;
    // Declared after store_, which it refers to, and before manager_, which is given it.
    KeychainManager keychain_{store_, UserDefaults::shared()};
    FakeClock clock_;
    LocalTranscriptionCoordinator coordinator_{services_.modelCatalogue(), services_.localModels(),
                                               services_.whisper(), UserDefaults::shared()};
    // Declared last and so destroyed first, while the coordinator and keychain it was handed are
    // still alive.
    std::unique_ptr<UnifiedModelManager> manager_;
};

// One row of the selection table. prepare sets up files or keys before the manager starts; refusal
// is the exact message expected, or null when the model must be accepted.
struct SelectionCase {
    const char* name;
    const char* modelId;
    // Takes the base fixture because the parameterised one is declared further down and itself
    // needs this type.
    std::function<void(UnifiedModelManagerTest&)> prepare;
    const char* refusal; // none: accepted
    // Found by GoogleTest through the argument type, so a failing row is reported by its name.
    friend void PrintTo(const SelectionCase& c, std::ostream* os) { *os << c.name; }
};

// The helpers are protected in the base fixture. The using declarations make them public here,
// because the lambdas in the table are not members and could not call them otherwise.
class UnifiedModelSelectionTest : public UnifiedModelManagerTest,
                                  public ::testing::WithParamInterface<SelectionCase> {
public:
    using UnifiedModelManagerTest::install;
    using UnifiedModelManagerTest::installParakeet;
    using UnifiedModelManagerTest::installQwen3Files;
    using UnifiedModelManagerTest::verify;
};

TEST_P(UnifiedModelSelectionTest, acceptsOrRefuses) {
    const SelectionCase& c = GetParam();
    c.prepare(*this);
    // Starts from local mode switched on, so that a refusal can be seen to leave the flag alone
    // and an accepted cloud model to switch it off.
    UserDefaults::shared().setValue(LocalTranscriptionCoordinator::enabledKey, true);
    UnifiedModelManager& manager = start();
    // Startup may already have chosen a model or reported a refusal. Both are cleared, so the
    // checks below see only the effect of the one selection under test.
    awaitResult(manager.selectModel(std::nullopt)); // start from no choice
    manager.setModelSelectionError(std::nullopt);   // a screen dismissed the start-up refusal

    const UnifiedModel model = unifiedEntry(services_.modelSources(), c.modelId);
    awaitResult(manager.selectModel(model));

    if (c.refusal) {
        EXPECT_EQ(manager.selectedModel(), std::nullopt);
        EXPECT_EQ(manager.modelSelectionError(), QString::fromUtf8(c.refusal));
        EXPECT_EQ(manager.previousLocalModel(), std::nullopt);
        EXPECT_EQ(manager.previousCloudModel(), std::nullopt);
        // A refused cloud model must not end local mode: the flag is still the true set above.
        EXPECT_TRUE(UserDefaults::shared().boolValue(LocalTranscriptionCoordinator::enabledKey));
        return;
    }
    const bool local = model.type == UnifiedModelType::local;
    EXPECT_EQ(manager.selectedModel(), model);
    EXPECT_EQ(manager.modelSelectionError(), std::nullopt);
    // The accepted model is also remembered as the previous one of its own kind, which is what a
    // later switch between local and cloud goes back to.
    EXPECT_EQ(local ? manager.previousLocalModel() : manager.previousCloudModel(), model);
    EXPECT_EQ(UserDefaults::shared().boolValue(LocalTranscriptionCoordinator::enabledKey), local);
    EXPECT_EQ(coordinator_.isLocalModeEnabled(), local);
    EXPECT_EQ(manager.isLocalModelReady(), local);
    if (local) {
        // The engine front learns of the choice after selectModel() has finished, so this is
        // waited for.
        EXPECT_TRUE(QTest::qWaitFor([&] { return services_.whisper().selectedModel().has_value(); }, 5000));
        EXPECT_EQ(services_.whisper().selectedModel()->id, model.id);
        LocalModelChoice& choice = services_.localModels();
        EXPECT_TRUE(QTest::qWaitFor([&] { return choice.defaultModel().has_value(); }, 5000));
        EXPECT_TRUE(choice.defaultModel()->isDefault);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, UnifiedModelSelectionTest,
    ::testing::Values(
        SelectionCase{"installedWhisperModel", "ggml-medium",
                      [](UnifiedModelManagerTest& t) {
                          // The downcast is valid because acceptsOrRefuses passes its own fixture,
                          // which derives from UnifiedModelSelectionTest.
                          static_cast<UnifiedModelSelectionTest&>(t).install("ggml-medium.bin");
                      },
                      nullptr},
        SelectionCase{
            "installedTransducerModel", "parakeet-tdt-0.6b-v3-coreml",
            [](UnifiedModelManagerTest& t) { static_cast<UnifiedModelSelectionTest&>(t).installParakeet(); },
            nullptr},
        SelectionCase{"missingWhisperModel", "ggml-small", [](UnifiedModelManagerTest&) {},
                      "Please download this model before selecting it"},
        SelectionCase{"qwen3WithoutARecognizer", "qwen3-asr-base",
                      [](UnifiedModelManagerTest& t) {
                          // The files are in place, so the refusal cannot be about a missing
                          // download; that case has another message.
                          static_cast<UnifiedModelSelectionTest&>(t).installQwen3Files();
                      },
                      "This model is not available on this system."},
        SelectionCase{"cloudWithoutVerification", "whisper-large-v3-turbo", [](UnifiedModelManagerTest&) {},
                      "API Key required for Whisper Turbo. Please configure in Settings > Providers."},
        SelectionCase{"cloudVerifiedButKeyGone", "nova-3",
                      [](UnifiedModelManagerTest& t) {
                          // Sets the flag without a key: the verified mark alone does not make a
                          // cloud model selectable.
                          static_cast<UnifiedModelSelectionTest&>(t).verify("deepgram", false);
                      },
                      "API Key required for Deepgram Nova V3. Please configure in Settings > Providers."},
        SelectionCase{
            "cloudWithVerifiedKey", "whisper-1",
            [](UnifiedModelManagerTest& t) { static_cast<UnifiedModelSelectionTest&>(t).verify("openai"); },
            nullptr}));

TEST_F(UnifiedModelManagerTest, aFirstStartWithoutKeysRefusesTheCloudDefault) {
    UnifiedModelManager& manager = start();
    // Counts the whole catalogue, so adding or removing an entry means changing this number.
    EXPECT_EQ(manager.availableModels().size(), 15);
    EXPECT_EQ(manager.selectedModel(), std::nullopt);
    EXPECT_EQ(manager.modelSelectionError(),
              "API Key required for Whisper Turbo. Please configure in Settings > Providers.");
}

TEST_F(UnifiedModelManagerTest, aFirstStartInLocalModeChoosesTheInstalledDefault) {
    // File and flag have to be in place before start(), because startup makes its choice from
    // them.
    install("ggml-medium.bin");
    UserDefaults::shared().setValue(LocalTranscriptionCoordinator::enabledKey, true);
    UnifiedModelManager& manager = start();
    ASSERT_TRUE(manager.selectedModel());
    // Compares with a literal identifier and not with the catalogue entry, so a changed identifier
    // is noticed here.
    EXPECT_EQ(StoredValue::uuidText(manager.selectedModel()->id), mediumId);
}

TEST_F(UnifiedModelManagerTest, theChoiceComesBackAfterARestart) {
    install("ggml-small.bin");
    verify("openai");
    UnifiedModelManager& manager = start();
    // The order matters: local first, then cloud, leaves whisper-1 selected, ggml-small as the
    // previous local model and local mode off.
    awaitResult(manager.selectModel(unifiedEntry(services_.modelSources(), "ggml-small")));
    awaitResult(manager.selectModel(unifiedEntry(services_.modelSources(), "whisper-1")));

    restart();
    ASSERT_TRUE(manager_->selectedModel());
    EXPECT_EQ(manager_->selectedModel()->modelId, "whisper-1");
    EXPECT_EQ(manager_->previousLocalModel(), unifiedEntry(services_.modelSources(), "ggml-small"));
    EXPECT_EQ(manager_->previousCloudModel(), unifiedEntry(services_.modelSources(), "whisper-1"));
    EXPECT_FALSE(UserDefaults::shared().boolValue(LocalTranscriptionCoordinator::enabledKey));

    // Back to local mode brings the earlier local choice, and that too survives a restart.
    EXPECT_TRUE(manager_->switchToLocalMode());
    // switchToLocalMode() is not awaited: the selection has changed by the time it returns.
    EXPECT_EQ(manager_->selectedModel(), unifiedEntry(services_.modelSources(), "ggml-small"));
    restart();
    EXPECT_EQ(manager_->selectedModel(), unifiedEntry(services_.modelSources(), "ggml-small"));
    EXPECT_TRUE(coordinator_.isLocalModeEnabled());
    // The restored local model is handed to the engine front and loaded ahead of the first dictation.
    EXPECT_TRUE(
        QTest::qWaitFor([this] { return services_.whisper().currentModelPath().has_value(); }, 30000));
}

// Four cloud entries get new identifiers in every run; a stored one is found again by its model name.
TEST_F(UnifiedModelManagerTest, aCloudChoiceOfAnEarlierRunIsFoundByItsModelName) {
    verify("groq");
    UnifiedModel earlier = unifiedEntry(services_.modelSources(), "whisper-large-v3-turbo");
    // A fresh identifier matches nothing in the catalogue, so the stored choice can be recognised
    // only by the model name inside the JSON.
    earlier.id = QUuid::createUuid();
    const QByteArray json = QJsonDocument(earlier.toJson()).toJson(QJsonDocument::Compact);
    ASSERT_TRUE(
        services_.modelCatalogue().saveSelectedModel(StoredValue::uuidText(earlier.id), "cloud", json));
    ASSERT_TRUE(services_.modelCatalogue().savePreviousModel(
        ModelCatalogueStore::previousCloudModelKey, StoredValue::uuidText(earlier.id), "cloud", json));

    UnifiedModelManager& manager = start();
    EXPECT_EQ(manager.selectedModel(), unifiedEntry(services_.modelSources(), "whisper-large-v3-turbo"));
    EXPECT_EQ(manager.previousCloudModel(), std::nullopt); // previous models match by identifier only
}

// The user's own endpoint has no catalogue entry: its stored model comes back as it was; an unknown model
// of a catalogue provider does not.
TEST_F(UnifiedModelManagerTest, ACustomEndpointChoiceComesBackAsItWasStored) {
    // Groq is verified too, so that the default model can be accepted in the second round, when
    // the stored one is dropped.
    verify("groq");
    verify("custom");
    const auto stored = [](const QString& provider, const QString& modelId) {
        UnifiedModel model;
        model.modelId = modelId;
        model.name = "Mine";
        model.type = UnifiedModelType::cloud;
        model.cloudConnection = UnifiedCloudConnection{.providerId = provider, .endpoint = std::nullopt};
        return model;
    };
    for (const UnifiedModel& model :
         {stored("custom", "my-whisper"), stored("groq", "not-in-the-catalogue")}) {
        // Destroying the old manager waits for its writes; done after the save below, one of them
        // could replace the stored model.
        manager_.reset();
        ASSERT_TRUE(services_.modelCatalogue().saveSelectedModel(StoredValue::uuidText(model.id), "cloud",
                                                                 QJsonDocument(model.toJson()).toJson()));
        UnifiedModelManager& manager = start();
        if (model.cloudConnection->providerId == "custom")
            EXPECT_EQ(manager.selectedModel(), model);
        else
            EXPECT_EQ(manager.selectedModel(),
                      unifiedEntry(services_.modelSources(), "whisper-large-v3-turbo")); // the default
    }
}

TEST_F(UnifiedModelManagerTest, clearingTheChoiceMakesTheNextStartUseTheDefaults) {
    verify("groq");
    UnifiedModelManager& manager = start();
    ASSERT_EQ(manager.selectedModel(), unifiedEntry(services_.modelSources(), "whisper-large-v3-turbo"));
    // Clearing removes the current choice but not the memory of the previous cloud model, as the
    // next checks show.
    awaitResult(manager.selectModel(std::nullopt));
    EXPECT_EQ(manager.selectedModel(), std::nullopt);
    EXPECT_EQ(manager.previousCloudModel(), unifiedEntry(services_.modelSources(), "whisper-large-v3-turbo"));
    restart();
    EXPECT_EQ(manager_->selectedModel(), unifiedEntry(services_.modelSources(), "whisper-large-v3-turbo"));
}

TEST_F(UnifiedModelManagerTest, aDeletedProviderKeyMovesToALocalModelWhenThereIsOne) {
    verify("openai");
    UnifiedModelManager& manager = start();
    awaitResult(manager.selectModel(unifiedEntry(services_.modelSources(), "whisper-1")));
    // The key is deleted straight from the keychain, and the test asks for the new decision itself
    // through refreshSelection().
    ASSERT_TRUE(keychain_.deleteAPIKey("openai"));

    // Nothing local to move to: the cloud choice stays.
    awaitResult(manager.refreshSelection());
    EXPECT_EQ(manager.selectedModel(), unifiedEntry(services_.modelSources(), "whisper-1"));
    // Returns false and changes nothing while no local model is installed.
    EXPECT_FALSE(manager.switchToLocalMode());

    // Installed while the manager is running, so the refresh has to look at the files again and
    // not rely on what startup found.
    install("ggml-medium.bin");
    awaitResult(manager.refreshSelection());
    EXPECT_EQ(manager.selectedModel(), unifiedEntry(services_.modelSources(), "ggml-medium"));
    EXPECT_TRUE(coordinator_.isLocalModeEnabled());
}

TEST_F(UnifiedModelManagerTest, aKeyDeletedOnTheProviderPageLeavesThatProvidersCloudModel) {
    verify("openai");
    install("ggml-medium.bin");
    UnifiedModelManager& manager = start();
    awaitResult(manager.selectModel(unifiedEntry(services_.modelSources(), "whisper-1")));
    ASSERT_EQ(manager.selectedModel(), unifiedEntry(services_.modelSources(), "whisper-1"));

    // The page works on the same keychain and user defaults as the manager. Unlike the test above,
    // nothing here calls refreshSelection(): the manager has to learn of the deletion by itself.
    ProviderKeyState page(
        ProviderType::openAI,
        ProviderServices{
            keychain_, UserDefaults::shared(), NotificationCenter::shared(), services_.workspace(), {}, {}});
    page.deleteKey();
    // The move happens some time after deleteKey() returns, so the test runs the event loop for up
    // to five seconds until ggml-medium is selected.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return manager.selectedModel() == unifiedEntry(services_.modelSources(), "ggml-medium"); },
        5000));
}

} // namespace
