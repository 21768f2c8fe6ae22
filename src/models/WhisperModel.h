#pragma once

#include "models/ModelPerformance.h"
#include "models/UnifiedModelArchitecture.h"
#include "models/WhisperModelType.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <optional>

// One local speech model of the catalogue: a row of local_whisper_models.
struct WhisperModel {
    QUuid id{};
    QString name{};
    QString fileName{};
    qint64 size = 0; // bytes of the download
    QString downloadURL{};
    std::optional<QString> coreMLURL{};
    bool isDownloaded = false;
    double downloadProgress = 0.0;   // 0.0 to 1.0
    std::optional<QUrl> localPath{}; // file URL of the installed model
    QString language{};              // "multilingual" or the one language code
    WhisperModelType modelType = WhisperModelType::base;
    ModelPerformance performance{};
    bool isDefault = false;
    std::optional<QDateTime> lastUsed{};
    bool isMultilingual = true;
    QStringList supportedLanguages{};
    std::optional<UnifiedModelArchitecture> architecture{};

    bool operator==(const WhisperModel&) const = default;

    QJsonObject toJson() const;
    static std::optional<WhisperModel> fromJson(const QJsonObject& json);
};
