#include "tools/VocabularyReplacement.h"

#include "core/JsonReader.h"
#include "core/StoredJsonList.h"

QJsonObject VocabularyReplacement::toJson() const {
    return {{"id", JsonWriter::uuid(id)}, {"input", input}, {"replacement", replacement}};
}

std::optional<VocabularyReplacement> VocabularyReplacement::fromJson(const QJsonObject& json) {
    JsonReader read(json);
    const std::optional<QUuid> id = StoredJsonList::idOrNew(json);
    VocabularyReplacement entry{
        .id = id.value_or(QUuid()), .input = read.string("input"), .replacement = read.string("replacement")};
    if (!id || !read.ok())
        return std::nullopt;
    return entry;
}

QList<VocabularyReplacement> VocabularyReplacement::loadAll(const UserDefaults& defaults) {
    return StoredJsonList::read<VocabularyReplacement>(defaults, storageKey);
}

void VocabularyReplacement::saveAll(UserDefaults& defaults,
                                    const QList<VocabularyReplacement>& replacements) {
    StoredJsonList::write(defaults, storageKey, replacements);
}
