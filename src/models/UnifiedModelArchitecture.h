/*
 * Names the engine families and gives each the raw text used in stored model JSON, where a changed
 * text would no longer match.
 */
#pragma once

#include "core/RawValue.h"

// The engine family of a speech model.
enum class UnifiedModelArchitecture { whisper, parakeet, qwenASR };

template <> struct RawValues<UnifiedModelArchitecture> {
    static constexpr std::array table{
        std::pair{UnifiedModelArchitecture::whisper, "whisper"},
        std::pair{UnifiedModelArchitecture::parakeet, "parakeet"},
        std::pair{UnifiedModelArchitecture::qwenASR, "qwenASR"},
    };
};
