/*
 * Turns a constant table into the list of local models and brings the database in line with it.
 * The list is built once, and the default model, the sync and the log all read from it. On an
 * empty table the sync saves the whole list and then the default model again with its flags set.
 * On a filled table it only raises the downloaded flag of rows whose file is shipped, and adds no
 * rows.
 */
#include "models/WhisperModelCatalog.h"

#include "core/StoredValue.h"
#include "core/TranscriptionLog.h"
#include "models/ModelCatalogueStore.h"
#include "models/ModelSources.h"

namespace WhisperModelCatalog {

namespace {

// Has to equal the id of one entry below, in the text form StoredValue::uuidText gives, because
// defaultModel compares text. Without a match there is no default and the first sync marks none.
constexpr const char* defaultModelId = "00000000-0000-0000-0000-000000000004";

// Holds plain literals and numbers only, so the table can be constexpr; makeModel turns them into
// Qt types.
struct Entry {
    const char* id;
    const char* name;
    const char* fileName;
    qint64 size;
    const char* language;
    WhisperModelType type;
    double speed;
    // A fraction of 1, from 0.39 to 0.94 in the table.
    double accuracy;
    qint64 memoryUsage;
    bool supportsCoreML;
    bool isMultilingual;
    // Either "all" or one language code; it becomes the only element of the model's
    // supportedLanguages.
    const char* supportedLanguage;
    UnifiedModelArchitecture architecture;
};

using T = WhisperModelType;
using A = UnifiedModelArchitecture;

// The order here is the order of models(), and so of the saves on an empty database; the first
// three rows are the ones logDownloadSources prints.
constexpr Entry entries[] = {
    {"00000000-0000-0000-0000-000000000020", "Parakeet TDT 0.6b (Nvidia)", "parakeet-tdt-0.6b-v3-coreml",
     450'000'000, "en", T::small, 98.0, 0.94, 800'000'000, true, true, "all", A::parakeet},
    {"00000000-0000-0000-0000-000000000050", "Small Q5 (Multilingual)", "ggml-small-q5_1.bin", 181'000'000,
     "multilingual", T::small, 5.0, 0.69, 600'000'000, false, true, "all", A::whisper},
    {"00000000-0000-0000-0000-000000000051", "Medium Q5 (Multilingual)", "ggml-medium-q5_0.bin", 514'000'000,
     "multilingual", T::medium, 2.5, 0.79, 1'200'000'000, false, true, "all", A::whisper},
    {"00000000-0000-0000-0000-000000000052", "Large V3 Q5 (Multilingual)", "ggml-large-v3-q5_0.bin",
     1'080'000'000, "multilingual", T::largeV3, 1.2, 0.93, 2'500'000'000, false, true, "all", A::whisper},
    {"00000000-0000-0000-0000-000000000053", "Large Turbo Q5 (Multilingual)", "ggml-large-v3-turbo-q5_0.bin",
     547'000'000, "multilingual", T::largeV3, 9.0, 0.89, 1'200'000'000, false, true, "all", A::whisper},
    {"00000000-0000-0000-0000-000000000013", "Small (English)", "ggml-small.en.bin", 488'000'000, "en",
     T::small, 4.0, 0.75, 800'000'000, true, false, "en", A::whisper},
    {"00000000-0000-0000-0000-000000000014", "Medium (English)", "ggml-medium.en.bin", 1'530'000'000, "en",
     T::medium, 2.0, 0.85, 1'800'000'000, true, false, "en", A::whisper},
    {"00000000-0000-0000-0000-000000000003", "Small (Multilingual)", "ggml-small.bin", 488'000'000,
     "multilingual", T::small, 4.0, 0.7, 852'000'000, true, true, "all", A::whisper},
    {"00000000-0000-0000-0000-000000000004", "Medium (Multilingual)", "ggml-medium.bin", 1'530'000'000,
     "multilingual", T::medium, 2.0, 0.8, 2'100'000'000, true, true, "all", A::whisper},
    {"00000000-0000-0000-0000-000000000007", "Large (Multilingual)", "ggml-large-v3.bin", 3'100'000'000,
     "multilingual", T::largeV3, 1.0, 0.94, 3'900'000'000, false, true, "all", A::whisper},
    {"00000000-0000-0000-0000-000000000008", "Large Turbo (Multilingual)", "ggml-large-v3-turbo.bin",
     1'620'000'000, "multilingual", T::largeV3, 8.0, 0.9, 3'900'000'000, false, true, "all", A::whisper},
    {"00000000-0000-0000-0000-000000000011", "Tiny (English)", "ggml-tiny.en.bin", 78'000'000, "en", T::tiny,
     10.0, 0.45, 273'000'000, true, false, "en", A::whisper},
    {"00000000-0000-0000-0000-000000000012", "Base (English)", "ggml-base.en.bin", 148'000'000, "en", T::base,
     7.0, 0.55, 388'000'000, true, false, "en", A::whisper},
    {"00000000-0000-0000-0000-000000000002", "Base", "ggml-base.bin", 148'000'000, "multilingual", T::base,
     7.0, 0.5, 388'000'000, true, true, "all", A::whisper},
    {"00000000-0000-0000-0000-000000000001", "Tiny", "ggml-tiny.bin", 78'000'000, "multilingual", T::tiny,
     10.0, 0.39, 273'000'000, true, true, "all", A::whisper},
    {"00000000-0000-0000-0000-000000000005", "Large v1", "ggml-large-v1.bin", 3'090'000'000, "multilingual",
     T::largeV3, 1.0, 0.9, 3'900'000'000, false, true, "all", A::whisper},
    {"00000000-0000-0000-0000-000000000006", "Large v2", "ggml-large-v2.bin", 3'090'000'000, "multilingual",
     T::largeV3, 1.0, 0.92, 3'900'000'000, false, true, "all", A::whisper},
};

WhisperModel makeModel(const Entry& entry, const ModelSources& sources) {
    const QString fileName = QString::fromLatin1(entry.fileName);
    // Only a Parakeet entry has an archive name: "parakeet-tdt-0.6b-v3-coreml" gives
    // "parakeet-tdt-0.6b-v3-coreml.zip". The model's own fileName stays without the suffix, and
    // other entries pass a null string.
    const QString archiveName =
        entry.architecture == A::parakeet ? fileName + QStringLiteral(".zip") : QString();
    // Fields not set below keep their defaults, so isDownloaded and isDefault are false throughout
    // the list.
    WhisperModel model;
    model.id = QUuid::fromString(QLatin1String(entry.id));
    model.name = QString::fromUtf8(entry.name);
    model.fileName = fileName;
    model.size = entry.size;
    model.downloadURL = sources.primaryURL(fileName, entry.architecture, archiveName);
    model.language = QString::fromLatin1(entry.language);
    model.modelType = entry.type;
    model.performance =
        ModelPerformance{entry.speed, entry.accuracy, entry.memoryUsage, entry.supportsCoreML};
    model.isMultilingual = entry.isMultilingual;
    model.supportedLanguages = {QString::fromLatin1(entry.supportedLanguage)};
    model.architecture = entry.architecture;
    return model;
}

bool isShipped(const WhisperModel& model, const ModelSources& sources) {
    return sources.bundledModelPath(model.fileName).has_value();
}

} // namespace

const QList<WhisperModel>& models(const ModelSources& sources) {
    // C++ initialises a local static once even when threads race for it. The captured reference is
    // used only during that call, so the list does not depend on how long the sources live.
    static const QList<WhisperModel> list = [&sources] {
        QList<WhisperModel> built;
        for (const Entry& entry : entries)
            built.append(makeModel(entry, sources));
        return built;
    }();
    return list;
}

std::optional<WhisperModel> defaultModel(const ModelSources& sources) {
    for (const WhisperModel& model : models(sources)) {
        if (StoredValue::uuidText(model.id) == QLatin1String(defaultModelId))
            return model;
    }
    return std::nullopt;
}

std::expected<void, DatabaseError> syncDatabase(ModelCatalogueStore& database, const ModelSources& sources) {
    const auto rows = database.getAllModels();
    if (!rows)
        return std::unexpected(rows.error());

    // An empty table is what marks a first start.
    if (rows->isEmpty()) {
        for (const WhisperModel& model : models(sources)) {
            // The default model is saved here too, still without its flag. It is saved again below
            // under the same id, so saveModel has to replace an existing row.
            if (auto saved = database.saveModel(model); !saved)
                return saved;
        }
        auto model = defaultModel(sources);
        // Having no default entry is not an error: the list is already saved and the sync reports
        // success.
        if (!model)
            return {};
        // This is a copy, so the flags set here do not reach the shared list.
        model->isDefault = true;
        if (isShipped(*model, sources))
            model->isDownloaded = true;
        return database.saveModel(*model);
    }

    // Taken by value because the row is changed below while the query result is const.
    for (WhisperModel row : *rows) {
        // Rows already marked are skipped before the file is looked up. The flag is only ever
        // raised here, so a row marked as downloaded stays so even if its file is not shipped.
        if (row.isDownloaded || !isShipped(row, sources))
            continue;
        row.isDownloaded = true;
        if (auto saved = database.saveModel(row); !saved)
            return saved;
        qCDebug(lcTranscription) << "WhisperModelCatalog: Updated" << row.name
                                 << "- now available from bundle";
    }
    return {};
}

void logDownloadSources(const ModelSources& sources) {
    const QString rule(60, QChar(0x2550));
    qCDebug(lcTranscription).noquote() << rule;
    // mid copes with a list shorter than three.
    for (const WhisperModel& model : models(sources).mid(0, 3)) {
        // The empty check is needed because every string starts with the empty string, which would
        // make each address count as one from the content server.
        const bool onContentServer =
            !sources.contentBaseURL().isEmpty() && model.downloadURL.startsWith(sources.contentBaseURL());
        qCDebug(lcTranscription).noquote()
            << model.name << "primary:" << model.downloadURL << "hub:" << sources.hubURL(model.fileName)
            << "content server:" << onContentServer;
    }
    qCDebug(lcTranscription).noquote() << rule;
}

} // namespace WhisperModelCatalog
