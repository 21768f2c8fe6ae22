#pragma once

#include "session/TranscriptionFailure.h"

#include <QString>

#include <expected>
#include <optional>

// What an engine made of one recording.
struct Transcript {
    QString text{};
    std::optional<double> duration{}; // seconds of audio; unknown when it could not be read

    bool operator==(const Transcript&) const = default;
};

using EngineResult = std::expected<Transcript, TranscriptionFailure>;
