// The local model the engines run: the catalogue it is chosen from and the stored choice.
#include "models/CatalogueEntries.h"
#include "support/TestServices.h"

#include "core/StoredValue.h"
#include "models/LocalModelChoice.h"
#include "models/ModelFiles.h"
#include "models/ModelSources.h"
#include "models/UnifiedModelManager.h"
#include "models/UnifiedModelRegistry.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

constexpr const char* tinyEntry = "00000000-0000-0000-0000-000000000001"; // ggml-tiny.bin

class LocalModelChoiceTest : public ::testing::Test {
protected:
    TestServices services_{AppServices::Layer::engines};

    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        services_.modelSources().setBundleFolders({});
        services_.modelSources().setModelsDirectory(dir_.path());
    }

    QTemporaryDir dir_;
};

// The model manager hands the engines records made from the unified catalogue, and the engines find their
// files and the stored choice through the local catalogue: for one model both must name the same files.
TEST(LocalModelCatalogues, theUnifiedAndTheLocalCatalogueAgreeOnEveryEngineModel) {
    TestServices services{AppServices::Layer::engines}; // the catalogues' download addresses
    const auto locals = UnifiedModelRegistry::localModels(services.modelSources());
    ASSERT_FALSE(locals.isEmpty());
    for (const UnifiedModel& entry : locals) {
        const QString id = StoredValue::uuidText(entry.id);
        const auto record = UnifiedModelManager::makeWhisperModel(entry, services.modelSources());
        ASSERT_TRUE(record) << qPrintable(id);
        const auto& catalogue = WhisperModelCatalog::models(services.modelSources());
        const auto listed = std::ranges::find(catalogue, entry.id, &WhisperModel::id);
        if (entry.architecture == UnifiedModelArchitecture::qwenASR) {
            // Its one installation is found by its own folder, never through the local catalogue.
            EXPECT_EQ(listed, catalogue.end()) << qPrintable(id);
            continue;
        }
        ASSERT_NE(listed, catalogue.end())
            << qPrintable(entry.name) << " is missing from the local catalogue";
        EXPECT_EQ(listed->fileName, record->fileName) << qPrintable(id);
        EXPECT_EQ(listed->architecture, record->architecture) << qPrintable(id);
        EXPECT_EQ(listed->isMultilingual, record->isMultilingual) << qPrintable(id);
    }
}

TEST_F(LocalModelChoiceTest, remembersTheChoiceUnderItsKeyAndForgetsItWhenCleared) {
    LocalModelChoice choice(services_.defaults(), services_.modelSources());
    EXPECT_EQ(choice.selectedModel(), std::nullopt);
    QSignalSpy changed(&choice, &LocalModelChoice::selectedModelChanged);

    EXPECT_TRUE(choice.select(catalogueEntry(services_.modelSources(), tinyEntry)));
    EXPECT_EQ(choice.selectedModel()->id,
              catalogueEntry(services_.modelSources(), tinyEntry).id); // at once, before the key is stored
    EXPECT_FALSE(choice.select(catalogueEntry(services_.modelSources(), tinyEntry)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return changed.count() == 2; }, 2000));
    EXPECT_EQ(services_.defaults().stringValue(LocalModelChoice::selectedModelKey), tinyEntry);

    LocalModelChoice restored(services_.defaults(), services_.modelSources());
    ASSERT_TRUE(restored.selectedModel());
    EXPECT_EQ(StoredValue::uuidText(restored.selectedModel()->id), tinyEntry);

    choice.clear();
    EXPECT_EQ(choice.selectedModel(), std::nullopt);
    EXPECT_EQ(changed.count(), 3);
    EXPECT_FALSE(services_.defaults().contains(LocalModelChoice::selectedModelKey));
}

} // namespace
