#pragma once

#include <QString>

// A failure of on-device transcription, with the sentence shown to the user.
class WhisperServiceError {
public:
    enum class Code {
        transcriptionFailed,
        modelNotFound,
        modelNotDownloaded,
        initializationFailed,
        audioFormatNotSupported,
        contextCreationFailed,
    };

    constexpr WhisperServiceError(Code code) : code_(code) {}
    static WhisperServiceError transcriptionFailed(QString message);

    Code code() const { return code_; }
    const QString& message() const { return message_; } // only transcriptionFailed carries one
    QString description() const;

    bool operator==(const WhisperServiceError&) const = default;

private:
    Code code_;
    QString message_;
};
