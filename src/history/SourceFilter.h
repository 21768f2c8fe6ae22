#pragma once

#include "core/RawValue.h"

// Origin filter of the visible history: on-device or cloud entries.
enum class SourceFilter { all, local, remote };

template <> struct RawValues<SourceFilter> {
    static constexpr std::array table{
        std::pair{SourceFilter::all, "All Sources"},
        std::pair{SourceFilter::local, "Local Only"},
        std::pair{SourceFilter::remote, "Remote Only"},
    };
};
