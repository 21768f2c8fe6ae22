#pragma once

#include "history/TranscriptionSource.h"

#include <QDateTime>
#include <QJsonObject>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <optional>

// One entry of the transcription history: a row of local_transcriptions.
struct LocalTranscription {
    QUuid id{};
    QString text{};
    std::optional<QUrl> audioFileURL{}; // the kept recording, a file URL
    double duration = 0.0;              // seconds
    QString language{};
    QString modelUsed{};
    QDateTime createdAt{};
    QDateTime updatedAt{};
    std::optional<QString> enhancementPrompt{};
    std::optional<QString> enhancedText{};
    std::optional<QString> applicationContext{};
    std::optional<QString> websiteContext{};
    QStringList tags{};
    bool isFavorite = false;
    TranscriptionSource source = TranscriptionSource::remote;

    // Words of text: pieces between Unicode whitespace and line separators; punctuation stays in its word.
    int wordCount() const;

    bool operator==(const LocalTranscription&) const = default;

    QJsonObject toJson() const;
    static std::optional<LocalTranscription> fromJson(const QJsonObject& json);
};

Q_DECLARE_METATYPE(LocalTranscription)

// The word count of any text by the rule of LocalTranscription::wordCount.
int countWords(QStringView text);
