#pragma once

#include "core/RawValue.h"

// The Qwen3 speech models there are; the raw value names the model folder and its archive.
enum class Qwen3ModelVariant { base };

template <> struct RawValues<Qwen3ModelVariant> {
    static constexpr std::array table{
        std::pair{Qwen3ModelVariant::base, "qwen3-asr-base"},
    };
};
