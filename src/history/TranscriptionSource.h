#pragma once

#include "core/RawValue.h"

// Where a history entry's text was recognised.
enum class TranscriptionSource { local, remote };

template <> struct RawValues<TranscriptionSource> {
    static constexpr std::array table{
        std::pair{TranscriptionSource::local, "local"},
        std::pair{TranscriptionSource::remote, "remote"},
    };
};
