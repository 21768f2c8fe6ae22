/*
 * Turns each failure code into one fixed English sentence for display. A failed transcription is
 * the one case that adds detail: its factory stores the message and description() appends it.
 */
#include "transcription/WhisperServiceError.h"

// Equality compares the message as well as the code, so two failed transcriptions with different
// messages are unequal.
WhisperServiceError WhisperServiceError::transcriptionFailed(QString message) {
    WhisperServiceError error(Code::transcriptionFailed);
    error.message_ = std::move(message);
    return error;
}

QString WhisperServiceError::description() const {
    switch (code_) {
    case Code::transcriptionFailed:
        return QStringLiteral("Transcription failed: ") + message_;
    case Code::modelNotFound:
        return QStringLiteral("The specified model could not be found.");
    case Code::modelNotDownloaded:
        return QStringLiteral("The model needs to be downloaded before use.");
    case Code::initializationFailed:
        return QStringLiteral("Failed to initialize Whisper service.");
    case Code::audioFormatNotSupported:
        return QStringLiteral("The audio format is not supported.");
    case Code::contextCreationFailed:
        return QStringLiteral("Failed to create Whisper context.");
    }
    // Only a value outside the enumeration gets here; it yields a null string.
    return {};
}
