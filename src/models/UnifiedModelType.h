/*
 * Separates models that run on this machine from cloud ones and pairs each kind with its raw text.
 */
#pragma once

#include "core/RawValue.h"

// Where a speech model runs.
enum class UnifiedModelType { local, cloud };

template <> struct RawValues<UnifiedModelType> {
    static constexpr std::array table{
        std::pair{UnifiedModelType::local, "local"},
        std::pair{UnifiedModelType::cloud, "cloud"},
    };
};
