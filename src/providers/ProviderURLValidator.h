#pragma once

#include <QString>
#include <QUrl>

#include <expected>
#include <optional>

// Turns a provider's base address into its chat-completions address, refusing addresses that must not
// receive a request: unparsable ones, schemes other than http(s), no host, cloud metadata endpoints, and
// remote hosts when the request would go without a key, a key sent in clear text to a host outside the
// user's own machine and network, and addresses that carry a user name or password.
class ProviderURLValidator {
public:
    class ValidationError {
    public:
        enum class Kind {
            invalidScheme,
            metadataEndpointBlocked,
            remoteCleartextWithoutKey,
            malformedURL,
            missingHost,
            cleartextKeyToRemoteHost,
            credentialsInURL
        };

        static ValidationError invalidScheme(std::optional<QString> scheme);
        static ValidationError metadataEndpointBlocked(const QString& host);
        static ValidationError remoteCleartextWithoutKey(const QString& host);
        static ValidationError malformedURL();
        static ValidationError missingHost();
        static ValidationError cleartextKeyToRemoteHost(const QString& host);
        static ValidationError credentialsInURL();

        Kind kind() const { return kind_; }
        // The scheme as written (invalidScheme) or the lowercased host (the two host errors).
        std::optional<QString> payload() const { return payload_; }
        QString description() const;

        bool operator==(const ValidationError&) const = default;

    private:
        ValidationError(Kind kind, std::optional<QString> payload)
            : kind_(kind), payload_(std::move(payload)) {}

        Kind kind_;
        std::optional<QString> payload_;
    };

    static constexpr auto exampleURL = "https://api.example.com/v1";

    static std::expected<QUrl, ValidationError> chatCompletionsURL(const QString& baseURL,
                                                                   bool withoutAPIKey);

    // True for loopback, multicast-DNS ".local" names and the private IPv4 ranges; host must be lowercase.
    static bool isLocalOrPrivateHost(const QString& host);

    // True when host, in any notation a resolver would accept for an address, is a metadata endpoint.
    static bool isMetadataHost(const QString& host);
};
