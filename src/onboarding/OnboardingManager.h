#pragma once

#include <QObject>
#include <QString>

#include <functional>

class ModelSources;
class UserDefaults;

// Whether the first-run welcome flow has to be shown. Completion is stored, and taken back whenever one of
// the three things dictation cannot work without is missing: the microphone, the permission to post keys
// into other applications, and a local speech model on disk. Main thread only.
class OnboardingManager : public QObject {
    Q_OBJECT
public:
    static constexpr const char* onboardingKey = "HasCompletedOnboarding";
    static constexpr const char* userForcedCompletionKey = "UserForcedOnboardingCompletion";
    static constexpr int localModeSettleMs = 500;

    struct Checks {
        std::function<bool()> microphone;
        std::function<bool()> accessibility;
        std::function<bool()> model;
        // Switches transcription to a local model; false when none can be selected.
        std::function<bool()> switchToLocalMode;
        // True where nothing can allow pasting (a Wayland-only session): that component is not asked for.
        std::function<bool()> accessibilityUnavailable = {};
    };

    OnboardingManager(UserDefaults& defaults, Checks checks, QObject* parent = nullptr);

    bool hasCompletedOnboarding() const { return hasCompletedOnboarding_; }
    // Every assignment is stored, also of the current value.
    void setHasCompletedOnboarding(bool completed);

    // Takes completion back when a component is missing; never restores it.
    void refreshOnboardingState();
    // True when at least one required component is missing.
    bool checkAllComponents() const;
    // A local speech model on disk that an engine here runs: a whisper model shipped in the sources' bundle
    // folders, a downloaded whisper or transducer model in modelsFolder, or a Qwen3 model in
    // homeModelsFolder.
    static bool isRequiredModelAvailable(const ModelSources& sources, const QString& modelsFolder,
                                         const QString& homeModelsFolder);

    // Marks onboarding complete and switches to local transcription; done runs when that has settled.
    void completeOnboarding(std::function<void()> done = {});

Q_SIGNALS:
    void hasCompletedOnboardingChanged(bool completed);

private:
    UserDefaults& defaults_;
    Checks checks_;
    bool hasCompletedOnboarding_ = false;
};
