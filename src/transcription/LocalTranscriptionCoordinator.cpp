/*
 * Keeps the on-device transcription state in memory, announces its changes by signals, and ties
 * together the model table, the current model choice and the engine front. Table work is queued on
 * a pool with one thread, and a follow-up callback then updates the memory state from its result.
 * Choosing a model passes through selectLocalModel, which rewrites the default marks first and
 * tells the other two objects only once the row is stored. shouldUseLocalTranscription reads the
 * resulting state to route a recording.
 */
#include "transcription/LocalTranscriptionCoordinator.h"

#include "core/StoredValue.h"
#include "core/WhenReady.h"
#include "models/LocalModelChoice.h"
#include "models/ModelCatalogueStore.h"
#include "models/ModelFiles.h"
#include "models/UnifiedModelManager.h"
#include "platform/UserDefaults.h"
#include "transcription/WhisperService.h"

#include <QCoreApplication>
#include <QtConcurrent/QtConcurrentRun>

LocalTranscriptionCoordinator::LocalTranscriptionCoordinator(ModelCatalogueStore& database,
                                                             LocalModelChoice& choice,
                                                             WhisperService& whisper, UserDefaults& defaults,
                                                             QObject* parent)
    : QObject(parent), database_(database), choice_(choice), whisper_(whisper), defaults_(defaults) {
    // One thread keeps the table jobs in the order they were queued. If A is chosen and then B,
    // A's job ends before B's clears A's mark; overlapping jobs could leave both marked.
    worker_.setMaxThreadCount(1);
    loadState();
    // The setup check only ever turns the flag on.
    setupCheck_ = whenReadyThen(
        this,
        QtConcurrent::run(&worker_,
                          [this] {
                              const auto rows = database_.getAllModels();
                              // A failed read counts as nothing downloaded, which leaves the flag
                              // as loadState set it.
                              if (!rows)
                                  return false;
                              return std::any_of(rows->cbegin(), rows->cend(),
                                                 [](const WhisperModel& row) { return row.isDownloaded; });
                          }),
        [this](bool anyDownloaded) {
            if (anyDownloaded)
                markSetupCompleted();
        });
}

LocalTranscriptionCoordinator::~LocalTranscriptionCoordinator() {
    // Queued jobs use this object and the database through it, so they must end before the members
    // go.
    worker_.waitForDone();
}

void LocalTranscriptionCoordinator::setLocalModeEnabled(bool enabled) {
    if (isLocalModeEnabled_ == enabled)
        return;
    isLocalModeEnabled_ = enabled;
    Q_EMIT isLocalModeEnabledChanged();
}

void LocalTranscriptionCoordinator::setSelectedView(LocalTranscriptionView view) {
    if (selectedView_ == view)
        return;
    selectedView_ = view;
    Q_EMIT selectedViewChanged();
}

void LocalTranscriptionCoordinator::setUnifiedSelection(UnifiedSelection selection) {
    unifiedSelection_ = std::move(selection);
}

void LocalTranscriptionCoordinator::markSetupCompleted() {
    // Written before the early return, so the stored setting becomes true even if the flag in
    // memory already is.
    defaults_.setValue(QString::fromLatin1(setupCompletedKey), true);
    if (hasCompletedLocalSetup_)
        return;
    hasCompletedLocalSetup_ = true;
    Q_EMIT hasCompletedLocalSetupChanged();
}

// Unlike markSetupCompleted, this can also turn the setup flag off, since it takes over whatever
// the settings hold.
void LocalTranscriptionCoordinator::loadState() {
    setLocalModeEnabled(defaults_.boolValue(QString::fromLatin1(enabledKey)));
    const bool completed = defaults_.boolValue(QString::fromLatin1(setupCompletedKey));
    if (completed != hasCompletedLocalSetup_) {
        hasCompletedLocalSetup_ = completed;
        Q_EMIT hasCompletedLocalSetupChanged();
    }
}

void LocalTranscriptionCoordinator::navigateTo(LocalTranscriptionView view) {
    setSelectedView(view);
}

QFuture<LocalTranscriptionCoordinator::SaveResult>
LocalTranscriptionCoordinator::selectLocalModel(const WhisperModel& model) {
    // The job runs after this call may have returned, so it works on its own copy and not on the
    // caller's reference.
    WhisperModel chosen = model;
    chosen.isDefault = true;
    return whenReadyThen(this,
                         QtConcurrent::run(&worker_,
                                           [this, chosen]() -> SaveResult {
                                               // Every other row loses the mark; a failed read or write of
                                               // those is no reason to refuse the choice.
                                               if (const auto rows = database_.getAllModels()) {
                                                   for (WhisperModel row : *rows) {
                                                       // The chosen row is left to the save below, whose
                                                       // result alone decides success. With A as default
                                                       // and B chosen, A is written without the mark, then
                                                       // B with it.
                                                       if (row.id == chosen.id)
                                                           continue;
                                                       row.isDefault = false;
                                                       static_cast<void>(database_.saveModel(row));
                                                   }
                                               }
                                               return database_.saveModel(chosen);
                                           }),
                         [this, chosen](const SaveResult& saved) {
                             if (saved) {
                                 choice_.setDefaultModel(chosen);
                                 whisper_.selectModel(chosen);
                             }
                             return saved;
                         });
}

void LocalTranscriptionCoordinator::localModelChosen(const WhisperModel& model) {
    // The engine front gets the model at once, without waiting for the table, and keeps it if the
    // save fails. A successful save hands it over a second time.
    whisper_.selectModel(model);
    selectLocalModel(model);
}

void LocalTranscriptionCoordinator::localModelRestored(const WhisperModel& model) {
    whisper_.selectModel(model);
    // Preloading waits for the save to end, so it comes after the second selectModel that a
    // successful save makes.
    whenReady(this, selectLocalModel(model), [this](const SaveResult&) { whisper_.preloadModel(); });
}

bool LocalTranscriptionCoordinator::shouldUseLocalTranscription() const {
    if (!isLocalModeEnabled_)
        return false;
    // A model from the unified catalogue settles the answer alone: if it is not a local one, the
    // result is false even with a local model installed. The own choice below counts only when
    // there is no such model. The check for an unset function matters, since calling an empty
    // std::function throws.
    if (const auto unified = unifiedSelection_ ? unifiedSelection_() : std::nullopt)
        return unified->type == UnifiedModelType::local && unified->isAvailable(choice_.sources());
    const auto model = choice_.selectedModel();
    return model && ModelFiles::isInstalled(StoredValue::uuidText(model->id), choice_.sources());
}
