#pragma once

#include "models/UnifiedCloudConnection.h"
#include "models/UnifiedModelArchitecture.h"
#include "models/UnifiedModelCapabilities.h"
#include "models/UnifiedModelDownload.h"
#include "models/UnifiedModelLanguages.h"
#include "models/UnifiedModelPerformance.h"
#include "models/UnifiedModelPricing.h"
#include "models/UnifiedModelType.h"

#include <QJsonObject>
#include <QMetaType>
#include <QString>
#include <QUuid>

#include <optional>

class ModelSources;

// One speech model the user can choose: a local model run by one of the engines, or a provider's cloud
// model used with the user's key.
struct UnifiedModel {
    QUuid id;
    QString modelId; // the engine's or provider's name for the model
    QString name;
    QString description;
    UnifiedModelType type = UnifiedModelType::local;
    UnifiedModelArchitecture architecture = UnifiedModelArchitecture::whisper;
    bool isActive = true;
    bool isDefault = false;
    QString provider;
    QString shortName;
    UnifiedModelPerformance performance;
    std::optional<UnifiedModelPricing> pricing;
    std::optional<UnifiedModelDownload> download;
    UnifiedModelCapabilities capabilities;
    UnifiedModelLanguages languages;
    std::optional<UnifiedCloudConnection> cloudConnection;

    // Whether the model can be used now: a cloud model always; a local one when its files are installed
    // and its engine runs on this system.
    bool isAvailable(const ModelSources& sources) const;
    // False for a local model whose engine this system lacks; such a model is neither downloaded nor chosen.
    bool isSupportedOnThisSystem() const;
    // Whether a local model's files are in the models folder or shipped with the program.
    bool hasInstalledFiles(const ModelSources& sources) const;

    bool operator==(const UnifiedModel&) const = default;

    QJsonObject toJson() const;
    static std::optional<UnifiedModel> fromJson(const QJsonObject& json);
};

size_t qHash(const UnifiedModel& model, size_t seed = 0);

Q_DECLARE_METATYPE(UnifiedModel)
