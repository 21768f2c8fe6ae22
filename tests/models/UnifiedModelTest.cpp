// The model records' JSON form, the built-in catalogue's fixed facts and the conversion into the engine
// front's record.
#include "core/StoredValue.h"
#include "models/UnifiedModelManager.h"
#include "models/UnifiedModelRegistry.h"
#include "support/Mutations.h"
#include "support/TestServices.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

// Takes model records through JSON and back, damages them on the way, and checks the built-in
// local and cloud lists and their conversion for the engine front. Local entries depend on the
// services' model sources, so these tests build a TestServices first; the cloud list needs none.
// byModelId finds an entry by its text id and returns a pointer into the list it was given, good
// for as long as that list lives. A missing id records a failure and gives null. roundTrip is the
// shared yardstick: a record is sound when writing and reading it gives an equal one.
const UnifiedModel* byModelId(const QList<UnifiedModel>& list, const char* modelId) {
    for (const UnifiedModel& model : list) {
        if (model.modelId == QLatin1String(modelId))
            return &model;
    }
    ADD_FAILURE() << "no entry " << modelId;
    return nullptr;
}

// Goes through compact text rather than handing the object straight back, so numbers and strings
// must survive being printed and parsed. A refused record fails the test but does not stop it; the
// caller then gets a default model to compare.
UnifiedModel roundTrip(const UnifiedModel& model) {
    const QByteArray json = QJsonDocument(model.toJson()).toJson(QJsonDocument::Compact);
    const auto read = UnifiedModel::fromJson(QJsonDocument::fromJson(json).object());
    EXPECT_TRUE(read.has_value()) << json.constData();
    return read.value_or(UnifiedModel{});
}

TEST(UnifiedModelTest, everyBuiltInEntryReadsBackEqual) {
    TestServices services{AppServices::Layer::engines};
    // The joined list is a temporary, which the range loop keeps alive until it ends.
    for (const UnifiedModel& model :
         UnifiedModelRegistry::localModels(services.modelSources()) + UnifiedModelRegistry::cloudModels()) {
        SCOPED_TRACE(model.modelId.toStdString());
        const UnifiedModel read = roundTrip(model);
        EXPECT_EQ(read, model);
        // Equal records must hash equally, or a lookup in a hash container would miss a record
        // that was read back.
        EXPECT_EQ(qHash(read), qHash(model));
    }
}

// A stored record as it may come back damaged: read whole, as it reads back again, or refused.
TEST(UnifiedModelTest, mutatedRecordsAreReadWholeOrRefused) {
    TestServices services{AppServices::Layer::engines};
    // One record of either kind, because local and cloud models write different fields. The braces
    // copy both, so the loop does not depend on the lists.
    for (const UnifiedModel& model : {UnifiedModelRegistry::localModels(services.modelSources()).first(),
                                      UnifiedModelRegistry::cloudModels().first()}) {
        const QByteArray valid = QJsonDocument(model.toJson()).toJson(QJsonDocument::Compact);
        for (const QByteArray& variant : Mutations::of(valid, 600, 20261219)) {
            const QJsonDocument parsed = QJsonDocument::fromJson(variant);
            // Text that no longer parses, or parses to something other than an object, counts as
            // refused.
            const auto read = parsed.isObject() ? UnifiedModel::fromJson(parsed.object()) : std::nullopt;
            if (read) {
                // The variant is compared with itself after another trip, not with the model it
                // came from: a changed letter in a name can still leave a valid but different
                // record. The assertion stops at the first bad variant and prints it.
                ASSERT_EQ(roundTrip(*read), *read) << variant.constData();
            }
        }
    }
}

TEST(UnifiedModelTest, writesOnlyTheFieldsAModelHas) {
    TestServices services{AppServices::Layer::engines};
    const QJsonObject local =
        byModelId(UnifiedModelRegistry::localModels(services.modelSources()), "ggml-medium")->toJson();
    EXPECT_FALSE(local.contains("cloudConnection"));
    EXPECT_EQ(local.value("id").toString(), "00000000-0000-0000-0000-000000000004");
    EXPECT_EQ(local.value("type").toString(), "local");

    const QJsonObject cloud = byModelId(UnifiedModelRegistry::cloudModels(), "nova-3")->toJson();
    // Fields that do not apply are left out altogether, not written as null or zero, in the nested
    // performance object too.
    EXPECT_FALSE(cloud.contains("download"));
    EXPECT_FALSE(cloud.value("performance").toObject().contains("memoryUsage"));
    EXPECT_FALSE(cloud.value("performance").toObject().contains("size"));
    // Comparing the id with its own upper case needs no fixed value. The local id above is digits
    // alone and could not show the letter case.
    EXPECT_EQ(cloud.value("id").toString(), cloud.value("id").toString().toUpper());
}

// One edit to a valid record, and whether the result should still be read.
struct JsonCase {
    const char* name;
    std::function<void(QJsonObject&)> change;
    bool reads;
    // GoogleTest finds this through the argument's type and prints the case's name instead of its
    // raw bytes.
    friend void PrintTo(const JsonCase& c, std::ostream* os) { *os << c.name; }
};

class UnifiedModelJsonTest : public ::testing::TestWithParam<JsonCase> {};

TEST_P(UnifiedModelJsonTest, readsOrRefusesTheWholeRecord) {
    // Every case starts from a freshly written valid record, so a refusal can come from its own
    // edit alone.
    QJsonObject json = byModelId(UnifiedModelRegistry::cloudModels(), "whisper-1")->toJson();
    GetParam().change(json);
    EXPECT_EQ(UnifiedModel::fromJson(json).has_value(), GetParam().reads);
}

// A wrong spelling, a missing required field or a value of the wrong type refuses the whole record
// instead of falling back to a default. Pricing may be null or absent, ids are read in either
// letter case, and an unknown key does no harm.
INSTANTIATE_TEST_SUITE_P(
    Table, UnifiedModelJsonTest,
    ::testing::Values(
        JsonCase{"typeInAnotherCase", [](QJsonObject& j) { j["type"] = "Cloud"; }, false},
        JsonCase{"unknownArchitecture", [](QJsonObject& j) { j["architecture"] = "whisperx"; }, false},
        JsonCase{"noCapabilities", [](QJsonObject& j) { j.remove("capabilities"); }, false},
        JsonCase{"nameIsANumber", [](QJsonObject& j) { j["name"] = 7; }, false},
        JsonCase{"idIsNoUuid", [](QJsonObject& j) { j["id"] = "not-a-uuid"; }, false},
        JsonCase{"nullPricing", [](QJsonObject& j) { j["pricing"] = QJsonValue::Null; }, true},
        JsonCase{"noPricing", [](QJsonObject& j) { j.remove("pricing"); }, true},
        JsonCase{"lowerCaseId", [](QJsonObject& j) { j["id"] = j["id"].toString().toLower(); }, true},
        JsonCase{"unknownKey", [](QJsonObject& j) { j["futureField"] = true; }, true}));

TEST(UnifiedModelTest, negativeZeroDurationEqualsZero) {
    UnifiedModelPerformance a{1, 2, std::nullopt, std::nullopt, 0.0, 0, 3};
    UnifiedModelPerformance b = a;
    // The two zeros compare equal but differ in their sign bit, so a hash over the raw bits would
    // tell apart two equal records.
    b.maxAudioDuration = -0.0;
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
}

TEST(UnifiedModelRegistryTest, holdsTenLocalAndFiveCloudEntriesWithOneDefaultEach) {
    TestServices services{AppServices::Layer::engines};
    const auto& local = UnifiedModelRegistry::localModels(services.modelSources());
    const auto& cloud = UnifiedModelRegistry::cloudModels();
    // The sizes are asserted because first() and last() below need lists that are not empty.
    ASSERT_EQ(local.size(), 10);
    ASSERT_EQ(cloud.size(), 5);
    EXPECT_EQ(local.first().modelId, "parakeet-tdt-0.6b-v3-coreml");
    EXPECT_EQ(cloud.last().modelId, "mistral-voxtral-mini");
    QStringList defaults;
    for (const UnifiedModel& model : local + cloud) {
        if (model.isDefault)
            defaults << model.modelId;
        if (model.download) {
            EXPECT_EQ(model.download->id, model.id) << qPrintable(model.modelId);
        }
    }
    // Comparing the whole list checks the number of defaults as well as their names; the local one
    // comes first because the local list was joined first.
    EXPECT_EQ(defaults, (QStringList{"ggml-medium", "whisper-large-v3-turbo"}));
    EXPECT_EQ(StoredValue::uuidText(cloud.last().id), "00000000-0000-0000-0000-000000000030");
    EXPECT_EQ(cloud.last().cloudConnection->endpoint, "https://api.mistral.ai/v1/audio/transcriptions");
    // Read twice in one run, the random identifiers stay.
    EXPECT_EQ(UnifiedModelRegistry::cloudModels().first().id, cloud.first().id);
    EXPECT_EQ(UnifiedModelRegistry::llmModels(ProviderType::openRouter).size(), 0);
    EXPECT_EQ(UnifiedModelRegistry::llmModels(ProviderType::openAI).size(), 9);
}

TEST(UnifiedModelRegistryTest, whisperEntriesFallBackToTheHub) {
    TestServices services{AppServices::Layer::engines};
    const UnifiedModel* small =
        byModelId(UnifiedModelRegistry::localModels(services.modelSources()), "ggml-small-q5");
    ASSERT_TRUE(small && small->download);
    EXPECT_EQ(small->download->fallbackURL,
              "https://huggingface.co/ggerganov/whisper.cpp/resolve/main/ggml-small-q5_1.bin");
    EXPECT_TRUE(small->download->sha256.has_value());
    // This entry has a download too, but no second address to fall back to.
    EXPECT_EQ(
        byModelId(UnifiedModelRegistry::localModels(services.modelSources()), "parakeet-tdt-0.6b-v3-coreml")
            ->download->fallbackURL,
        std::nullopt);
}

TEST(MakeWhisperModelTest, convertsLocalEntriesForTheEngineFront) {
    TestServices services{AppServices::Layer::engines};
    // A fixed time passed in lets lastUsed be compared exactly.
    const QDateTime now(QDate(2026, 3, 1), QTime(8, 0));
    // A copy, since its language is changed further down and the catalogue's entry must stay as it
    // is.
    UnifiedModel small =
        *byModelId(UnifiedModelRegistry::localModels(services.modelSources()), "ggml-small-q5");
    const auto record = UnifiedModelManager::makeWhisperModel(small, services.modelSources(), now);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->id, small.id);
    EXPECT_EQ(record->name, "Whisper Small Q5");
    // The file name ends in q5_1 while the model id ends in q5, so one cannot be taken for the
    // other.
    EXPECT_EQ(record->fileName, "ggml-small-q5_1.bin");
    EXPECT_EQ(record->size, 181'000'000);
    EXPECT_EQ(record->modelType, WhisperModelType::small);
    EXPECT_EQ(record->language, "multilingual");
    // 0.88 * 2.5 is 2.2, so speed in the engine front's record can go above 1. The comparison
    // allows for floating-point rounding.
    EXPECT_DOUBLE_EQ(record->performance.speed, 0.88 * 2.5);
    EXPECT_DOUBLE_EQ(record->performance.accuracy, 0.39);
    EXPECT_EQ(record->lastUsed, now);
    EXPECT_EQ(record->architecture, UnifiedModelArchitecture::whisper);
    EXPECT_FALSE(record->isDownloaded);

    // With a primary language set its code is used; before this line the same model gave
    // "multilingual".
    small.languages.primaryLanguage = QStringLiteral("en");
    EXPECT_EQ(UnifiedModelManager::makeWhisperModel(small, services.modelSources(), now)->language, "en");

    // The turbo model counts as largeV3 despite its longer id, and the parakeet id, which names no
    // Whisper size, gives base.
    const std::pair<const char*, WhisperModelType> types[] = {
        {"ggml-large-v3-turbo-q5", WhisperModelType::largeV3},
        {"parakeet-tdt-0.6b-v3-coreml", WhisperModelType::base},
        {"qwen3-asr-base", WhisperModelType::base},
        {"ggml-medium", WhisperModelType::medium},
    };
    for (const auto& [modelId, type] : types)
        EXPECT_EQ(UnifiedModelManager::makeWhisperModel(
                      *byModelId(UnifiedModelRegistry::localModels(services.modelSources()), modelId),
                      services.modelSources(), now)
                      ->modelType,
                  type)
            << modelId;
    // A cloud model has no engine record: the conversion gives an empty optional.
    EXPECT_EQ(UnifiedModelManager::makeWhisperModel(UnifiedModelRegistry::cloudModels().first(),
                                                    services.modelSources(), now),
              std::nullopt);
}

} // namespace
