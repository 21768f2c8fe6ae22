/*
 * Answers the coordinator's questions about models and providers, and sends each recording down
 * the local or the cloud road. Simple state calls go straight to the local transcription
 * coordinator, while transcribe picks the model and leaves the engine work to TranscriptionRoad.
 * Results come back through done callbacks, which can run before the call returns when there is
 * nothing to wait for. Saving to the history is a separate call that transcribe does not make.
 */
#include "session/LiveDictationEngines.h"

#include "core/StoredValue.h"
#include "core/WhenReady.h"
#include "history/LocalTranscriptionManager.h"
#include "models/LocalModelChoice.h"
#include "models/UnifiedModelManager.h"
#include "providers/ProviderVerification.h"
#include "transcription/LocalTranscriptionCoordinator.h"
#include "transcription/WhisperService.h"

#include <QFutureWatcher>
#include <QPointer>
#include <QUrl>

// The road copies its own set of references from the parameter, so it does not depend on
// services_.
LiveDictationEngines::LiveDictationEngines(Services services, QObject* parent)
    : QObject(parent), services_(services), road_(services.road) {}

bool LiveDictationEngines::shouldUseLocalTranscription() const {
    return services_.local.shouldUseLocalTranscription();
}

bool LiveDictationEngines::isLocalModeEnabled() const {
    return services_.local.isLocalModeEnabled();
}

void LiveDictationEngines::setLocalRecording(bool recording) {
    services_.local.setRecording(recording);
}

void LiveDictationEngines::setLocalProcessing(bool processing) {
    services_.local.setProcessing(processing);
}

// Tries the cheapest answer first: a local model that is ready, then a switch to local mode, then
// a search of the catalogue. May change the selected model as a side effect.
bool LiveDictationEngines::ensureUsableLocalModel() {
    UnifiedModelManager& models = services_.models;
    if (models.isLocalModelReady() || models.switchToLocalMode())
        return true;
    for (const UnifiedModel& model : models.availableModels()) {
        if (model.type == UnifiedModelType::cloud)
            continue;
        // The first installed model in list order wins, so the order of availableModels decides
        // which one gets selected.
        if (model.hasInstalledFiles(models.sources())) {
            models.selectModel(model);
            return true;
        }
    }
    return false;
}

void LiveDictationEngines::navigateToLocalModels() {
    services_.local.navigateTo(LocalTranscriptionView::modelManagement);
}

// Checks one provider at a time and calls itself with the remaining ids, so the first verified one
// ends the search. With ids a, b, c and only b verified, a and b are checked, done(true) follows
// and c is never asked. An empty list, given or reached at the end, yields done(false).
void LiveDictationEngines::anyProviderVerified(const QStringList& providerIds,
                                               std::function<void(bool)> done) {
    if (providerIds.isEmpty()) {
        done(false);
        return;
    }
    const QString first = providerIds.first();
    const QStringList rest = providerIds.mid(1);
    QPointer self(this);
    whenReady(this,
              ProviderVerification::checkProviderVerified(first, services_.keychain, services_.defaults),
              [self, rest, done](bool verified) {
                  // Once this object is gone no further check can start, so done gets the result
                  // at hand.
                  if (verified || !self)
                      done(verified);
                  else
                      self->anyProviderVerified(rest, done);
              });
}

void LiveDictationEngines::transcribe(const QString& audioFile, TranscriptionMode mode,
                                      const std::optional<QString>& language,
                                      std::function<void(EngineResult)> done) {
    const std::optional<UnifiedModel> selected = services_.models.selectedModel();
    if (mode == TranscriptionMode::local) {
        QPointer self(this);
        // A failed local run clears both the recording and the processing flag before done is
        // told. A successful run leaves them as they are, for the caller to reset. done is called
        // even when this object no longer exists.
        road_.transcribeLocally(audioFile, selected, language, [self, done](EngineResult result) {
            if (self && !result) {
                self->setLocalRecording(false);
                self->setLocalProcessing(false);
            }
            done(std::move(result));
        });
        return;
    }
    // A selected local model cannot serve a cloud recording, so the default cloud model stands in
    // for it, as it does when nothing is selected.
    std::optional<UnifiedModel> model = selected && selected->type == UnifiedModelType::cloud
                                            ? selected
                                            : services_.models.defaultCloudModel();
    if (!model) {
        // Reported at once, without a request; 404 falls outside the codes userMessage words
        // specially.
        done(std::unexpected(TranscriptionFailure::apiError(
            404, "No transcription service available. Please select a model.")));
        return;
    }
    road_.transcribeInCloud(audioFile, *model, language, std::move(done));
}

void LiveDictationEngines::saveTranscription(const QString& text, const std::optional<QString>& audioFile,
                                             double duration, TranscriptionSource source) {
    // Looked up at saving time, and passed on whatever the source is. Without a default model the
    // row carries no model name.
    const std::optional<WhisperModel> model = services_.localModels.defaultModel();
    services_.history.saveNewTranscription(
        {.text = text,
         .audioFile = audioFile ? std::optional(QUrl::fromLocalFile(*audioFile)) : std::nullopt,
         .duration = duration,
         .source = source,
         .localModel = model ? std::optional(model->name) : std::nullopt});
}
