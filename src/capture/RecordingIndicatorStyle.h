#pragma once

#include "core/RawValue.h"

// The look of the recording indicator's level visual, stored under "localRecording.indicatorStyle";
// a stored text that is no raw value shows the waveform.
enum class RecordingIndicatorStyle { waveform, meter };

template <> struct RawValues<RecordingIndicatorStyle> {
    static constexpr std::array<std::pair<RecordingIndicatorStyle, const char*>, 2> table{{
        {RecordingIndicatorStyle::waveform, "waveform"},
        {RecordingIndicatorStyle::meter, "meter"},
    }};
};
