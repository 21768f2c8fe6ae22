/*
 * A small value type: a kind, plus a code and message that only some kinds fill.
 */
#pragma once

#include <QString>

// A failed cloud transcription, with the sentence the user sees.
class TranscriptionError {
public:
    enum class Kind {
        networkError,
        apiError,
        serverError,
        invalidURL,
        invalidResponse,
        decodingError,
        unauthorized,
        unknownError,
        audioFormatError
    };

    static TranscriptionError networkError(const QString& underlyingDescription);
    static TranscriptionError apiError(int code, const QString& message);
    static TranscriptionError serverError(int code);
    // Meant for kinds without details; a networkError made this way would describe itself with
    // nothing after the colon.
    explicit TranscriptionError(Kind kind) : kind_(kind) {}

    Kind kind() const { return kind_; }
    int code() const { return code_; }
    QString message() const { return message_; }
    QString description() const;

    // Compares code and message too, so two network errors with different texts are unequal.
    bool operator==(const TranscriptionError&) const = default;

private:
    Kind kind_;
    int code_ = 0;
    QString message_;
};
