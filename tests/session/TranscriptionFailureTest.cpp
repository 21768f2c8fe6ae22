/*
 * Pins the sentence a user reads after a failed transcription, for failures built directly and for
 * provider errors that are converted first. Each row pairs an error with its complete message, and
 * one parameterised test per table compares the two. The rows show which errors get a fixed
 * sentence, such as timeouts and status 429, and which keep their code and text behind a general
 * prefix. Wording is compared exactly, so a changed message needs its row changed too.
 */
#include "session/TranscriptionFailure.h"
#include "cloud/ProviderError.h"
#include "core/TransportError.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

using Kind = TranscriptionFailure::Kind;

// Holds the finished failure, so this table tests the wording alone, without any conversion.
struct MessageCase {
    const char* name;
    TranscriptionFailure failure;
    const char* message;
};

// Without this GoogleTest would print the raw bytes of the struct; the name tells which row
// failed.
void PrintTo(const MessageCase& c, std::ostream* os) {
    *os << c.name;
}

class FailureMessage : public ::testing::TestWithParam<MessageCase> {};

// Holds the provider's error rather than a failure, so the conversion runs inside the test.
struct ProviderCase {
    const char* name;
    ProviderError error;
    const char* message;
};

void PrintTo(const ProviderCase& c, std::ostream* os) {
    *os << c.name;
}

// A fixture of its own, because a parameterised fixture takes one parameter type.
class ProviderFailureMessage : public ::testing::TestWithParam<ProviderCase> {};

} // namespace

TEST_P(FailureMessage, IsTheOneTheUserSees) {
    EXPECT_EQ(GetParam().failure.userMessage(), QString::fromUtf8(GetParam().message));
}

// The flag on networkError picks the timeout sentence and drops the description; without it the
// description follows "Network error: ". Statuses 500 and 599 are the two ends of the server range
// and hide their text, while 600 falls outside and is shown as "API Error (600): odd".
// serverError(502) is a different kind from apiError with a 5xx status: it keeps its code in the
// message.
INSTANTIATE_TEST_SUITE_P(
    Table, FailureMessage,
    ::testing::Values(
        MessageCase{"TimedOut", TranscriptionFailure::networkError("The request timed out.", true),
                    "Request timed out. Please try again with a shorter recording."},
        MessageCase{"Network", TranscriptionFailure::networkError("The network connection was lost."),
                    "Network error: The network connection was lost."},
        MessageCase{"TooMany", TranscriptionFailure::apiError(429, "rate"),
                    "Too many requests. Please wait a moment before trying again."},
        MessageCase{"Server500", TranscriptionFailure::apiError(500, "x"),
                    "Server error. Please try again later."},
        MessageCase{"Server599", TranscriptionFailure::apiError(599, "x"),
                    "Server error. Please try again later."},
        MessageCase{"Api600", TranscriptionFailure::apiError(600, "odd"),
                    "Transcription failed: API Error (600): odd"},
        MessageCase{
            "NoService",
            TranscriptionFailure::apiError(404, "No transcription service available. Please select a model."),
            "Transcription failed: API Error (404): No transcription service available. Please select a "
            "model."},
        MessageCase{"Unauthorized", TranscriptionFailure::of(Kind::unauthorized),
                    "Unauthorized. Please check your API Key in Settings."},
        MessageCase{"AudioFormat", TranscriptionFailure::of(Kind::audioFormatError),
                    "Audio format error. Please try recording again."},
        MessageCase{"ServerCode", TranscriptionFailure(TranscriptionError::serverError(502)),
                    "Transcription failed: Server error with code: 502"},
        MessageCase{"InvalidURL", TranscriptionFailure::of(Kind::invalidURL),
                    "Transcription failed: Invalid URL"},
        MessageCase{"InvalidResponse", TranscriptionFailure::of(Kind::invalidResponse),
                    "Transcription failed: Invalid response from server"},
        MessageCase{"Decoding", TranscriptionFailure::of(Kind::decodingError),
                    "Transcription failed: Failed to process server response"},
        MessageCase{"Unknown", TranscriptionFailure::of(Kind::unknownError),
                    "Transcription failed: Unknown error occurred"},
        // A local failure is shown as it is, although it has the code of a server error.
        MessageCase{"Local",
                    TranscriptionFailure::localFailure(
                        "No speech detected in recording. Please try again with audible speech."),
                    "No speech detected in recording. Please try again with audible speech."}));

// Passes through both steps, conversion and wording, so a failing row can come from either.
TEST_P(ProviderFailureMessage, FollowsTheProvidersError) {
    EXPECT_EQ(TranscriptionFailure::fromProviderError(GetParam().error).userMessage(),
              QString::fromUtf8(GetParam().message));
}

// Statuses pass through unchanged, so 429 and 503 get the same sentences as in the first table.
// Errors without a status of their own, such as a missing key or failed authentication, are turned
// into status 401 with their text kept. So the provider's unauthorized error reads "API Error
// (401): ..." and not the fixed sentence of Kind::unauthorized. An invalid audio file does reach a
// fixed sentence. Of the transport errors, the timeout gets its own message and the others here
// follow "Network error: ".
INSTANTIATE_TEST_SUITE_P(
    Table, ProviderFailureMessage,
    ::testing::Values(
        ProviderCase{"Status400", ProviderError::apiError(400, "bad file"),
                     "Transcription failed: API Error (400): bad file"},
        ProviderCase{"Status429", ProviderError::apiError(429, "slow"),
                     "Too many requests. Please wait a moment before trying again."},
        ProviderCase{"Status503", ProviderError::apiError(503, "down"),
                     "Server error. Please try again later."},
        ProviderCase{
            "MissingGroqKey", ProviderError::missingAPIKey(ProviderType::groq),
            "Transcription failed: API Error (401): Missing API Key for Groq. Please add it in Settings."},
        ProviderCase{"InvalidAudio", ProviderError::invalidAudioFile(),
                     "Audio format error. Please try recording again."},
        ProviderCase{"AuthenticationFailed", ProviderError::authenticationFailed(),
                     "Transcription failed: API Error (401): Authentication Failed"},
        ProviderCase{"Unauthorized", ProviderError::unauthorized(),
                     "Transcription failed: API Error (401): Unauthorized access. Please check API Key."},
        ProviderCase{"TimedOut", ProviderError::fromTransport({TransportError::Kind::timedOut}),
                     "Request timed out. Please try again with a shorter recording."},
        ProviderCase{"Refused", ProviderError::fromTransport({TransportError::Kind::cannotConnectToHost}),
                     "Network error: Could not connect to the server."},
        ProviderCase{"BadReply", ProviderError::fromTransport({TransportError::Kind::badServerResponse}),
                     "Network error: The server returned a reply that could not be read."}));
