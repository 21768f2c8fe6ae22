/*
 * Ties each local transcription screen to a fixed text through a RawValues specialization; a
 * screen added to the enum needs its own pair in the table as well.
 */
#pragma once

#include "core/RawValue.h"

// The local-transcription screen to show.
enum class LocalTranscriptionView { transcriptionHistory, modelManagement, settings, miniRecorder };

template <> struct RawValues<LocalTranscriptionView> {
    static constexpr std::array table{
        std::pair{LocalTranscriptionView::transcriptionHistory, "Local History"},
        std::pair{LocalTranscriptionView::modelManagement, "Model Management"},
        std::pair{LocalTranscriptionView::settings, "Local Settings"},
        std::pair{LocalTranscriptionView::miniRecorder, "Mini Recorder"},
    };
};
