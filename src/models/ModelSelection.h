#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// A chosen speech model as the settings row keeps it: identifier, "local" or "cloud", and the JSON of the
// model, which its owner writes and reads.
struct ModelSelection {
    QString modelId{};
    QString modelType{};
    std::optional<QByteArray> modelData{};

    bool operator==(const ModelSelection&) const = default;
};
