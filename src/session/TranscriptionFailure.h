#pragma once

#include <QString>

struct ProviderError;

// Why the transcription of one dictation failed. description() follows the cases' fixed texts;
// userMessage() is what the dictation shows in its error state.
class TranscriptionFailure {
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
        audioFormatError,
    };

    // underlying is the wrapped error's description; timedOut marks a request that ran out of time.
    static TranscriptionFailure networkError(const QString& underlying, bool timedOut = false);
    static TranscriptionFailure apiError(int code, const QString& message);
    static TranscriptionFailure serverError(int code);
    static TranscriptionFailure of(Kind kind); // the cases without a payload
    // A failure of the on-device road, shown to the user with its own message.
    static TranscriptionFailure localFailure(const QString& message);
    // A cloud provider's failure, as the dictation reports it.
    static TranscriptionFailure fromProviderError(const ProviderError& error);

    Kind kind() const { return kind_; }
    int code() const { return code_; }
    const QString& message() const { return message_; }
    bool isLocalFailure() const { return local_; }

    QString description() const;
    QString userMessage() const;

    bool operator==(const TranscriptionFailure&) const = default;

private:
    TranscriptionFailure(Kind kind, int code, QString message)
        : kind_(kind), code_(code), message_(std::move(message)) {}

    Kind kind_;
    int code_ = 0;
    QString message_; // apiError's message, or the wrapped error's description
    bool timedOut_ = false;
    bool local_ = false;
};
