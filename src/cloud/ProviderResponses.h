#pragma once

#include "cloud/ProviderError.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <expected>
#include <optional>

// Reply bodies of the provider endpoints. Decoding is strict: a listed member that is missing or of the
// wrong type, in any element, fails with decodingFailed; members not listed are ignored.

// {"text": …} of the OpenAI-style and ElevenLabs transcription endpoints.
struct TranscriptionResponse {
    QString text;

    static std::expected<TranscriptionResponse, ProviderError> fromJson(const QByteArray& body);
    bool operator==(const TranscriptionResponse&) const = default;
};

// results.channels[].alternatives[].transcript of Deepgram.
struct DeepgramResponse {
    QList<QStringList> channels; // each channel's alternative transcripts

    // The first channel's first alternative; empty when there is none.
    QString transcript() const;

    static std::expected<DeepgramResponse, ProviderError> fromJson(const QByteArray& body);
    bool operator==(const DeepgramResponse&) const = default;
};

// choices[].message.content of a chat-completions reply.
struct ChatResponse {
    QStringList contents; // each choice's message content, in reply order

    // The first choice's content; empty when there are no choices.
    QString firstContent() const { return contents.value(0); }

    static std::expected<ChatResponse, ProviderError> fromJson(const QByteArray& body);
    bool operator==(const ChatResponse&) const = default;
};

// A chat reply of Perplexity, which may list the sources of its answer.
struct PerplexityResponse {
    ChatResponse chat;
    std::optional<QStringList> citations; // absent or null in the reply: none

    static std::expected<PerplexityResponse, ProviderError> fromJson(const QByteArray& body);
    bool operator==(const PerplexityResponse&) const = default;
};

// The message of an {"error": {"message": …}} body, when the body has that shape.
std::optional<QString> nestedErrorMessage(const QByteArray& body);
