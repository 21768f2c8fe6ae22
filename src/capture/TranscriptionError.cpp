/*
 * Builds the errors that carry details and words every kind as a sentence. Kinds without details
 * come straight from the constructor, which leaves the code at 0 and the message empty.
 */
#include "capture/TranscriptionError.h"

TranscriptionError TranscriptionError::networkError(const QString& underlyingDescription) {
    TranscriptionError error(Kind::networkError);
    error.message_ = underlyingDescription;
    return error;
}

TranscriptionError TranscriptionError::apiError(int code, const QString& message) {
    TranscriptionError error(Kind::apiError);
    error.code_ = code;
    error.message_ = message;
    return error;
}

TranscriptionError TranscriptionError::serverError(int code) {
    TranscriptionError error(Kind::serverError);
    error.code_ = code;
    return error;
}

QString TranscriptionError::description() const {
    switch (kind_) {
    case Kind::networkError:
        return QStringLiteral("Network error: ") + message_;
    case Kind::apiError:
        // The message is joined on after arg() has run, so a "%1" inside it stays as it is. Code
        // 429 with "Slow down" gives "API Error (429): Slow down".
        return QStringLiteral("API Error (%1): ").arg(code_) + message_;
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
    // Reached only by a value outside the enum. Without a default case, the compiler can warn when
    // a new kind has no sentence.
    return {};
}
