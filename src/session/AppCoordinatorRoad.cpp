// The dictation's road after the recorder has stopped: the engine, post-processing, delivery and the one
// save to the history. The rest of AppCoordinator (state, wiring, recording control) is in
// AppCoordinator.cpp.
#include "session/AppCoordinator.h"

#include "commands/ReplyWaits.h"
#include "commands/VoiceCommands.h"
#include "core/Notifications.h"
#include "core/WhenReady.h"
#include "modes/ModeProcessingService.h"
#include "platform/Clock.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "session/DictationEngines.h"
#include "session/DictationFeedback.h"
#include "session/TextDelivery.h"
#include "session/TranscriptCleanup.h"
#include "tools/DictionaryManager.h"
#include "tools/ToolSettingsManager.h"

#include <QPointer>

namespace {

constexpr auto cleanUpDictationKey = "cleanUpDictation";

const QString emptyTranscriptMessage = QStringLiteral("Transcription was empty. Please try recording again.");

bool isToolEnabled(const ToolSettingsManager* tools, const QString& toolId) {
    const auto setting = tools ? tools->getToolSetting(toolId) : std::nullopt;
    return setting && setting->isEnabled;
}

} // namespace

void AppCoordinator::processRecording() {
    const std::optional<QString> file = services_.recorder.recordedFileURL();
    if (!isCancelled_ && !services_.recorder.heardSpeech()) {
        handleTranscriptionFailure(TranscriptionFailure::noSpeech());
        return;
    }
    if (!file) {
        endUndelivered();
        setAppState(AppState::error(QStringLiteral("No audio file was created")));
        hideRecordingIndicator();
        return;
    }
    if (isCancelled_) {
        finishCancelled();
        return;
    }
    setAppState(AppState::processing());
    QPointer self(this);
    const TranscriptionMode road = lockedTranscriptionMode_.value_or(TranscriptionMode::cloud);
    services_.engines.transcribe(
        *file, road, lockedLanguage_, [self, file, road](const EngineResult& result) {
            if (!self)
                return;
            if (result)
                self->unsaved_ = UnsavedDictation{result->text, file, result->duration, road};
            if (self->isCancelled_)
                self->finishCancelled();
            else if (!result)
                self->handleTranscriptionFailure(result.error());
            else
                self->postProcess(result->text, result->duration);
        });
}

void AppCoordinator::handleTranscriptionFailure(const TranscriptionFailure& error) {
    lockedTranscriptionMode_.reset();
    endUndelivered();
    setAppState(AppState::error(error.userMessage()));
    cancelHideTask();
    hideRecordingIndicator();
    // Back to idle only if nothing has happened since: a dictation started meanwhile keeps its state.
    const quint64 generation = errorGeneration_;
    delayed_.after(errorResetMs, [this, generation] {
        if (errorGeneration_ == generation)
            setAppState(AppState::idle());
    });
}

bool AppCoordinator::isFastModeEnabled() const {
    return isToolEnabled(services_.toolSettings, QStringLiteral("fast_mode"));
}

bool AppCoordinator::isReturnModeEnabled() const {
    return isToolEnabled(services_.toolSettings, QStringLiteral("return_mode"));
}

void AppCoordinator::postProcess(const QString& text, std::optional<double> duration) {
    lockedTranscriptionMode_.reset();
    if (isCancelled_) {
        finishCancelled();
        return;
    }
    const bool fast = isFastModeEnabled();
    const bool returnMode = isReturnModeEnabled();

    QString result = text;
    bool smartkey = true;
    if (std::exchange(pendingTolvaEdit_, false))
        result = "tolva edit " + result;
    else if (std::exchange(pendingTolvaAssistant_, false))
        result = "tolva assistant " + result;
    else if (std::exchange(pendingTolvaPerplexity_, false))
        result = "tolva perplexity " + result;
    else
        smartkey = false;

    // Fast mode skips the rewrite; a smartkey's command still runs, since the user pressed it to ask for it.
    if ((fast && !(smartkey && services_.commands)) || (!services_.modes && !services_.commands)) {
        finishPostProcess(text, duration, returnMode, false);
        return;
    }
    // A slow model must not lose the dictation: the unrewritten text goes out before the watchdog fires.
    const bool watched = processingWatchdogTask_ && processingWatchdogTask_->isActive();
    const qint64 deadline =
        watched ? watchdogDeadlineMs_ : clock_.monotonicMs() + qint64(processingWatchdogSeconds * 1000);
    const qint64 left = std::max<qint64>(0, deadline - clock_.monotonicMs());
    const qint64 budget = std::max<qint64>(0, left - rewriteMarginMs);
    const quint64 generation = ++rewriteGeneration_;
    const auto settle = [this, generation, duration, returnMode](const QString& rewritten,
                                                                 bool handledCommand) {
        if (rewriteGeneration_ != generation)
            return;
        ++rewriteGeneration_;
        commandWaits_.reset();
        if (isCancelled_) {
            finishCancelled();
            return;
        }
        finishPostProcess(rewritten, duration, returnMode, handledCommand);
    };
    if (services_.commands) {
        // Every reply the commands wait for is given up when the watchdog would end the dictation, and
        // aborted when it does; the generation keeps a late result from being pasted.
        abandonCommands();
        commandWaits_ = std::make_shared<ReplyWaits>(QDeadlineTimer(left + commandWaitGraceMs));
        // The requests the job leaves running once it has ended (a new note's naming, a new task's title)
        // are bounded by the same deadline.
        delayed_.after(int(left + commandWaitGraceMs), [waits = commandWaits_] { waits->abandon(); });
        const SelectionCapture capture = services_.delivery.selectionCapture();
        whenReady(this,
                  services_.commands->run({.text = result,
                                           .capturedSelectedText = capture.capturedSelectedTextForCopy,
                                           .isEditingSelection = capture.counts(),
                                           .modeBudgetMs = int(budget),
                                           .rewrite = !fast,
                                           .waits = commandWaits_}),
                  [settle](const VoiceCommands::Outcome& outcome) {
                      settle(outcome.text, outcome.handledCommand);
                  });
        return;
    }
    QFuture<QString> rewriting = services_.modes->processText(result);
    whenReady(this, rewriting, [settle](const QString& rewritten) { settle(rewritten, false); });
    // Given up at the budget, its request aborted.
    delayed_.after(int(budget), [settle, result, rewriting]() mutable {
        if (!rewriting.isFinished())
            rewriting.cancel();
        settle(result, false);
    });
}

void AppCoordinator::finishPostProcess(QString result, std::optional<double> duration, bool returnMode,
                                       bool handledCommand) {
    if (defaults_.boolValue(cleanUpDictationKey, false))
        result = filterFillerWords(result);
    result = DictionaryManager::applyDictionaryWords(result, defaults_);
    deliverText(result, duration, returnMode, handledCommand);
}

void AppCoordinator::deliverText(const QString& final, std::optional<double> duration, bool returnMode,
                                 bool handledCommand) {
    if (isCancelled_) {
        endUndelivered();
        setAppState(AppState::idle());
        return;
    }
    transcribedText_ = final;
    saveDictation(final);

    QVariantMap userInfo{{NotificationKeys::text, final},
                         {NotificationKeys::isLocalTranscription, services_.engines.isLocalModeEnabled()}};
    if (duration)
        userInfo.insert(NotificationKeys::duration, *duration);
    NotificationCenter::shared().post(Notifications::transcriptionReceived, nullptr, userInfo);
    if (services_.engines.shouldUseLocalTranscription())
        NotificationCenter::shared().post(Notifications::localProcessingCompleted);

    setAppState(AppState::success(final));
    const bool captured = services_.delivery.selectionCapture().counts();
    TextDelivery& delivery = services_.delivery;

    // A command that did its work (a note or task stored, a note copied) has nothing to paste and the
    // clipboard was never changed; its own notices tell the user.
    if (handledCommand && final.trimmed().isEmpty()) {
        delivery.clearSelectionCapture();
        setAppState(AppState::idle());
        cancelHideTask();
        return;
    }
    if (final.trimmed().isEmpty()) {
        setAppState(AppState::error(emptyTranscriptMessage));
        delivery.scheduleClipboardRestore(0.01);
        return;
    }

    const auto putClipboardBack = [this, &delivery, captured] {
        if (defaults_.boolValue(QString::fromLatin1(alsoKeepOnClipboardKey), false)) {
            delivery.clearGlobalClipboardBackup();
            delivery.clearSelectionCapture();
        } else if (captured) {
            delivery.restoreOriginalClipboard();
        } else {
            delivery.scheduleClipboardRestore(0.01);
        }
    };

    // The clipboard service waits 0.2 s itself before Ctrl+V, which lands at 0.2 s; the restore and
    // Return keep their times of 0.7 s and 0.75 s. All of it waits for the clipboard of this start to be
    // read, which a slow owner can hold up to the read's deadline.
    delivery.afterClipboardSaved([self = QPointer<AppCoordinator>(this), final, putClipboardBack, returnMode,
                                  &delivery] {
        if (!self)
            return;
        delivery.copyToClipboard(final, true);
        delivery.pasteAtCursor(false);
        self->delayed_.after(pasteDelayMs + restoreDelayMs, [self, putClipboardBack, returnMode, &delivery] {
            putClipboardBack();
            // One Return per dictation: when the paste has pressed it already, return mode adds none.
            if (returnMode && !delivery.pastePressesReturn())
                self->delayed_.after(returnDelayMs, [&delivery] { delivery.simulateReturnKey(); });
        });
    });

    setAppState(AppState::idle());
    cancelHideTask();
    if (!services_.engines.shouldUseLocalTranscription()) {
        delayed_.after(restoreDelayMs, [this] {
            if (appState_.is(AppState::Kind::idle))
                hideRecordingIndicator();
        });
    }
}

// The one save of a dictation, once it has ended. The local road keeps the engine's own text, delivered or
// not; the cloud road keeps the text it delivered, and nothing when it delivered none: a command that did
// its work leaves no text for the history.
void AppCoordinator::saveDictation(const std::optional<QString>& delivered) {
    const std::optional<UnsavedDictation> dictation = std::exchange(unsaved_, std::nullopt);
    if (!dictation)
        return;
    const double seconds = dictation->duration.value_or(0.0);
    if (dictation->road == TranscriptionMode::local)
        services_.engines.saveTranscription(dictation->transcript, dictation->audioFile, seconds,
                                            TranscriptionSource::local);
    else if (delivered && !delivered->trimmed().isEmpty())
        services_.engines.saveTranscription(*delivered, dictation->audioFile, seconds,
                                            TranscriptionSource::remote);
}
