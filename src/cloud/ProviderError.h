#pragma once

#include "core/TransportError.h"
#include "providers/ProviderType.h"

#include <QString>

#include <optional>

// Why a call to a speech, chat or search provider failed; description() is the sentence the user sees.
// transportFailed and decodingFailed stand for the network's and the reply decoder's own errors, which
// reach the caller with their own text.
struct ProviderError {
    enum class Kind {
        apiError,
        networkError,
        missingAPIKey,
        invalidAudioFile,
        authenticationFailed,
        unauthorized,
        transportFailed,
        decodingFailed,
    };

    Kind kind = Kind::apiError;
    int statusCode = 0;                   // apiError
    QString message;                      // apiError; the wrapped text of the other kinds
    std::optional<ProviderType> provider; // missingAPIKey

    static ProviderError apiError(int statusCode, const QString& message);
    static ProviderError networkError(const QString& underlying);
    static ProviderError missingAPIKey(ProviderType provider);
    static ProviderError invalidAudioFile();
    static ProviderError authenticationFailed();
    static ProviderError unauthorized();
    static ProviderError decodingFailed(const QString& detail);
    // A bad address or an unreadable reply is a network error; any other failed exchange passes unchanged.
    static ProviderError fromTransport(const TransportError& error);

    static QString displayName(ProviderType provider);

    QString description() const;

    bool operator==(const ProviderError&) const = default;
};
