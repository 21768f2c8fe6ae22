/*
 * Reads the one stored error either through std::visit, which calls description() on whichever
 * type is held, or through typed getters that return a copy, or none when the other type is held.
 */
#include "transcription/EngineError.h"

QString EngineError::description() const {
    return std::visit([](const auto& error) { return error.description(); }, value_);
}

std::optional<WhisperServiceError> EngineError::whisperServiceError() const {
    if (const auto* error = std::get_if<WhisperServiceError>(&value_))
        return *error;
    return std::nullopt;
}

std::optional<DomainError> EngineError::domainError() const {
    if (const auto* error = std::get_if<DomainError>(&value_))
        return *error;
    return std::nullopt;
}
