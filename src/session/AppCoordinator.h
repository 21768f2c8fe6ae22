#pragma once

#include "capture/DelayedCalls.h"
#include "session/AppState.h"
#include "session/DictationHotkeys.h"
#include "session/DictationRecorder.h"
#include "session/Transcript.h"
#include "session/TranscriptionMode.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class Clock;
class ClockTimer;
class DictationEngines;
class DictationFeedback;
class DictationHotkeys;
class ModeProcessingService;
class ReplyWaits;
class SettingsManager;
class TextDelivery;
class ToolSettingsManager;
class VoiceCommands;
class UserDefaults;
struct Notification;

// A screen of the main window the session sends the user to; the shell maps it to its own tabs.
enum class DictationScreen { notes, tasks, tools, settings };

// Runs one dictation from the hotkey to the delivered text: the state machine, recording control, the road
// to a local or cloud engine, post-processing and delivery. One lives for the whole process, on the main
// thread; every delay runs on its Clock.
class AppCoordinator : public QObject {
    Q_OBJECT
public:
    // The services it drives; they outlive the coordinator. hotkeys may be absent (no global hotkeys).
    struct Services {
        DictationRecorder& recorder;
        DictationFeedback& feedback;
        TextDelivery& delivery;
        DictationEngines& engines;
        DictationHotkeys* hotkeys = nullptr;
        ModeProcessingService* modes = nullptr; // none: transcripts are never rewritten
        // The voice commands, which apply the mode themselves; when present, modes is not used.
        VoiceCommands* commands = nullptr;
        // The fast-mode and return-mode switches; none: both are off.
        const ToolSettingsManager* toolSettings = nullptr;
    };

    static constexpr const char* alsoKeepOnClipboardKey = "alsoKeepOnClipboard";

    static constexpr int hideDelayMs = 50;
    static constexpr double processingWatchdogSeconds = 20.0;
    static constexpr double queuedWatchdogSeconds = 30.0;
    static constexpr int startGuardMs = 200;
    static constexpr int errorResetMs = 3000;
    static constexpr int pasteDelayMs = 200; // the clipboard service waits this long before Ctrl+V
    static constexpr int restoreDelayMs = 500;
    static constexpr int returnDelayMs = 50;
    static constexpr int languageRestoreDelayMs = 500;
    // The rewrite gives up this long before the processing watchdog would drop the dictation.
    static constexpr int rewriteMarginMs = 1000;
    // The commands' waits outlast the watchdog by this much, so the watchdog, not a cut-off reply, ends the
    // dictation: a reply cut at the deadline would otherwise be pasted as the command's error text.
    static constexpr int commandWaitGraceMs = 1000;

    // Observes the dictation's notifications, subscribes to the recorder and registers the hotkeys.
    AppCoordinator(Services services, Clock& clock, UserDefaults& defaults, QObject* parent = nullptr);
    ~AppCoordinator() override;

    const AppState& appState() const { return appState_; }
    // Every write, also of an equal state, is followed by the state's fixed reaction.
    void setAppState(const AppState& state);

    const QString& transcribedText() const { return transcribedText_; }
    bool isCancelled() const { return isCancelled_; }
    bool isStartingRecording() const { return isStartingRecording_; }
    std::optional<TranscriptionMode> lockedTranscriptionMode() const { return lockedTranscriptionMode_; }
    bool pendingTolvaEdit() const { return pendingTolvaEdit_; }
    bool pendingTolvaAssistant() const { return pendingTolvaAssistant_; }
    bool pendingTolvaPerplexity() const { return pendingTolvaPerplexity_; }
    double recordingStopTime() const {
        return recordingStopTime_;
    } // monotonic seconds of the last stop request
    SettingsManager& settings() { return *settings_; }

    // Recording control.
    void toggleRecording(bool userCancelled);
    void handleHoldToRecordPressed();
    void handleHoldToRecordReleased();
    // language: the language of this dictation when it differs from the model's setting.
    void startRecording(const std::optional<QString>& language = std::nullopt);
    void startRecorder();
    void stopRecording();
    void forceReset();

    // The hotkeys, registered at construction; the shell calls reregisterHotkeys when they change.
    void registerHotkeys();
    void reregisterHotkeys();

    // The road after the recorder has stopped, and delivery.
    void processRecording();
    void postProcess(const QString& text, std::optional<double> duration);
    // Saves the dictation to the history and delivers final.
    // handledCommand: a voice command did the work; with nothing left to paste the dictation succeeds.
    void deliverText(const QString& final, std::optional<double> duration, bool returnMode,
                     bool handledCommand = false);
    void handleTranscriptionFailure(const TranscriptionFailure& error);

    bool isFastModeEnabled() const;
    bool isReturnModeEnabled() const;

    void startProcessingWatchdog(double seconds);
    void hideRecordingIndicator();
    void handleRecorderRecordingChange(bool isRecording);
    void handleRecorderError(AudioRecorderError error);

Q_SIGNALS:
    void appStateChanged(const AppState& state);
    // The user asked, through an alert, to see the main window.
    void mainWindowRequested();
    // The main window should show screen.
    void screenRequested(DictationScreen screen);
    // The hold-to-record hotkey's press and release (also a smartkey's and the secondary language's); the
    // coordinator answers them itself in a later turn of the main thread.
    void holdToRecordPressed();
    void holdToRecordReleased();

private:
    void appStateDidChange();
    void announceRecordingState();
    void cancelHideTask();
    void retire(std::unique_ptr<ClockTimer>& timer);
    void hideIfIdleOrSuccess();
    void setupBindings();
    void observeNotifications();
    void handleToggleRecordingRequest(const Notification& notification);
    void secondaryLanguagePressed();
    void secondaryLanguageReleased();
    void smartkeyPressed(const QString& toolSwitch, const QStringList& providers,
                         bool AppCoordinator::*pending, DictationShortcut shortcut);
    void smartkeyReleased(bool AppCoordinator::*pending);
    void showSmartkeyAlert(DictationShortcut shortcut, bool toolEnabled, bool hasAPIKey);
    void showLocalModelMissing();
    void finishCancelled();
    void finishPostProcess(QString result, std::optional<double> duration, bool returnMode,
                           bool handledCommand);
    void abandonCommands();
    void clearSmartkeyFlags();
    // Every end but a delivery: the smartkey goes, a local result is saved all the same.
    void endUndelivered();
    void saveDictation(const std::optional<QString>& delivered);

    Services services_;
    Clock& clock_;
    UserDefaults& defaults_;
    std::unique_ptr<SettingsManager> settings_;
    DelayedCalls delayed_;

    bool pendingTolvaEdit_ = false;
    bool pendingTolvaAssistant_ = false;
    bool pendingTolvaPerplexity_ = false;
    double recordingStopTime_ = 0.0;
    AppState appState_;
    QString transcribedText_;
    std::unique_ptr<ClockTimer> hideIndicatorTask_;
    std::unique_ptr<ClockTimer> processingWatchdogTask_;
    std::shared_ptr<ReplyWaits> commandWaits_; // the running voice-command job's waits
    qint64 watchdogDeadlineMs_ = 0;            // monotonic time the running watchdog fires
    quint64 rewriteGeneration_ = 0; // which rewrite may still finish the dictation; a new dictation and the
                                    // watchdog move it on, so a late result is dropped
    std::vector<std::unique_ptr<ClockTimer>> retiredTimers_; // stopped, destroyed once their callback is over
    bool isCancelled_ = false;
    bool isProcessingToggleRequest_ = false;
    bool isStartingRecording_ = false;
    std::optional<TranscriptionMode> lockedTranscriptionMode_;
    // The engine's result of the running dictation until the dictation's end saves it.
    struct UnsavedDictation {
        QString transcript;
        std::optional<QString> audioFile;
        std::optional<double> duration;
        TranscriptionMode road;
    };
    std::optional<UnsavedDictation> unsaved_;
    // The language of a dictation started by the secondary-language hotkey, for its engine or request.
    std::optional<QString> pendingLanguage_;
    std::optional<QString> lockedLanguage_;
    bool announcedRecording_ = false;
    quint64 errorGeneration_ = 0; // which error state a delayed return to idle belongs to
};
