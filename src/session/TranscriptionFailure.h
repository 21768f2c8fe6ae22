#pragma once

#include "capture/TranscriptionError.h"

#include <QString>

struct ProviderError;

// How the transcription of one dictation failed: the error, and what decides the message the user sees
// in the error state (userMessage): whether it is a failure of the on-device road, which is shown as it
// is, and whether a network error was a time-out.
class TranscriptionFailure {
public:
    using Kind = TranscriptionError::Kind;

    TranscriptionFailure(TranscriptionError error) : error_(std::move(error)) {}

    // underlying is the wrapped error's description.
    static TranscriptionFailure networkError(const QString& underlying, bool timedOut = false);
    static TranscriptionFailure apiError(int code, const QString& message);
    static TranscriptionFailure of(Kind kind) { return TranscriptionError(kind); }
    // A failure of the on-device road (code 500), shown to the user with its own message.
    static TranscriptionFailure localFailure(const QString& message);
    // The recording holds no speech: nothing was transcribed.
    static TranscriptionFailure noSpeech();
    // A cloud provider's failure, as the dictation reports it.
    static TranscriptionFailure fromProviderError(const ProviderError& error);

    const TranscriptionError& error() const { return error_; }
    Kind kind() const { return error_.kind(); }
    bool isLocalFailure() const { return local_; }

    QString description() const { return error_.description(); }
    QString userMessage() const;

    bool operator==(const TranscriptionFailure&) const = default;

private:
    TranscriptionError error_;
    bool timedOut_ = false;
    bool local_ = false;
};
