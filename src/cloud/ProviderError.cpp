/*
 * Creates error values through one factory per kind and turns them into sentences in
 * description(). Each factory sets only the fields its kind uses and leaves the status at 0, the
 * text empty or the provider unset, so that the defaulted comparison treats two errors of the same
 * cause as equal.
 */
#include "cloud/ProviderError.h"

#include "providers/ProviderPresentation.h"

ProviderError ProviderError::apiError(int statusCode, const QString& message) {
    return ProviderError{Kind::apiError, statusCode, message, std::nullopt};
}

ProviderError ProviderError::networkError(const QString& underlying) {
    return ProviderError{Kind::networkError, 0, underlying, std::nullopt};
}

ProviderError ProviderError::missingAPIKey(ProviderType provider) {
    return ProviderError{Kind::missingAPIKey, 0, {}, provider};
}

ProviderError ProviderError::invalidAudioFile() {
    return ProviderError{Kind::invalidAudioFile, 0, {}, std::nullopt};
}

ProviderError ProviderError::authenticationFailed() {
    return ProviderError{Kind::authenticationFailed, 0, {}, std::nullopt};
}

ProviderError ProviderError::unauthorized() {
    return ProviderError{Kind::unauthorized, 0, {}, std::nullopt};
}

ProviderError ProviderError::decodingFailed(const QString& detail) {
    return ProviderError{Kind::decodingFailed, 0, detail, std::nullopt};
}

// Both branches keep the transport's own text; the kind decides whether description() puts
// "Network error: " before it or shows it bare.
ProviderError ProviderError::fromTransport(const TransportError& error) {
    if (error.kind == TransportError::Kind::badURL || error.kind == TransportError::Kind::badServerResponse)
        return networkError(error.description());
    return ProviderError{Kind::transportFailed, 0, error.description(), std::nullopt};
}

QString ProviderError::displayName(ProviderType provider) {
    return ProviderPresentation::displayName(provider);
}

// An apiError with status 404 and message "Not found" reads "API Error (404): Not found".
QString ProviderError::description() const {
    switch (kind) {
    case Kind::apiError:
        return QStringLiteral("API Error (") + QString::number(statusCode) + QStringLiteral("): ") + message;
    case Kind::networkError:
        return QStringLiteral("Network error: ") + message;
    case Kind::missingAPIKey:
        // The provider is optional in the struct, so an error assembled without one gets an empty
        // name here instead of reading an unset optional.
        return QStringLiteral("Missing API Key for ") + (provider ? displayName(*provider) : QString()) +
               QStringLiteral(". Please add it in Settings Providers.");
    case Kind::invalidAudioFile:
        return QStringLiteral("Invalid audio file path.");
    case Kind::authenticationFailed:
        return QStringLiteral("Authentication failed.");
    case Kind::unauthorized:
        return QStringLiteral("Unauthorized access. Check API key in Settings Providers.");
    case Kind::transportFailed:
        return message;
    case Kind::decodingFailed:
        return QStringLiteral("The reply could not be read: ") + message;
    }
    // Reached only when kind holds a value outside the enumeration; a new kind needs its own case
    // above.
    return {};
}
