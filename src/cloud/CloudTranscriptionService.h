#pragma once

#include "cloud/HttpSession.h"
#include "cloud/LanguageModelSettings.h"
#include "cloud/ProviderCall.h"
#include "cloud/ProviderError.h"

#include <QByteArray>
#include <QFuture>
#include <QString>

#include <expected>
#include <functional>
#include <optional>

class KeychainManager;

// Turns one recorded audio file into text with a cloud speech provider and the key the user stored for
// it: an OpenAI-style multipart upload, Deepgram's raw upload with query options, or ElevenLabs' own
// form. Keeps no state; every call reads the key, the settings and the file afresh.
class CloudTranscriptionService {
public:
    using Result = ProviderCall::Result;

    static constexpr int requestTimeoutMs = 60000;
    static constexpr auto customModelNameKey = LanguageModelSettings::customModelNameKey;

    explicit CloudTranscriptionService(KeychainManager& keychain, HttpSession& session);

    // The transcript exactly as the provider returned it. language is passed on unchanged (absent: the
    // provider detects it); translate asks Groq for an English translation; prompt biases recognition;
    // model overrides the provider's default.
    QFuture<Result> transcribe(const QString& audioFile, ProviderType provider,
                               const std::optional<QString>& language, bool translate,
                               const std::optional<QString>& prompt,
                               const std::optional<QString>& model) const;

    // The stored key; blocks on the keyring, so not on the GUI thread.
    std::optional<QString> getAPIKey(ProviderType provider) const;

    // The OpenAI-style body: file, model, then language when present and prompt when not empty.
    static std::expected<QByteArray, ProviderError>
    createMultipartBody(const QString& audioFile, const QByteArray& boundary, const QString& model,
                        const std::optional<QString>& language, const std::optional<QString>& prompt);

    // The model sent to the provider for the caller's model.
    static QString resolvedModel(ProviderType provider, const std::optional<QString>& model);

    void setRequestTimeoutMs(int timeoutMs) { timeoutMs_ = timeoutMs; }
    // Where each provider's API lives; the provider catalogue unless replaced.
    void setBaseURLResolver(std::function<QString(ProviderType)> resolver) { baseURL_ = std::move(resolver); }

private:
    KeychainManager& keychain_;
    HttpSession& session_;
    int timeoutMs_ = requestTimeoutMs;
    std::function<QString(ProviderType)> baseURL_;
};
