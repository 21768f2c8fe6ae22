/*
 * Converts a snippet to and from a JSON object and passes the whole list to StoredJsonList under
 * one storage key.
 */
#include "tools/VocabularyReplacement.h"

#include "core/JsonReader.h"
#include "core/StoredJsonList.h"

QJsonObject VocabularyReplacement::toJson() const {
    return {{"id", JsonWriter::uuid(id)}, {"input", input}, {"replacement", replacement}};
}

std::optional<VocabularyReplacement> VocabularyReplacement::fromJson(const QJsonObject& json) {
    JsonReader read(json);
    VocabularyReplacement entry{.id = StoredJsonList::idOrNew(json),
                                .input = read.string("input"),
                                .replacement = read.string("replacement")};
    // Checked after both strings have been read, so a failure in either rejects the entry instead
    // of returning it half filled. The id is taken outside the reader.
    if (!read.ok())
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
