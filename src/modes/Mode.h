#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

// A rewrite mode: a named instruction applied to transcripts dictated into its applications or websites,
// or when a transcript begins with its spoken trigger.
struct Mode {
    QUuid id = QUuid::createUuid();
    QString name{};
    QString prompt{};
    QStringList apps{};
    QStringList websites{};
    std::optional<QString> voiceTrigger{};

    bool operator==(const Mode&) const = default;

    QJsonObject toJson() const;
    static std::optional<Mode> fromJson(const QJsonObject& json);
};
