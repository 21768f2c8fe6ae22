#pragma once

#include "models/WhisperModel.h"

// The engine side of a choice of speech model: the front that runs a local model and the local
// coordinator that records it. They sit above the catalogue; the model manager knows only this.
class LocalEngineSelection {
public:
    // The setting that says whether dictations go to a local model.
    static constexpr const char* localModeKey = "LocalTranscriptionEnabled";

    virtual ~LocalEngineSelection() = default;

    virtual void setLocalModeEnabled(bool enabled) = 0;
    // The user chose model: the front takes it at once and it becomes the default local model.
    virtual void localModelChosen(const WhisperModel& model) = 0;
    // A stored choice came back at start: taken as a choice, then loaded ahead of the first dictation.
    virtual void localModelRestored(const WhisperModel& model) = 0;
};
