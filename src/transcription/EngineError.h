#pragma once

#include "core/DomainError.h"
#include "transcription/WhisperServiceError.h"

#include <QMetaType>

#include <optional>
#include <variant>

// Any failure of a local engine run: one of the engine front's own cases, or an engine's, recognizer's or
// file system's error passed through unchanged.
class EngineError {
public:
    EngineError() = default; // an unnamed failure; only for containers such as QVariant
    EngineError(WhisperServiceError error) : value_(std::move(error)) {}
    EngineError(WhisperServiceError::Code code) : value_(WhisperServiceError(code)) {}
    EngineError(DomainError error) : value_(std::move(error)) {}

    QString description() const;
    std::optional<WhisperServiceError> whisperServiceError() const;
    std::optional<DomainError> domainError() const;

    bool operator==(const EngineError&) const = default;

private:
    std::variant<DomainError, WhisperServiceError> value_;
};

Q_DECLARE_METATYPE(EngineError)
