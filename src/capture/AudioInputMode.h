/*
 * Lists the ways to pick the recording input and the text that stores each; changing a text makes
 * choices stored under it unreadable.
 */
#pragma once

#include "core/RawValue.h"

// How the input device for recordings is chosen.
enum class AudioInputMode { systemDefault, custom, prioritized };

template <> struct RawValues<AudioInputMode> {
    static constexpr std::array<std::pair<AudioInputMode, const char*>, 3> table{{
        {AudioInputMode::systemDefault, "System Default"},
        {AudioInputMode::custom, "Custom"},
        {AudioInputMode::prioritized, "Prioritized"},
    }};
};
