/*
 * Converts a mode to a JSON object and back, with the same six keys in both directions so that
 * fromJson can read what toJson writes.
 */
#include "modes/Mode.h"

#include "core/JsonReader.h"

#include <QJsonArray>

QJsonObject Mode::toJson() const {
    QJsonObject json{{"id", JsonWriter::uuid(id)},
                     {"name", name},
                     {"prompt", prompt},
                     {"apps", QJsonArray::fromStringList(apps)},
                     {"websites", QJsonArray::fromStringList(websites)}};
    JsonWriter::insert(json, "voiceTrigger", voiceTrigger);
    return json;
}

std::optional<Mode> Mode::fromJson(const QJsonObject& json) {
    JsonReader read(json);
    Mode mode{.id = read.uuid("id"),
              .name = read.string("name"),
              .prompt = read.string("prompt"),
              .apps = read.stringList("apps"),
              .websites = read.stringList("websites"),
              .voiceTrigger = read.optionalString("voiceTrigger")};
    // One check after the reads decides the whole result, so a failed read yields no mode rather
    // than a half-filled one.
    if (!read.ok())
        return std::nullopt;
    return mode;
}
