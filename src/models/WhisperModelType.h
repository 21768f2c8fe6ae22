#pragma once

#include "core/RawValue.h"

// The size class of a whisper.cpp model; the raw value is the stored form.
enum class WhisperModelType { tiny, base, small, medium, large, largeV2, largeV3 };

template <> struct RawValues<WhisperModelType> {
    static constexpr std::array table{
        std::pair{WhisperModelType::tiny, "tiny"},        std::pair{WhisperModelType::base, "base"},
        std::pair{WhisperModelType::small, "small"},      std::pair{WhisperModelType::medium, "medium"},
        std::pair{WhisperModelType::large, "large"},      std::pair{WhisperModelType::largeV2, "large-v2"},
        std::pair{WhisperModelType::largeV3, "large-v3"},
    };
};
