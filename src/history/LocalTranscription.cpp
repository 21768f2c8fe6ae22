/*
 * Counts the words of a text and turns a history entry into JSON and back. toJson writes the same
 * keys that fromJson asks for, so a field added to one has to be added to the other. Reading is
 * all or nothing: one reader takes every field, and its verdict is asked for once at the end.
 */
#include "history/LocalTranscription.h"

#include "core/JsonReader.h"

#include <QJsonArray>

int countWords(QStringView text) {
    // QChar::isSpace is exactly the whitespace-and-newline class: tab, U+000A to U+000D, U+0085 and the
    // Zs, Zl and Zp categories.
    int words = 0;
    // A word is counted where it begins, so repeated or trailing whitespace adds nothing: "don't
    // stop " gives 2, and an empty text gives 0.
    bool inWord = false;
    for (const QChar c : text) {
        if (c.isSpace()) {
            inWord = false;
        } else if (!inWord) {
            inWord = true;
            ++words;
        }
    }
    return words;
}

int LocalTranscription::wordCount() const {
    return countWords(text);
}

QJsonObject LocalTranscription::toJson() const {
    QJsonObject json{
        {"id", JsonWriter::uuid(id)},
        {"text", text},
        {"duration", duration},
        {"language", language},
        {"modelUsed", modelUsed},
        {"createdAt", JsonWriter::date(createdAt)},
        {"updatedAt", JsonWriter::date(updatedAt)},
        {"tags", QJsonArray::fromStringList(tags)},
        {"isFavorite", isFavorite},
        {"source", toRawValue(source)},
    };
    JsonWriter::insert(json, "audioFileURL", audioFileURL);
    JsonWriter::insert(json, "enhancementPrompt", enhancementPrompt);
    JsonWriter::insert(json, "enhancedText", enhancedText);
    JsonWriter::insert(json, "applicationContext", applicationContext);
    JsonWriter::insert(json, "websiteContext", websiteContext);
    return json;
}

std::optional<LocalTranscription> LocalTranscription::fromJson(const QJsonObject& json) {
    JsonReader read(json);
    // The designators must keep the order in which LocalTranscription declares its fields, or this
    // does not compile.
    LocalTranscription record{
        .id = read.uuid("id"),
        .text = read.string("text"),
        .audioFileURL = read.optionalUrl("audioFileURL"),
        .duration = read.number("duration"),
        .language = read.string("language"),
        .modelUsed = read.string("modelUsed"),
        .createdAt = read.date("createdAt"),
        .updatedAt = read.date("updatedAt"),
        .enhancementPrompt = read.optionalString("enhancementPrompt"),
        .enhancedText = read.optionalString("enhancedText"),
        .applicationContext = read.optionalString("applicationContext"),
        .websiteContext = read.optionalString("websiteContext"),
        .tags = read.stringList("tags"),
        .isFavorite = read.boolean("isFavorite"),
        .source = read.rawValue<TranscriptionSource>("source"),
    };
    // One failed read drops the whole record, so no caller gets a half-filled entry.
    if (!read.ok())
        return std::nullopt;
    return record;
}
