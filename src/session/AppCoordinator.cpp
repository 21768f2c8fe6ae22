/*
 * Runs the control side of a dictation as a state machine. Hotkeys, notifications and recorder
 * signals arrive as queued calls, start or stop the recorder, and report the outcome through
 * setAppState, which runs the new state's reaction: indicator, hide timer or watchdog. Once the
 * recorder has stopped, control passes to processRecording. Ends without delivery call
 * endUndelivered before they write the state, so the smartkey flags are gone and a local result is
 * saved by the time listeners hear of it. Timers are never destroyed directly but go through
 * retire.
 */
#include "session/AppCoordinator.h"

#include "commands/ReplyWaits.h"
#include "core/Notifications.h"
#include "platform/Clock.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "session/DictationAlerts.h"
#include "session/DictationEngines.h"
#include "session/DictationFeedback.h"
#include "session/TextDelivery.h"
#include "settings/SettingsManager.h"

#include <QPointer>

namespace {

constexpr auto languageKey = "localTranscription.language";
constexpr auto secondaryLanguageKey = "localTranscription.secondaryLanguage";
constexpr auto primaryLanguageCacheKey = "localTranscription.primaryLanguageCache";

// A key for any one of these is enough for the edit and assistant smartkeys; the Perplexity one
// passes its own list.
const QStringList chatProviders = {"openai", "openrouter", "custom"};

void post(const QString& name, QObject* object = nullptr, const QVariantMap& userInfo = {}) {
    NotificationCenter::shared().post(name, object, userInfo);
}

} // namespace

AppCoordinator::AppCoordinator(Services services, Clock& clock, UserDefaults& defaults, QObject* parent)
    : QObject(parent), services_(services), clock_(clock), defaults_(defaults),
      settings_(std::make_unique<SettingsManager>(defaults)), delayed_(clock) {
    setupBindings();
    observeNotifications();
    // Comes after observeNotifications, which connects the hold-to-record signals that these
    // hotkeys emit.
    registerHotkeys();
}

AppCoordinator::~AppCoordinator() {
    // Observers go first, so no notification reaches the object while it is being taken apart.
    NotificationCenter::shared().removeObservers(this);
    // A dictation cut short by the quit keeps its local result, as a cancelled one does.
    saveDictation(std::nullopt);
}

// State and its reactions.

void AppCoordinator::setAppState(const AppState& state) {
    appState_ = state;
    // Moves on with each write, even of an equal state, so a delayed return to idle can tell that
    // its error has been replaced.
    ++errorGeneration_;
    appStateDidChange();
    announceRecordingState();
    if (appState_.is(AppState::Kind::error))
        post(Notifications::showNotification, nullptr,
             {{NotificationKeys::title, QStringLiteral("Dictation Failed")},
              {NotificationKeys::message, appState_.text()},
              {NotificationKeys::type, QStringLiteral("error")}});
    Q_EMIT appStateChanged(appState_);
}

// The tray follows the recording on the main thread: one announcement when it starts, one when it ends
// however it ends (stopped, cancelled, failed).
void AppCoordinator::announceRecordingState() {
    const bool recording = appState_.is(AppState::Kind::recording);
    // Only a change is announced: idle, recording, recording, processing, idle gives two posts,
    // true at the first recording and false at processing.
    if (recording == announcedRecording_)
        return;
    // Stored before the post, so an observer that writes the state again does not cause a second
    // announcement of the same value.
    announcedRecording_ = recording;
    post(Notifications::recordingStateChanged, nullptr, {{NotificationKeys::isRecording, recording}});
}

void AppCoordinator::appStateDidChange() {
    // The timers of the previous state go before the new state sets its own, so at most one hide
    // timer and one watchdog are current. Writing processing again therefore starts its 20 seconds
    // anew.
    cancelHideTask();
    retire(processingWatchdogTask_);
    switch (appState_.kind()) {
    case AppState::Kind::idle:
    case AppState::Kind::success:
        hideIndicatorTask_ = clock_.makeTimer([this] { hideIfIdleOrSuccess(); });
        hideIndicatorTask_->start(hideDelayMs);
        break;
    case AppState::Kind::error:
        // An error removes the indicator at once, without the delay that idle and success get.
        hideRecordingIndicator();
        break;
    case AppState::Kind::recording:
        services_.feedback.showIndicator(true, false, false);
        break;
    case AppState::Kind::processing:
        services_.feedback.showIndicator(false, true, false);
        startProcessingWatchdog(processingWatchdogSeconds);
        break;
    case AppState::Kind::queued:
        // A queued dictation looks like a processing one but is given 30 seconds instead of 20.
        services_.feedback.showIndicator(false, true, false);
        startProcessingWatchdog(queuedWatchdogSeconds);
        break;
    }
}

// A cancelled hide does not wait out its delay: it checks the state as soon as the main thread is free.
void AppCoordinator::cancelHideTask() {
    if (!hideIndicatorTask_)
        return;
    // A timer that has already fired has made its check, so only a pending one is replaced by a
    // queued call. That call tests the state again: if recording has begun in the meantime, the
    // indicator stays.
    if (hideIndicatorTask_->isActive()) {
        hideIndicatorTask_->stop();
        QMetaObject::invokeMethod(this, &AppCoordinator::hideIfIdleOrSuccess, Qt::QueuedConnection);
    }
    retire(hideIndicatorTask_);
}

// A timer may be cancelled from its own callback (the watchdog writes the state), so it is destroyed later.
void AppCoordinator::retire(std::unique_ptr<ClockTimer>& timer) {
    if (!timer)
        return;
    timer->stop();
    // Only the first timer of a batch queues the clearing; those retired before it runs share it.
    // The call runs in a later turn, so it also finds the timer pushed below. Moving the pointer
    // leaves the caller's member null, which the null checks rely on.
    if (retiredTimers_.empty())
        QMetaObject::invokeMethod(
            this, [this] { retiredTimers_.clear(); }, Qt::QueuedConnection);
    retiredTimers_.push_back(std::move(timer));
}

void AppCoordinator::hideIfIdleOrSuccess() {
    if (appState_.is(AppState::Kind::idle) || appState_.is(AppState::Kind::success))
        hideRecordingIndicator();
}

void AppCoordinator::startProcessingWatchdog(double seconds) {
    // Callers may start the watchdog directly, without a state write that has already retired the
    // old one.
    retire(processingWatchdogTask_);
    processingWatchdogTask_ = clock_.makeTimer([this] {
        if (!appState_.is(AppState::Kind::processing) && !appState_.is(AppState::Kind::queued))
            return;
        // The generation and the cancel flag change before the commands are abandoned and the
        // state is written, so whatever those calls set off already finds the dictation cancelled.
        ++rewriteGeneration_;
        isCancelled_ = true;
        abandonCommands();
        endUndelivered();
        setAppState(AppState::idle());
        hideRecordingIndicator();
        post(Notifications::showNotification, nullptr,
             {{NotificationKeys::title, "Processing Timeout"},
              {NotificationKeys::message, "Transcription took too long and was aborted."},
              {NotificationKeys::type, "warning"}});
    });
    processingWatchdogTask_->start(int(seconds * 1000));
    // Kept in the clock's own milliseconds: 20 seconds started at 5000 gives 25000.
    watchdogDeadlineMs_ = clock_.monotonicMs() + qint64(seconds * 1000);
}

void AppCoordinator::hideRecordingIndicator() {
    // With local transcription the feedback service is not called here; the posted notification
    // reports the end instead.
    if (services_.engines.shouldUseLocalTranscription()) {
        post(Notifications::localProcessingCompleted);
        return;
    }
    services_.feedback.setIndicatorRecording(false, TranscriptionMode::cloud);
    services_.feedback.setIndicatorProcessing(false, TranscriptionMode::cloud);
    services_.feedback.hideIndicator();
}

void AppCoordinator::handleRecorderRecordingChange(bool isRecording) {
    // A stop needs no reaction here, because stopRecording writes the processing state itself. A
    // start may be written twice, here and in startRecorder's callback, which is harmless since
    // the announcement goes out only on a change.
    if (!isRecording)
        return;
    setAppState(AppState::recording());
    services_.feedback.showIndicator(true, false, false);
}

void AppCoordinator::handleRecorderError(AudioRecorderError error) {
    endUndelivered();
    setAppState(AppState::error(AudioRecorderErrors::message(error)));
}

// The voice commands of a dictation that has ended stop waiting for their replies and abort them, so the
// next dictation's job does not queue behind them.
void AppCoordinator::abandonCommands() {
    if (commandWaits_)
        std::exchange(commandWaits_, nullptr)->abandon();
}

void AppCoordinator::forceReset() {
    abandonCommands();
    // The empty callback means this recording is not passed on to processRecording.
    services_.recorder.stopRecording([] {});
    endUndelivered();
    setAppState(AppState::idle());
    hideRecordingIndicator();
    // The idle write above has just armed the hide timer; this turns it into a check in the next
    // turn.
    cancelHideTask();
}

// A dictation that ends without delivery takes its smartkey with it, so the next one is not prefixed.
void AppCoordinator::clearSmartkeyFlags() {
    pendingTolvaEdit_ = pendingTolvaAssistant_ = pendingTolvaPerplexity_ = false;
}

void AppCoordinator::endUndelivered() {
    clearSmartkeyFlags();
    saveDictation(std::nullopt);
}

void AppCoordinator::finishCancelled() {
    endUndelivered();
    setAppState(AppState::idle());
    hideRecordingIndicator();
}

// Wiring.

void AppCoordinator::setupBindings() {
    // Queued, so a signal emitted while the coordinator is inside a recorder call is handled after
    // that call has returned.
    connect(&services_.recorder, &DictationRecorder::isRecordingChanged, this,
            &AppCoordinator::handleRecorderRecordingChange, Qt::QueuedConnection);
    connect(&services_.recorder, &DictationRecorder::recordingFailed, this,
            &AppCoordinator::handleRecorderError, Qt::QueuedConnection);
    // The current value counts as the first announcement.
    QMetaObject::invokeMethod(
        this,
        [this, recording = services_.recorder.isRecording()] { handleRecorderRecordingChange(recording); },
        Qt::QueuedConnection);
}

void AppCoordinator::observeNotifications() {
    NotificationCenter& center = NotificationCenter::shared();
    // Each handler does its work in a later turn of the main thread than the post.
    const auto later = [this](std::function<void()> work) {
        QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
    };
    center.addObserver(Notifications::toggleRecordingRequest, this,
                       [this](const Notification& n) { handleToggleRecordingRequest(n); });
    center.addObserver(Notifications::createNoteWithText, this, [this, later](const Notification& n) {
        // A missing, empty or non-string text opens no screen.
        const QVariant text = n.userInfo.value(NotificationKeys::noteText);
        if (text.typeId() == QMetaType::QString && !text.toString().isEmpty())
            later([this] { Q_EMIT screenRequested(DictationScreen::notes); });
    });
    // Press and release are both queued, so they keep their order and the hotkey callback returns
    // before any recording work begins.
    connect(this, &AppCoordinator::holdToRecordPressed, this, &AppCoordinator::handleHoldToRecordPressed,
            Qt::QueuedConnection);
    connect(this, &AppCoordinator::holdToRecordReleased, this, &AppCoordinator::handleHoldToRecordReleased,
            Qt::QueuedConnection);
}

void AppCoordinator::handleToggleRecordingRequest(const Notification& notification) {
    const QVariant value = notification.userInfo.value(NotificationKeys::userCancelled);
    // Only a real bool counts: the string "true", which toBool would accept, is read as false. The
    // value is taken now because the queued call must not hold on to the notification.
    const bool userCancelled = value.typeId() == QMetaType::Bool && value.toBool();
    QMetaObject::invokeMethod(
        this,
        [this, userCancelled] {
            // Should an event loop run inside toggleRecording, the next queued request is dropped
            // instead of toggling a second time in the middle of the first.
            if (isProcessingToggleRequest_)
                return;
            isProcessingToggleRequest_ = true;
            toggleRecording(userCancelled);
            isProcessingToggleRequest_ = false;
        },
        Qt::QueuedConnection);
}

void AppCoordinator::registerHotkeys() {
    DictationHotkeys* hotkeys = services_.hotkeys;
    if (!hotkeys)
        return;
    hotkeys->registerShortcut(
        DictationShortcut::holdToRecord, [this] { Q_EMIT holdToRecordPressed(); },
        [this] { Q_EMIT holdToRecordReleased(); });
    hotkeys->registerShortcut(
        DictationShortcut::holdToRecordSecondaryLanguage, [this] { secondaryLanguagePressed(); },
        [this] { secondaryLanguageReleased(); });
    hotkeys->registerShortcut(
        DictationShortcut::tolvaEdit,
        [this] {
            smartkeyPressed("tool_ai_edit_enabled", chatProviders, &AppCoordinator::pendingTolvaEdit_,
                            DictationShortcut::tolvaEdit);
        },
        [this] { smartkeyReleased(&AppCoordinator::pendingTolvaEdit_); });
    hotkeys->registerShortcut(
        DictationShortcut::tolvaAssistant,
        [this] {
            smartkeyPressed("tool_assistant_enabled", chatProviders, &AppCoordinator::pendingTolvaAssistant_,
                            DictationShortcut::tolvaAssistant);
        },
        [this] { smartkeyReleased(&AppCoordinator::pendingTolvaAssistant_); });
    hotkeys->registerShortcut(
        DictationShortcut::tolvaPerplexity,
        [this] {
            smartkeyPressed("tool_perplexity_enabled", {"perplexity"},
                            &AppCoordinator::pendingTolvaPerplexity_, DictationShortcut::tolvaPerplexity);
        },
        [this] { smartkeyReleased(&AppCoordinator::pendingTolvaPerplexity_); });
}

void AppCoordinator::reregisterHotkeys() {
    if (services_.hotkeys)
        services_.hotkeys->releaseHoldToRecord();
    registerHotkeys();
}

void AppCoordinator::secondaryLanguagePressed() {
    // With "en" set and "es" as secondary, a press puts "en" in the cache and makes "es" the
    // language; the release schedules the way back.
    defaults_.setValue(primaryLanguageCacheKey, defaults_.stringValue(languageKey, "en"));
    const QString secondary = defaults_.stringValue(secondaryLanguageKey, "es");
    defaults_.setValue(languageKey, secondary);
    // Set before the signal, because the queued press handler takes the language from here.
    pendingLanguage_ = secondary;
    Q_EMIT holdToRecordPressed();
}

void AppCoordinator::secondaryLanguageReleased() {
    Q_EMIT holdToRecordReleased();
    delayed_.after(languageRestoreDelayMs, [this] {
        const QVariant primary = defaults_.value(primaryLanguageCacheKey);
        if (primary.isValid())
            defaults_.setValue(languageKey, primary.toString());
    });
}

// Press and release share one implementation for the three smartkeys; the member pointer says
// which pending flag belongs to the key. The press counts only when the tool is switched on and
// one of the providers is verified.
void AppCoordinator::smartkeyPressed(const QString& toolSwitch, const QStringList& providers,
                                     bool AppCoordinator::*pending, DictationShortcut shortcut) {
    const bool enabled = defaults_.boolValue(toolSwitch, false);
    QPointer self(this);
    // The answer comes through a callback, possibly after the coordinator is gone, hence the
    // guarded pointer.
    services_.engines.anyProviderVerified(providers, [self, enabled, pending, shortcut](bool hasKey) {
        if (!self)
            return;
        if (enabled && hasKey) {
            self->*pending = true;
            Q_EMIT self->holdToRecordPressed();
            return;
        }
        // Shown in a later turn, so the alert does not open inside the provider check's callback.
        QMetaObject::invokeMethod(
            self, [self, shortcut, enabled, hasKey] { self->showSmartkeyAlert(shortcut, enabled, hasKey); },
            Qt::QueuedConnection);
    });
}

void AppCoordinator::smartkeyReleased(bool AppCoordinator::*pending) {
    // Without its flag the key has started nothing, so its release must not stop a recording begun
    // in another way.
    if (this->*pending)
        Q_EMIT holdToRecordReleased();
}

void AppCoordinator::showSmartkeyAlert(DictationShortcut shortcut, bool toolEnabled, bool hasAPIKey) {
    DictationAlert alert;
    if (shortcut == DictationShortcut::tolvaEdit)
        alert = DictationAlerts::tolvaEditNotConfigured(toolEnabled, hasAPIKey);
    else if (shortcut == DictationShortcut::tolvaAssistant)
        alert = DictationAlerts::toolNotConfigured("Tolva Assistant", toolEnabled, hasAPIKey, false);
    else
        alert = DictationAlerts::toolNotConfigured("Tolva Perplexity", toolEnabled, hasAPIKey, true);
    QPointer self(this);
    services_.feedback.showAlert(alert, [self, hasAPIKey](int button) {
        // Only button 0 leads on to the main window; any other answer just closes the alert.
        if (!self || button != 0)
            return;
        Q_EMIT self->mainWindowRequested();
        // Stored before the settings screen is requested, so the tab is already known when the
        // screen opens. With a key present only the switch is off, and the tools screen is
        // requested instead.
        if (!hasAPIKey)
            self->defaults_.setValue("pendingSettingsTab", "providers");
        self->delayed_.after(300, [self, hasAPIKey] {
            if (self)
                Q_EMIT self->screenRequested(hasAPIKey ? DictationScreen::tools : DictationScreen::settings);
        });
    });
}

// Recording control.

void AppCoordinator::toggleRecording(bool userCancelled) {
    if (services_.engines.isLocalModeEnabled() && !services_.engines.ensureUsableLocalModel()) {
        showLocalModelMissing();
        return;
    }
    switch (appState_.kind()) {
    // A finished dictation passes through idle first, which retires its timers before the new one
    // starts.
    case AppState::Kind::success:
    case AppState::Kind::error:
        setAppState(AppState::idle());
        isCancelled_ = false;
        hideRecordingIndicator();
        startRecording();
        break;
    case AppState::Kind::idle:
        isCancelled_ = false;
        startRecording();
        break;
    case AppState::Kind::recording:
        // A cancelled recording still goes through the ordinary stop; the flag is what tells the
        // later steps apart.
        if (userCancelled)
            isCancelled_ = true;
        stopRecording();
        break;
    case AppState::Kind::processing:
        isCancelled_ = true;
        abandonCommands();
        endUndelivered();
        setAppState(AppState::idle());
        hideRecordingIndicator();
        break;
    // A queued dictation ignores the toggle and stays under its watchdog.
    case AppState::Kind::queued:
        break;
    }
}

void AppCoordinator::showLocalModelMissing() {
    QMetaObject::invokeMethod(
        this,
        [this] {
            services_.engines.navigateToLocalModels();
            Q_EMIT screenRequested(DictationScreen::settings);
            services_.feedback.showAlert(DictationAlerts::noLocalModelSelected(), [](int) {});
        },
        Qt::QueuedConnection);
}

void AppCoordinator::handleHoldToRecordPressed() {
    // Taken even when the state refuses the press, so a secondary language cannot carry over to a
    // later ordinary press.
    const std::optional<QString> language = std::exchange(pendingLanguage_, std::nullopt);
    if (appState_.is(AppState::Kind::idle) || appState_.is(AppState::Kind::success) ||
        appState_.is(AppState::Kind::error))
        startRecording(language);
}

void AppCoordinator::handleHoldToRecordReleased() {
    if (appState_.is(AppState::Kind::recording))
        stopRecording();
}

void AppCoordinator::startRecording(const std::optional<QString>& language) {
    isCancelled_ = false;
    ++rewriteGeneration_;
    if (isStartingRecording_)
        return;
    // The state turns to recording only when the recorder answers, so this flag turns away a
    // second start until then. It is released by time, 200 ms after the start, whatever the
    // recorder reports.
    isStartingRecording_ = true;
    lockedLanguage_ = language;

    const bool isLocal = services_.engines.shouldUseLocalTranscription();
    // Must be set before the next line, which dereferences the optional.
    lockedTranscriptionMode_ = isLocal ? TranscriptionMode::local : TranscriptionMode::cloud;
    services_.feedback.setIndicatorRecording(true, *lockedTranscriptionMode_);
    services_.feedback.showIndicator(true, false, isLocal);
    cancelHideTask();
    services_.feedback.playStartSound();

    // The recorder before the clipboard: the clipboard is saved and the selection captured while it
    // records, so a slow clipboard owner costs no words.
    startRecorder();
    // Off by default: the clipboard is then backed up for restoring. When the dictated text is to
    // stay there, an older backup is dropped instead.
    if (defaults_.boolValue(QString::fromLatin1(alsoKeepOnClipboardKey), false))
        services_.delivery.clearGlobalClipboardBackup();
    else
        services_.delivery.preserveGlobalClipboard();
    services_.delivery.captureSelectedText();
    delayed_.after(startGuardMs, [this] { isStartingRecording_ = false; });
}

void AppCoordinator::startRecorder() {
    QPointer self(this);
    services_.recorder.startRecording([self](bool started) {
        if (!self)
            return;
        if (started) {
            self->setAppState(AppState::recording());
            // Queued, so it follows the indicator call that the state write has just made. A local
            // engine is told that it is recording; for the cloud the indicator is shown again.
            QMetaObject::invokeMethod(
                self,
                [self] {
                    if (self->services_.engines.shouldUseLocalTranscription())
                        self->services_.engines.setLocalRecording(true);
                    else
                        self->services_.feedback.showIndicator(true, false, false);
                },
                Qt::QueuedConnection);
            return;
        }
        self->endUndelivered();
        self->setAppState(AppState::error(QStringLiteral("Failed to start recording")));
        // The error state has already hidden the indicator. Repeating this for a local engine
        // would post its completion notification twice.
        if (!self->services_.engines.shouldUseLocalTranscription())
            self->hideRecordingIndicator();
    });
}

void AppCoordinator::stopRecording() {
    // Taken before the length check, so a request refused as too short counts as well.
    // Milliseconds become seconds: 12500 gives 12.5.
    recordingStopTime_ = clock_.monotonicMs() / 1000.0;
    const double duration = services_.recorder.currentTime();
    if (duration < settings_->minimumRecordingDuration())
        return;
    services_.feedback.playStopSound();
    // Written before the recorder is asked to stop, so the watchdog also covers the time the
    // recorder needs to finish, and another toggle meanwhile finds processing instead of
    // recording.
    setAppState(AppState::processing());
    if (services_.engines.shouldUseLocalTranscription()) {
        services_.engines.setLocalRecording(false);
        services_.engines.setLocalProcessing(true);
        post(Notifications::localProcessingStarted);
    } else {
        services_.feedback.showIndicator(false, true, false);
    }
    QPointer self(this);
    // Processing starts only once the recorder reports that it has stopped, and not at all if the
    // coordinator has been destroyed by then.
    services_.recorder.stopRecording([self] {
        if (self)
            self->processRecording();
    });
}
