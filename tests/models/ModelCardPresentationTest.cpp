// What a model card derives from its model: badge, metrics, action, delete button, progress and languages.
#include "models/views/ModelCardPresentation.h"

#include <gtest/gtest.h>

#include <limits>

using namespace ModelCardPresentation;

namespace {

// Sets only the identity, type and architecture, with the model id doubling as the name.
// Performance, languages and capabilities keep their defaults, so a test sets just the values it
// is about.
UnifiedModel localModel(const QString& modelId = QStringLiteral("ggml-small"),
                        UnifiedModelArchitecture architecture = UnifiedModelArchitecture::whisper) {
    UnifiedModel model;
    model.id = QUuid::createUuid();
    model.modelId = modelId;
    model.name = modelId;
    model.type = UnifiedModelType::local;
    model.architecture = architecture;
    return model;
}

// Starts from localModel, so the architecture stays whisper. Passing nullopt leaves
// cloudConnection unset, which is not the same as a connection that needs no key.
UnifiedModel cloudModel(std::optional<QString> providerId, bool requiresKey = true) {
    UnifiedModel model = localModel(QStringLiteral("whisper-1"));
    model.type = UnifiedModelType::cloud;
    if (providerId)
        model.cloudConnection = UnifiedCloudConnection{*providerId, requiresKey, std::nullopt};
    return model;
}

struct BadgeCase {
    const char* modelId;
    UnifiedModelArchitecture architecture;
    const char* badge; // empty: none
};

} // namespace

TEST(ModelCardPresentationTest, theFirstMatchingRuleChoosesTheBadge) {
    // Names that match two rules fix the order: distil-large-q8 is Quantized before Distilled, and
    // qwen3-asr-q5 is Quantized before Beta. The match is case-sensitive, so ggml-small-Q5 gets no
    // badge.
    const BadgeCase cases[] = {
        {"ggml-small-q5", UnifiedModelArchitecture::whisper, "Quantized"},
        {"distil-large-q8", UnifiedModelArchitecture::whisper, "Quantized"},
        {"distil-large", UnifiedModelArchitecture::whisper, "Distilled"},
        {"qwen3-asr-base", UnifiedModelArchitecture::qwenASR, "Beta"},
        {"ggml-small-Q5", UnifiedModelArchitecture::whisper, ""},
        {"qwen3-asr-q5", UnifiedModelArchitecture::qwenASR, "Quantized"},
        {"ggml-medium", UnifiedModelArchitecture::whisper, ""},
    };
    for (const BadgeCase& c : cases) {
        SCOPED_TRACE(c.modelId);
        const auto badge = variantBadge(localModel(QString::fromLatin1(c.modelId), c.architecture));
        // A null QString equals an empty one, so no badge matches the empty text in the table.
        EXPECT_EQ(badge ? badge->text : QString(), QString::fromLatin1(c.badge));
    }
    const auto quantized = variantBadge(localModel(QStringLiteral("x-q5")));
    // Quantized has different values for dark and light, while Beta uses one value for both.
    EXPECT_NE(quantized->dark, quantized->light);
    const auto beta = variantBadge(localModel(QStringLiteral("qwen3"), UnifiedModelArchitecture::qwenASR));
    EXPECT_EQ(beta->dark, beta->light);
}

TEST(ModelCardPresentationTest, metricsFollowThePerformanceRecordAndTheKey) {
    UnifiedModel model = localModel();
    model.performance.speed = 85;
    model.performance.accuracy = 92;
    model.performance.memoryUsage = 1'750'000'000;
    // Speed 85 gives a bar of 0.85 and accuracy 92 one of 0.92. Memory is counted in decimal
    // gigabytes, so 1'750'000'000 bytes read 1.75 GB.
    EXPECT_EQ(metrics(model, false),
              (QList<ModelMetric>{{"Speed", "speedometer", "85/100", 0.85, false},
                                  {"Accuracy", "target", "92%", 0.92, false},
                                  {"RAM Usage", "memorychip", "1.75 GB", 0.5, false}}));

    // Half a bar at 1.75 GB puts a full one at 3.5 GB on a straight scale, so 7 GB would come to
    // 2.0 and has to be held at 1.0. A speed of 0 still gets its row.
    model.performance.speed = 0;
    model.performance.memoryUsage = 7'000'000'000;
    auto list = metrics(model, false);
    EXPECT_EQ(list[0].valueText, "0/100");
    EXPECT_EQ(list[0].progressValue, 0.0);
    EXPECT_EQ(list[2].progressValue, 1.0);

    model.performance.speed = 100;
    // Without a memory figure a local model simply has one row less, with no placeholder in its
    // place.
    model.performance.memoryUsage.reset();
    list = metrics(model, false);
    EXPECT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].progressValue, 1.0);

    // A cloud model without a memory figure names its provider and whether it is configured.
    struct ProviderCase {
        std::optional<QString> providerId;
        bool hasKey;
        const char* label;
        const char* value;
    };
    // Provider ids are matched with their case: OpenAI in capitals is not recognised and falls
    // back to Cloud, just as a model without a connection does.
    const ProviderCase providers[] = {
        {QStringLiteral("groq"), false, "Groq", "Not Configured"},
        {QStringLiteral("groq"), true, "Groq", "Configured"},
        {QStringLiteral("elevenlabs"), true, "ElevenLabs", "Configured"},
        {QStringLiteral("OpenAI"), false, "Cloud", "Not Configured"},
        {std::nullopt, false, "Cloud", "Not Configured"},
    };
    for (const ProviderCase& c : providers) {
        SCOPED_TRACE(c.label);
        const auto cloud = metrics(cloudModel(c.providerId), c.hasKey);
        ASSERT_EQ(cloud.size(), 3);
        // The provider takes the third place, after speed and accuracy, and has no bar value
        // because it is not a measurement.
        EXPECT_EQ(cloud[2], (ModelMetric{c.label, "key.viewfinder", c.value, std::nullopt, true}));
    }
    UnifiedModel withMemory = cloudModel(QStringLiteral("openai"));
    withMemory.performance.memoryUsage = 2'000'000'000;
    // A memory figure goes before the provider even for a cloud model, so the third row is the RAM
    // usage here.
    EXPECT_EQ(metrics(withMemory, false)[2].label, "RAM Usage");
}

TEST(ModelCardPresentationTest, theGgmlModelsNameTheProcessorTheyRunOnOnceItIsKnown) {
    const ModelMetric runsOn{"Runs on", "bolt.horizontal", "llvmpipe (LLVM 15.0.6, 256 bits)", std::nullopt,
                             false};
    // The processor row comes last and passes the given text through unchanged.
    EXPECT_EQ(metrics(localModel(), false, runsOn.valueText).last(), runsOn);
    EXPECT_EQ(metrics(localModel(QStringLiteral("parakeet-tdt"), UnifiedModelArchitecture::parakeet), false,
                      QStringLiteral("CPU"))
                  .last()
                  .valueText,
              "CPU");
    // Not before a model has loaded, not for the Qwen3 engine (not on ggml), not for a cloud model.
    EXPECT_EQ(metrics(localModel(), false).size(), 2);
    EXPECT_EQ(metrics(localModel(QStringLiteral("qwen3"), UnifiedModelArchitecture::qwenASR), false,
                      QStringLiteral("CPU"))
                  .size(),
              2);
    // Three rows are what this cloud model has without a processor text too: speed, accuracy and
    // provider.
    EXPECT_EQ(metrics(cloudModel(QStringLiteral("groq")), true, QStringLiteral("CPU")).size(), 3);
}

TEST(ModelCardPresentationTest, theActionButtonAndTheDeleteButtonFollowTheState) {
    struct Case {
        const char* what;
        UnifiedModel model;
        bool isSelected, hasKey, available;
        Action action;
        bool deletable;
    };
    // A missing key or a missing download outranks the selection: a selected model that cannot run
    // still shows the step it needs. Without a connection nothing asks for a key, so the model can
    // be selected. Only the downloaded, unselected local model can be deleted; cloud models have
    // no file, and the selected one is kept.
    const Case cases[] = {
        {"key missing", cloudModel(QStringLiteral("openai")), false, false, true, Action::addAPIKey, false},
        {"key missing, selected", cloudModel(QStringLiteral("openai")), true, false, true, Action::addAPIKey,
         false},
        {"no key needed", cloudModel(QStringLiteral("openai"), false), false, false, true, Action::select,
         false},
        {"no connection", cloudModel(std::nullopt), false, false, true, Action::select, false},
        {"cloud selected", cloudModel(QStringLiteral("groq")), true, true, true, Action::selected, false},
        {"not downloaded", localModel(), false, false, false, Action::download, false},
        {"not downloaded, selected", localModel(), true, false, false, Action::download, false},
        {"downloaded", localModel(), false, false, true, Action::select, true},
        {"downloaded, selected", localModel(), true, false, true, Action::selected, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both functions get the same state, so a card cannot offer a deletion that contradicts
        // its action.
        EXPECT_EQ(action(c.model, c.isSelected, c.hasKey, c.available), c.action);
        EXPECT_EQ(showsDeleteButton(c.model, c.isSelected, c.available), c.deletable);
    }
    EXPECT_EQ(actionTitle(Action::addAPIKey), "Add API Key");
    EXPECT_EQ(actionTitle(Action::download), "Download Model");
    EXPECT_EQ(actionTitle(Action::selected), "Selected");
    EXPECT_EQ(actionTitle(Action::select), "Select Model");
}

TEST(ModelCardPresentationTest, progressIsShownWithinItsRange) {
    struct Case {
        double progress;
        const char* text;
        double shown;
    };
    // The percentage is cut, not rounded: 0.426 reads 42%, and 0.999 stays at 99%, so 100% appears
    // only once the value reaches 1. NaN compares false with both bounds and would slip through a
    // plain clamp, so it needs its own way to 0.
    const Case cases[] = {
        {0.426, "42%", 0.426},
        {0.999, "99%", 0.999},
        {1.0, "100%", 1.0},
        {1.7, "100%", 1.0},
        {-0.1, "0%", 0.0},
        {std::numeric_limits<double>::quiet_NaN(), "0%", 0.0},
        {std::numeric_limits<double>::infinity(), "100%", 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.progress);
        EXPECT_EQ(percentText(c.progress), c.text);
        // The bar keeps the exact fraction where the text drops it; the two share only the limits.
        EXPECT_DOUBLE_EQ(shownProgress(c.progress), c.shown);
    }
}

TEST(ModelCardPresentationTest, languageSummaryAndOptions) {
    UnifiedModel local = localModel();
    // A local model is summed up by its primary language, a cloud model by its list of supported
    // ones.
    local.languages.primaryLanguage = "all";
    EXPECT_EQ(languagesSummary(local), "99+ languages");
    local.languages.primaryLanguage = "fr";
    EXPECT_EQ(languagesSummary(local), "FR");
    UnifiedModel cloud = cloudModel(QStringLiteral("openai"));
    cloud.languages.supportedLanguages = {"en", "de", "fr"};
    EXPECT_EQ(languagesSummary(cloud), "3 languages");
    // The entry all wins over counting, which would give 2 languages here.
    cloud.languages.supportedLanguages = {"all", "en"};
    EXPECT_EQ(languagesSummary(cloud), "99+ languages");

    UnifiedModel multilingual = localModel();
    multilingual.capabilities.supportsAutoDetect = true;
    multilingual.capabilities.supportsMultilingual = true;
    multilingual.languages.supportedLanguages = {"all"};
    const auto options = languageOptions(multilingual);
    // Auto-detect and twenty languages. The model's own list holds only all, so the options come
    // from a fixed list instead.
    ASSERT_EQ(options.size(), 21);
    EXPECT_EQ(options.first(), (LanguageOption{"auto", "Auto-detect"}));
    EXPECT_EQ(options[1], (LanguageOption{"en", "English"}));
    EXPECT_EQ(options[4].title, "German");
    EXPECT_EQ(options.last().value, "no");

    // Not multilingual: its own list, "all" a plain code; an unknown code names itself.
    UnifiedModel single = localModel();
    // Translation and the language list are the two things that set this model apart from a plain
    // localModel, which gets no panel below.
    single.capabilities.supportsTranslation = true;
    single.languages.supportedLanguages = {"all", "de", "xx"};
    // The order of the model's list is kept, and no auto entry is put in front.
    EXPECT_EQ(languageOptions(single),
              (QList<LanguageOption>{{"all", "all"}, {"de", "German"}, {"xx", "xx"}}));
    EXPECT_TRUE(hasLanguagePanel(single));
    EXPECT_FALSE(hasLanguagePanel(localModel()));
}
