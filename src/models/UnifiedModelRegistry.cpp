/*
 * Provides the built-in catalogue of speech models, local and cloud, and a list of language models
 * per provider. Two constant tables hold the speech models as plain strings and numbers; makeLocal
 * and makeCloud turn each row into a UnifiedModel. localModels and cloudModels do this once, on
 * their first call, and return the same list from then on. Only the local rows need the caller's
 * ModelSources, for their download URLs. sha256For goes straight to the local table, so it works
 * without sources.
 */
#include "models/UnifiedModelRegistry.h"

#include "models/ModelSources.h"

#include <QUrl>

namespace UnifiedModelRegistry {

namespace {

using A = UnifiedModelArchitecture;

// The seven capabilities in declaration order, written as in the catalogue's tables.
UnifiedModelCapabilities capabilities(const char (&flags)[8]) {
    // Only a capital Y switches a capability on. "nnYYYnY" gives false, false, true, true, true,
    // false, true, filled in by position, so reordering the struct's members would change what
    // every row says.
    const auto on = [&](int i) { return flags[i] == 'Y'; };
    return UnifiedModelCapabilities{on(0), on(1), on(2), on(3), on(4), on(5), on(6)};
}

// Shared by every model of both tables. The language counts in the descriptions are display text
// and limit nothing here.
const UnifiedModelLanguages allLanguages{QStringLiteral("all"), {QStringLiteral("all")}};

// One row of the local table, kept to literal types so that the table can be constexpr; the Qt
// strings are made later in makeLocal. Rows are filled by position, so a field added in the middle
// must be added to every row.
struct LocalEntry {
    const char* id;
    const char* modelId;
    const char* name;
    A architecture;
    const char* provider;
    const char* shortName;
    // True on one row of this table, ggml-medium.
    bool isDefault;
    const char* description;
    int speed;
    int accuracy;
    qint64 memoryUsage;
    qint64 size;
    int contextWindow;
    int rating;
    // Seven letters and the closing null fill the array exactly; a longer string does not compile.
    char flags[8];
    // For an archive this is the name without ".zip", which makeLocal appends for the download
    // URL.
    const char* fileName;
    bool isArchive;
    // nullptr where no checksum is recorded; makeLocal and sha256For both turn that into an empty
    // optional.
    const char* sha256;
};

// The order here is the order of the list from localModels. The ids are written out because
// sha256For finds a row by its id, so each must stay unique and unchanged.
constexpr LocalEntry localEntries[] = {
    {"00000000-0000-0000-0000-000000000020", "parakeet-tdt-0.6b-v3-coreml", "Parakeet TDT 0.6b", A::parakeet,
     "Local (On-Device)", "Parakeet (Multilingual)", false,
     "Latest ultra-fast & highly accurate voice transcription from NVIDIA", 95, 85, 2'700'000'000,
     450'000'000, 1024, 5, "nnYYYnY", "parakeet-tdt-0.6b-v3-coreml", true, nullptr},
    {"00000000-0000-0000-0000-000000000070", "qwen3-asr-base", "Qwen3 ASR", A::qwenASR, "Local (On-Device)",
     "Qwen3 ASR", false, "Next-gen speech recognition. 52 languages, high accuracy.", 80, 85, 800'000'000,
     574'000'000, 1536, 5, "nnYYYnn", "qwen3-asr-base", true,
     "e9aa0d6db4e3ba5ec639782ff8f7e338fd5a356b2e5eadbfc09bdb7c71bf6ec1"},
    {"00000000-0000-0000-0000-000000000053", "ggml-large-v3-turbo-q5", "Whisper Large Turbo Q5", A::whisper,
     "Local (On-Device)", "Large Turbo Q5", false,
     "Up to 40% faster than full Large Turbo, 65% smaller download. Same 99 languages.", 48, 79, 600'000'000,
     547'000'000, 1536, 4, "nnYYnnn", "ggml-large-v3-turbo-q5_0.bin", false,
     "394221709cd5ad1f40c46e6031ca61bce88931e6e088c188294c6d5a55ffa7e2"},
    {"00000000-0000-0000-0000-000000000052", "ggml-large-v3-q5", "Whisper Large V3 Q5", A::whisper,
     "Local (On-Device)", "Large V3 Q5", false,
     "Up to 40% faster than full Large V3, 65% smaller download. 99 languages, translate to English.", 36, 79,
     1'200'000'000, 1'080'000'000, 1536, 5, "nYYYnnn", "ggml-large-v3-q5_0.bin", false,
     "d75795ecff3f83b5faa89d1900604ad8c780abd5739fae406de19f23ecd98ad1"},
    {"00000000-0000-0000-0000-000000000051", "ggml-medium-q5", "Whisper Medium Q5", A::whisper,
     "Local (On-Device)", "Medium Q5", false,
     "Up to 40% faster than full Medium, 65% smaller download. 99 languages, translate to English.", 60, 59,
     550'000'000, 514'000'000, 1536, 3, "nYYYYnn", "ggml-medium-q5_0.bin", false,
     "19fea4b380c3a618ec4723c3eef2eb785ffba0d0538cf43f8f235e7b3b34220f"},
    {"00000000-0000-0000-0000-000000000050", "ggml-small-q5", "Whisper Small Q5", A::whisper,
     "Local (On-Device)", "Small Q5", false,
     "Up to 40% faster than full Small, 63% smaller download. 99 languages, translate to English.", 88, 39,
     250'000'000, 181'000'000, 1536, 2, "nYYYYnn", "ggml-small-q5_1.bin", false,
     "ae85e4a935d7a567bd102fe55afc16bb595bdb618e11b2fc7591bc08120411bb"},
    {"00000000-0000-0000-0000-000000000008", "ggml-large-v3-turbo", "Whisper Large Turbo", A::whisper,
     "Local (On-Device)", "Large V3 Turbo (Multilingual)", false,
     "High accuracy with improved large model speed for demanding transcriptions", 40, 80, 1'600'000'000,
     1'620'000'000, 1536, 4, "nnYYnnn", "ggml-large-v3-turbo.bin", false, nullptr},
    {"00000000-0000-0000-0000-000000000007", "ggml-large-v3", "Whisper Large V3", A::whisper,
     "Local (On-Device)", "Whisper Large V3 (Multilingual)", false,
     "Premium accuracy for complex audio, optimized for quality over speed with English translation", 30, 80,
     3'100'000'000, 3'100'000'000, 1536, 4, "nYYYnnn", "ggml-large-v3.bin", false, nullptr},
    {"00000000-0000-0000-0000-000000000004", "ggml-medium", "Whisper Medium", A::whisper, "Local (On-Device)",
     "Whisper Medium (Multilingual)", true,
     "Balanced speed and accuracy with 99+ languages and English translation", 50, 60, 1'500'000'000,
     1'530'000'000, 1536, 3, "nYYYYnY", "ggml-medium.bin", false, nullptr},
    {"00000000-0000-0000-0000-000000000003", "ggml-small", "Whisper Small", A::whisper, "Local (On-Device)",
     "Whisper Small (Multilingual)", false,
     "Fast processing, ideal for simple audio with 99+ languages and translation", 80, 40, 500'000'000,
     488'000'000, 1536, 2, "nYYYYnY", "ggml-small.bin", false, nullptr},
};

// One row of the cloud table. In place of file name, checksum and memory figures it has an audio
// limit, a price and the provider's key name.
struct CloudEntry {
    const char* id; // nullptr: a new identifier in every run
    const char* modelId;
    const char* name;
    const char* provider;
    const char* shortName;
    bool isDefault;
    const char* description;
    int speed;
    int accuracy;
    // Seconds: 1200 is 20 minutes, 3600 is one hour.
    double maxAudioDuration;
    int contextWindow;
    int rating;
    // US dollars: at 0.006, a ten-minute recording costs 0.06.
    double costPerMinute;
    char flags[8];
    const char* providerId;
    // Set when the connection needs an explicit URL. makeCloud builds that URL from Mistral's base
    // address, so the flag belongs on Mistral rows only.
    bool hasEndpoint;
};

// Four rows have no fixed id and get a fresh one in each run, so modelId is what identifies them
// from one run to the next.
const CloudEntry cloudEntries[] = {
    {nullptr, "whisper-large-v3-turbo", "Whisper Turbo", "Groq", "Whisper Turbo (Multilingual)", true,
     "Ultra fast low cost cloud transcription with Whisper Turbo and Multilingual support", 95, 80, 1200,
     1536, 5, 0.003, "YnYYYnn", "groq", false},
    {nullptr, "whisper-1", "Whisper Large V3", "OpenAI", "Whisper Large V3 (Multilingual)", false,
     "Premium cloud accuracy with multilingual support - prioritizes precision over speed", 80, 90, 1200,
     1536, 4, 0.006, "YnYYnnn", "openai", false},
    {nullptr, "nova-3", "Deepgram Nova V3", "Deepgram", "Nova V3 (Multilingual)", false,
     "Enterprise-grade accuracy with noise filtering and multilingual support", 70, 90, 3600, 4096, 4, 0.0043,
     "YnYYYYn", "deepgram", false},
    {nullptr, "nova-2", "Deepgram Nova V2", "Deepgram", "Nova V2", false,
     "Fast real-time transcription with lower error rate than competitors and multilingual support", 70, 80,
     3600, 4096, 4, 0.0043, "YnYYnYn", "deepgram", false},
    {"00000000-0000-0000-0000-000000000030", "mistral-voxtral-mini", "Voxtral Mini (Mistral)", "Mistral",
     "Voxtral Mini", false,
     "Fast, accurate multilingual transcription at $0.001/min \u2014 cheapest cloud option", 90, 94, 1800, 0,
     5, 0.001, "YnYYnnn", "mistral", true},
};

// Builds the full model with its download record. The model and its download share one id, so
// either can be used to look up the checksum.
UnifiedModel makeLocal(const LocalEntry& e, const ModelSources& sources) {
    const QUuid id = QUuid::fromString(QLatin1String(e.id));
    const QString fileName = QString::fromLatin1(e.fileName);
    // An archive passes its zipped name as the third argument, for example "qwen3-asr-base.zip"
    // for the file name "qwen3-asr-base"; a plain file passes a null string.
    UnifiedModelDownload download{
        .id = id,
        .fileName = fileName,
        .downloadURL = sources.primaryURL(fileName, e.architecture,
                                          e.isArchive ? fileName + QStringLiteral(".zip") : QString()),
        .fallbackURL = std::nullopt,
        .sha256 = e.sha256 ? std::optional(QString::fromLatin1(e.sha256)) : std::nullopt,
    };
    // Only the Whisper files get a second address; Parakeet and Qwen rows keep the fallback empty.
    if (e.architecture == A::whisper)
        download.fallbackURL = sources.hubURL(fileName);
    // The audio limit of 0.0 means that none is stated, and the price of 0.0 per minute means
    // free, not unknown.
    return UnifiedModel{
        .id = id,
        .modelId = QString::fromLatin1(e.modelId),
        .name = QString::fromUtf8(e.name),
        .description = QString::fromUtf8(e.description),
        .type = UnifiedModelType::local,
        .architecture = e.architecture,
        .isActive = true,
        .isDefault = e.isDefault,
        .provider = QString::fromUtf8(e.provider),
        .shortName = QString::fromUtf8(e.shortName),
        .performance = UnifiedModelPerformance{e.speed, e.accuracy, e.memoryUsage, e.size, 0.0,
                                               e.contextWindow, e.rating},
        .pricing = UnifiedModelPricing{0.0, std::nullopt, std::nullopt},
        .download = download,
        .capabilities = capabilities(e.flags),
        .languages = allLanguages,
        .cloudConnection = std::nullopt,
    };
}

// Cloud models have no download, memory use or size; a connection record takes their place.
UnifiedModel makeCloud(const CloudEntry& e) {
    std::optional<QString> endpoint;
    // Only scheme and host are kept from the base URL, so a path or port in it is dropped before
    // the transcription path is added. Rows without the flag leave the endpoint empty.
    if (e.hasEndpoint) {
        const QUrl base(ProviderType(ProviderType::mistral).baseURL());
        endpoint =
            base.scheme() + QStringLiteral("://") + base.host() + QStringLiteral("/v1/audio/transcriptions");
    }
    // Names and descriptions are read as UTF-8 because the Voxtral text contains a dash outside
    // Latin-1. The architecture is whisper for every cloud row, the Deepgram and Mistral ones
    // included, so it does not tell cloud models apart.
    return UnifiedModel{
        .id = e.id ? QUuid::fromString(QLatin1String(e.id)) : QUuid::createUuid(),
        .modelId = QString::fromLatin1(e.modelId),
        .name = QString::fromUtf8(e.name),
        .description = QString::fromUtf8(e.description),
        .type = UnifiedModelType::cloud,
        .architecture = A::whisper,
        .isActive = true,
        .isDefault = e.isDefault,
        .provider = QString::fromUtf8(e.provider),
        .shortName = QString::fromUtf8(e.shortName),
        .performance = UnifiedModelPerformance{e.speed, e.accuracy, std::nullopt, std::nullopt,
                                               e.maxAudioDuration, e.contextWindow, e.rating},
        .pricing = UnifiedModelPricing{e.costPerMinute, std::nullopt, std::nullopt},
        .download = std::nullopt,
        .capabilities = capabilities(e.flags),
        .languages = allLanguages,
        .cloudConnection = UnifiedCloudConnection{QString::fromLatin1(e.providerId), true, endpoint},
    };
}

} // namespace

// The list is built from the sources passed on the first call; later calls return that same list
// whatever they pass. The initialisation of a local static is thread-safe, and the reference to
// the sources is used only while it runs.
const QList<UnifiedModel>& localModels(const ModelSources& sources) {
    static const QList<UnifiedModel> models = [&sources] {
        QList<UnifiedModel> list;
        for (const LocalEntry& entry : localEntries)
            list.append(makeLocal(entry, sources));
        return list;
    }();
    return models;
}

// Building the list once also keeps the generated ids stable: createUuid runs once per row without
// an id, so repeated calls in one run return equal ids.
const QList<UnifiedModel>& cloudModels() {
    static const QList<UnifiedModel> models = [] {
        QList<UnifiedModel> list;
        for (const CloudEntry& entry : cloudEntries)
            list.append(makeCloud(entry));
        return list;
    }();
    return models;
}

// Providers with an empty list are named in the table but offer no models here.
const QHash<ProviderType, QList<LLMModelDefinition>>& llmModels() {
    static const QHash<ProviderType, QList<LLMModelDefinition>> table{
        {ProviderType::openAI,
         {{"gpt-5.2", "GPT-5.2", false},
          {"gpt-5.1", "GPT-5.1", false},
          {"gpt-4.1", "GPT-4.1", false},
          {"gpt-4.1-mini", "GPT-4.1 mini", false},
          {"gpt-4.1-nano", "GPT-4.1 nano", false},
          {"gpt-4o", "GPT-4o", true},
          {"gpt-4-turbo", "GPT-4 Turbo", false},
          {"gpt-4", "GPT-4", false},
          {"gpt-3.5-turbo", "GPT-3.5 Turbo", false}}},
        {ProviderType::groq, {}},
        {ProviderType::perplexity, {}},
        {ProviderType::elevenLabs, {}},
        {ProviderType::deepgram, {}},
    };
    return table;
}

// Returns a copy. A provider missing from the table, such as Mistral, gets an empty list, the same
// answer as one listed without models.
QList<LLMModelDefinition> llmModels(ProviderType provider) {
    return llmModels().value(provider);
}

// An empty result has two causes that the caller cannot tell apart: the id is not in the local
// table, as with any cloud model, or its row has no checksum, as with ggml-small.
std::optional<QString> sha256For(const QUuid& modelId) {
    // Read from the table: the checksums do not depend on where the files come from.
    for (const LocalEntry& entry : localEntries) {
        // The first match ends the search, even when its row has no checksum. Ids are compared as
        // parsed values, so letter case in the text does not matter.
        if (QUuid::fromString(QLatin1String(entry.id)) == modelId)
            return entry.sha256 ? std::optional(QString::fromLatin1(entry.sha256)) : std::nullopt;
    }
    return std::nullopt;
}

} // namespace UnifiedModelRegistry
