/*
 * Converts dictionary words to and from JSON and keeps their list under one storage key.
 */
#include "tools/DictionaryWord.h"

#include "core/JsonReader.h"
#include "core/StoredJsonList.h"

QJsonObject DictionaryWord::toJson() const {
    return {{"id", JsonWriter::uuid(id)}, {"word", word}};
}

std::optional<DictionaryWord> DictionaryWord::fromJson(const QJsonObject& json) {
    JsonReader read(json);
    DictionaryWord entry{.id = StoredJsonList::idOrNew(json), .word = read.string("word")};
    // Asked only after the word has been read, so a failure there drops the entry instead of
    // returning a half-filled one.
    if (!read.ok())
        return std::nullopt;
    return entry;
}

QList<DictionaryWord> DictionaryWord::loadAll(const UserDefaults& defaults) {
    return StoredJsonList::read<DictionaryWord>(defaults, storageKey);
}

void DictionaryWord::saveAll(UserDefaults& defaults, const QList<DictionaryWord>& words) {
    StoredJsonList::write(defaults, storageKey, words);
}
