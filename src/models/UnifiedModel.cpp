/*
 * Answers whether a model can be used and converts the whole record to and from JSON. Availability
 * combines the engine check with a look at the installed files, so it can change between calls
 * while the record stays the same. The JSON code hands each nested part to that part's own type
 * and rejects the whole model when one required part fails.
 */
#include "models/UnifiedModel.h"

#include "core/OptionalJsonFields.h"
#include "core/RecordHash.h"
#include "core/StoredValue.h"
#include "models/LocalEngineSupport.h"
#include "models/ModelFiles.h"

// A cloud model passes without a look at its architecture, since no local engine runs it.
bool UnifiedModel::isSupportedOnThisSystem() const {
    return type != UnifiedModelType::local || LocalEngineSupport::isSupported(architecture);
}

// Qwen3 has a check of its own that does not use this record's identifier. The other architectures
// are looked up by the text form of id. The model type is not tested here, so isAvailable handles
// cloud models first.
bool UnifiedModel::hasInstalledFiles(const ModelSources& sources) const {
    if (architecture == UnifiedModelArchitecture::qwenASR)
        return isQwen3ModelDownloaded(sources);
    return ModelFiles::isInstalled(StoredValue::uuidText(id), sources);
}

bool UnifiedModel::isAvailable(const ModelSources& sources) const {
    if (type == UnifiedModelType::cloud)
        return true;
    return isSupportedOnThisSystem() && hasInstalledFiles(sources);
}

QJsonObject UnifiedModel::toJson() const {
    QJsonObject json{
        {"id", JsonWriter::uuid(id)},
        {"modelId", modelId},
        {"name", name},
        {"description", description},
        {"type", toRawValue(type)},
        {"architecture", toRawValue(architecture)},
        {"isActive", isActive},
        {"isDefault", isDefault},
        {"provider", provider},
        {"shortName", shortName},
        {"performance", performance.toJson()},
        {"capabilities", capabilities.toJson()},
        {"languages", languages.toJson()},
    };
    // The three optional parts get a key only when they have a value, so an absent price leaves no
    // "pricing" entry.
    if (pricing)
        json.insert("pricing", pricing->toJson());
    if (download)
        json.insert("download", download->toJson());
    if (cloudConnection)
        json.insert("cloudConnection", cloudConnection->toJson());
    return json;
}

std::optional<UnifiedModel> UnifiedModel::fromJson(const QJsonObject& json) {
    JsonReader read(json);
    // Passed to each optional record below, so a failure in one of them is noticed without ending
    // the construction halfway.
    bool nestedOk = true;
    // The required parts are parsed before the model is built, because a failed one must still
    // supply some value to the initializer.
    const auto performance = UnifiedModelPerformance::fromJson(read.object("performance"));
    const auto capabilities = UnifiedModelCapabilities::fromJson(read.object("capabilities"));
    const auto languages = UnifiedModelLanguages::fromJson(read.object("languages"));
    UnifiedModel model{
        .id = read.uuid("id"),
        .modelId = read.string("modelId"),
        .name = read.string("name"),
        .description = read.string("description"),
        .type = read.rawValue<UnifiedModelType>("type"),
        .architecture = read.rawValue<UnifiedModelArchitecture>("architecture"),
        .isActive = read.boolean("isActive"),
        .isDefault = read.boolean("isDefault"),
        .provider = read.string("provider"),
        .shortName = read.string("shortName"),
        .performance = performance.value_or(UnifiedModelPerformance{}),
        .pricing = OptionalJsonFields::record<UnifiedModelPricing>(read, json, "pricing", nestedOk),
        .download = OptionalJsonFields::record<UnifiedModelDownload>(read, json, "download", nestedOk),
        .capabilities = capabilities.value_or(UnifiedModelCapabilities{}),
        .languages = languages.value_or(UnifiedModelLanguages{}),
        .cloudConnection =
            OptionalJsonFields::record<UnifiedCloudConnection>(read, json, "cloudConnection", nestedOk),
    };
    // A default put in by value_or never reaches the caller as real data, since a failed part ends
    // here with nullopt.
    if (!read.ok() || !nestedOk || !performance || !capabilities || !languages)
        return std::nullopt;
    return model;
}

// Feeds in all sixteen members that operator== compares, with the two enums as their raw values. A
// new member belongs here and in both JSON functions.
size_t qHash(const UnifiedModel& m, size_t seed) {
    return RecordHash::combine(seed, m.id, m.modelId, m.name, m.description, toRawValue(m.type),
                               toRawValue(m.architecture), m.isActive, m.isDefault, m.provider, m.shortName,
                               m.performance, m.pricing, m.download, m.capabilities, m.languages,
                               m.cloudConnection);
}
