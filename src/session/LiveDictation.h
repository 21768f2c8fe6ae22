#pragma once

#include <memory>

class AppCoordinator;

// The dictation on this desktop: the coordinator wired to the microphone recorder, the clipboard and
// synthetic keys, the recording indicator and cues, the global hotkeys and the speech engines. The services
// belong to the coordinator, and the coordinator to the caller (the application shell).
class LiveDictation {
public:
    // Once onboarding is complete, it also checks the microphone and accessibility permissions half a second
    // later.
    static std::unique_ptr<AppCoordinator> makeCoordinator();

    static constexpr int permissionCheckDelayMs = 500;
};
