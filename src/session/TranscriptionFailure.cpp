/*
 * Builds transcription failures from provider errors, local errors and plain codes, and chooses
 * the sentence the user reads. The factories set two flags beside the wrapped error, one for local
 * failures and one for time-outs. userMessage looks at the local flag first, then at the error's
 * kind and code.
 */
#include "session/TranscriptionFailure.h"

#include "cloud/ProviderError.h"
#include "core/TransportError.h"

TranscriptionFailure TranscriptionFailure::networkError(const QString& underlying, bool timedOut) {
    TranscriptionFailure failure(TranscriptionError::networkError(underlying));
    failure.timedOut_ = timedOut;
    return failure;
}

TranscriptionFailure TranscriptionFailure::apiError(int code, const QString& message) {
    // Converts through the non-explicit constructor, which leaves both flags false.
    return TranscriptionError::apiError(code, message);
}

TranscriptionFailure TranscriptionFailure::localFailure(const QString& message) {
    TranscriptionFailure failure(TranscriptionError::apiError(500, message));
    // Without this flag, code 500 would make userMessage show the general server error in place of
    // the message given here.
    failure.local_ = true;
    return failure;
}

TranscriptionFailure TranscriptionFailure::noSpeech() {
    return localFailure(
        QStringLiteral("No speech detected in recording. Please try again with audible speech."));
}

// Translates each provider error kind into the dictation's own kinds, keeping the status code
// where there is one.
TranscriptionFailure TranscriptionFailure::fromProviderError(const ProviderError& error) {
    using P = ProviderError::Kind;
    switch (error.kind) {
    case P::apiError:
        // The status code has to survive, as userMessage tells rate limits and server errors apart
        // by it.
        return apiError(error.statusCode, error.message);
    case P::networkError:
        return networkError(error.message);
    case P::missingAPIKey:
        // With no provider known, the name is simply left empty in the sentence.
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
        // Counted as a network error that did not time out, so the user sees its description.
        return networkError(error.description());
    }
    // Reached only by a kind value that has no case above.
    return of(Kind::unknownError);
}

// A local failure returns its bare message before any code is looked at. Otherwise a known kind
// gets a fixed sentence, and the rest fall through to the general one with the description
// appended.
QString TranscriptionFailure::userMessage() const {
    if (local_)
        return error_.message();
    switch (kind()) {
    case Kind::networkError:
        return timedOut_ ? QStringLiteral("Request timed out. Please try again with a shorter recording.")
                         : description();
    case Kind::apiError:
        // For example, 429 asks the user to wait and 503 gives the server sentence, while 404
        // leaves the switch and gets the "Transcription failed: " prefix.
        if (error_.code() == 429)
            return QStringLiteral("Too many requests. Please wait a moment before trying again.");
        if (error_.code() >= 500 && error_.code() <= 599)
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
