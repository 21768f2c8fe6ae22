#include "session/TranscriptionFailure.h"

#include "cloud/ProviderError.h"
#include "cloud/TransportError.h"

TranscriptionFailure TranscriptionFailure::networkError(const QString& underlying, bool timedOut) {
    TranscriptionFailure error(Kind::networkError, 0, underlying);
    error.timedOut_ = timedOut;
    return error;
}

TranscriptionFailure TranscriptionFailure::apiError(int code, const QString& message) {
    return TranscriptionFailure(Kind::apiError, code, message);
}

TranscriptionFailure TranscriptionFailure::serverError(int code) {
    return TranscriptionFailure(Kind::serverError, code, {});
}

TranscriptionFailure TranscriptionFailure::of(Kind kind) {
    return TranscriptionFailure(kind, 0, {});
}

TranscriptionFailure TranscriptionFailure::localFailure(const QString& message) {
    TranscriptionFailure error(Kind::apiError, 500, message);
    error.local_ = true;
    return error;
}

TranscriptionFailure TranscriptionFailure::fromProviderError(const ProviderError& error) {
    using P = ProviderError::Kind;
    switch (error.kind) {
    case P::apiError:
        return apiError(error.statusCode, error.message);
    case P::networkError:
        return networkError(error.message);
    case P::missingAPIKey:
        return apiError(401, QStringLiteral("Missing API Key for ") +
                                 (error.provider ? ProviderError::displayName(*error.provider) : QString()) +
                                 QStringLiteral(". Please add it in Settings."));
    case P::invalidAudioFile:
        return of(Kind::audioFormatError);
    case P::authenticationFailed:
        return apiError(401, QStringLiteral("Authentication Failed"));
    case P::unauthorized:
        return apiError(401, QStringLiteral("Unauthorized access. Please check API Key."));
    case P::transportFailed:
        // The exchange itself failed; its text tells a time-out from the other transport failures.
        return networkError(error.message,
                            error.message == TransportError{TransportError::Kind::timedOut}.description());
    case P::decodingFailed:
        return networkError(error.description());
    }
    return of(Kind::unknownError);
}

QString TranscriptionFailure::description() const {
    switch (kind_) {
    case Kind::networkError:
        return QStringLiteral("Network error: ") + message_;
    case Kind::apiError:
        return QStringLiteral("API Error (%1): %2").arg(code_).arg(message_);
    case Kind::serverError:
        return QStringLiteral("Server error with code: %1").arg(code_);
    case Kind::invalidURL:
        return QStringLiteral("Invalid URL");
    case Kind::invalidResponse:
        return QStringLiteral("Invalid response from server");
    case Kind::decodingError:
        return QStringLiteral("Failed to process server response");
    case Kind::unauthorized:
        return QStringLiteral("Unauthorized access");
    case Kind::unknownError:
        return QStringLiteral("Unknown error occurred");
    case Kind::audioFormatError:
        return QStringLiteral("Invalid audio format");
    }
    return {};
}

QString TranscriptionFailure::userMessage() const {
    if (local_)
        return message_;
    switch (kind_) {
    case Kind::networkError:
        return timedOut_ ? QStringLiteral("Request timed out. Please try again with a shorter recording.")
                         : description();
    case Kind::apiError:
        if (code_ == 429)
            return QStringLiteral("Too many requests. Please wait a moment before trying again.");
        if (code_ >= 500 && code_ <= 599)
            return QStringLiteral("Server error. Please try again later.");
        break;
    case Kind::unauthorized:
        return QStringLiteral("Unauthorized. Please check your API Key in Settings.");
    case Kind::audioFormatError:
        return QStringLiteral("Audio format error. Please try recording again.");
    default:
        break;
    }
    return QStringLiteral("Transcription failed: ") + description();
}
