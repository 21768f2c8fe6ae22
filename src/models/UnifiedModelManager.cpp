/*
 * Keeps the model catalogue and the current selection, and carries the selection over from one run
 * to the next. Startup builds the catalogue, reads the previous models and then restores the
 * stored selection or picks a default. Later choices go through selectModel, which ends in accept
 * or refuse. Accepting updates memory first, queues the database writes on a single worker thread
 * and then informs the engines. A generation counter lets a slow key check notice that a newer
 * choice has replaced it.
 */
#include "models/UnifiedModelManager.h"

#include "core/Notifications.h"
#include "core/StoredValue.h"
#include "core/TranscriptionLog.h"
#include "core/WhenReady.h"
#include "models/ModelCatalogueStore.h"
#include "models/UnifiedModelRegistry.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "providers/KeychainManager.h"
#include "providers/ProviderType.h"
#include "providers/ProviderVerification.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// defaultLocalModel tries this identifier before it looks at any isDefault flag.
constexpr const char* defaultLocalModelId = "00000000-0000-0000-0000-000000000004";

// A finished future for paths that settle at once, so callers can chain on every result alike. A
// QPromise destroyed without finish() would leave its future cancelled.
QFuture<void> done() {
    QPromise<void> promise;
    promise.start();
    promise.finish();
    return promise.future();
}

// restoreSelectedModel decodes this same JSON when the stored identifier is no longer in the
// catalogue.
QByteArray encoded(const UnifiedModel& model) {
    return QJsonDocument(model.toJson()).toJson(QJsonDocument::Compact);
}

QString idText(const UnifiedModel& model) {
    return StoredValue::uuidText(model.id);
}

// True also means that cloudConnection has a value, which selectModel and refreshSelection rely on
// when they read its providerId.
bool needsVerifiedKey(const UnifiedModel& model) {
    return model.type == UnifiedModelType::cloud && model.cloudConnection &&
           model.cloudConnection->requiresAPIKey;
}

// The first text contained in modelId wins, so the versioned names must stand before plain
// "large". "large-v3-turbo" gives largeV3, but would give large if that rule came first. An
// identifier that matches nothing, such as "qwen3-asr-base", counts as base.
WhisperModelType modelTypeFor(const QString& modelId) {
    const std::pair<const char*, WhisperModelType> rules[] = {
        {"tiny", WhisperModelType::tiny},        {"small", WhisperModelType::small},
        {"medium", WhisperModelType::medium},    {"large-v3", WhisperModelType::largeV3},
        {"large-v2", WhisperModelType::largeV2}, {"large", WhisperModelType::large},
    };
    for (const auto& [needle, type] : rules) {
        if (modelId.contains(QLatin1String(needle)))
            return type;
    }
    return WhisperModelType::base;
}

} // namespace

UnifiedModelManager::UnifiedModelManager(ModelCatalogueStore& database, KeychainManager& keychain,
                                         UserDefaults& defaults, const ModelSources& sources,
                                         LocalEngineSelection* engines, QObject* parent)
    : QObject(parent), database_(database), keychain_(keychain), defaults_(defaults), sources_(sources),
      engines_(engines) {
    // With one thread the jobs run one after another in the order they were queued, so a later
    // save cannot be overtaken by an earlier one.
    databaseWorker_.setMaxThreadCount(1);
    setupObservers();
    // Held by shared_ptr because QPromise cannot be copied and must outlive this constructor until
    // the last startup step finishes it.
    auto started = std::make_shared<QPromise<void>>();
    started->start();
    startup_ = started->future();
    // Queued, so nothing loads before control returns to the event loop. The creator can connect
    // to the signals before the first one is emitted.
    QMetaObject::invokeMethod(
        this,
        [this, started] {
            // The catalogue must be there first, since both following steps look up stored
            // identifiers in it. startup_ finishes only after the selection is restored or a
            // default was tried.
            loadModels();
            whenReadyThen(this, loadPreviousModels(), [this] { return restoreSelectedModel(); })
                .unwrap()
                .then([started] { started->finish(); });
        },
        Qt::QueuedConnection);
}

UnifiedModelManager::~UnifiedModelManager() {
    // Queued jobs use this object and database_, so they have to end before the members go away.
    databaseWorker_.waitForDone();
}

void UnifiedModelManager::setupObservers() {
    NotificationCenter& center = NotificationCenter::shared();
    center.addObserver(Notifications::modelDownloadCompleted, this, [this](const Notification&) {
        // The flag goes up at once and the catalogue is rebuilt in a later turn of the event loop,
        // where loadModels lowers it again.
        setLoadingModels(true);
        QMetaObject::invokeMethod(
            this, [this] { loadModels(); }, Qt::QueuedConnection);
    });
    // A changed provider may have lost its key, so the current cloud selection is verified again.
    center.addObserver(Notifications::providerConfigurationChanged, this,
                       [this](const Notification&) { refreshSelection(); });
}

void UnifiedModelManager::setLoadingModels(bool loading) {
    if (isLoadingModels_ == loading)
        return;
    isLoadingModels_ = loading;
    Q_EMIT isLoadingModelsChanged();
}

// Emits even when the text is unchanged, unlike setLoadingModels, so a second refusal for the same
// reason is announced again.
void UnifiedModelManager::setModelSelectionError(const std::optional<QString>& message) {
    modelSelectionError_ = message;
    Q_EMIT modelSelectionErrorChanged();
}

void UnifiedModelManager::loadModels() {
    // Local models come before cloud models. The order matters to the searches below, which return
    // the first match. selectedModel_ is a separate copy and is not refreshed here.
    availableModels_ = UnifiedModelRegistry::localModels(sources_) + UnifiedModelRegistry::cloudModels();
    Q_EMIT availableModelsChanged();
    setLoadingModels(false);
}

// Returns a copy, which stays valid when loadModels replaces the list.
std::optional<UnifiedModel> UnifiedModelManager::findById(const QString& id) const {
    for (const UnifiedModel& model : availableModels_) {
        if (idText(model) == id)
            return model;
    }
    return std::nullopt;
}

QFuture<void> UnifiedModelManager::loadPreviousModels() {
    return whenReadyThen(
        this,
        QtConcurrent::run(&databaseWorker_,
                          [this] {
                              const auto local =
                                  database_.getPreviousModel(ModelCatalogueStore::previousLocalModelKey);
                              const auto cloud =
                                  database_.getPreviousModel(ModelCatalogueStore::previousCloudModelKey);
                              // A failed read and an empty entry both become nullopt, so a
                              // database error is treated as if no previous model had been stored.
                              // The job only returns values, and the members are set in the
                              // continuation.
                              return std::pair{local ? *local : std::nullopt, cloud ? *cloud : std::nullopt};
                          }),
        [this](const std::pair<std::optional<ModelSelection>, std::optional<ModelSelection>>& stored) {
            // Matched by identifier only: a cloud entry with a new identifier in this run is not found
            // again.
            if (stored.first)
                if (auto model = findById(stored.first->modelId))
                    previousLocalModel_ = model;
            if (stored.second)
                if (auto model = findById(stored.second->modelId))
                    previousCloudModel_ = model;
        });
}

namespace {

// Tells which stored models may be restored from their own JSON when the catalogue does not list
// them.
bool isCustomEndpointModel(const UnifiedModel& model) {
    return model.type == UnifiedModelType::cloud && model.cloudConnection &&
           model.cloudConnection->providerId == ProviderType(ProviderType::custom).toRawValue();
}

} // namespace

// Looks for the stored model by identifier, then by modelId, then takes the stored copy if it
// belongs to a custom endpoint. If all of these fail, a default is chosen. unwrap is needed
// because the continuation itself returns a future.
QFuture<void> UnifiedModelManager::restoreSelectedModel() {
    return whenReadyThen(this,
                         QtConcurrent::run(&databaseWorker_,
                                           [this] {
                                               const auto stored = database_.getSelectedModel();
                                               return stored ? *stored : std::nullopt;
                                           }),
                         [this](const std::optional<ModelSelection>& stored) {
                             std::optional<UnifiedModel> found;
                             if (stored) {
                                 found = findById(stored->modelId);
                                 // Four cloud entries get new identifiers every run: find those by their
                                 // model name.
                                 if (!found && stored->modelData) {
                                     const auto document = QJsonDocument::fromJson(*stored->modelData);
                                     // Damaged or non-object JSON leaves decoded empty. The name
                                     // search then finds nothing and the default is used.
                                     const auto decoded = document.isObject()
                                                              ? UnifiedModel::fromJson(document.object())
                                                              : std::nullopt;
                                     for (const UnifiedModel& model : std::as_const(availableModels_)) {
                                         if (decoded && model.modelId == decoded->modelId) {
                                             // The catalogue's entry is taken, not the decoded
                                             // one, so the selection has this run's identifier and
                                             // current details.
                                             found = model;
                                             break;
                                         }
                                     }
                                     // The catalogue cannot list a model of the user's own endpoint: it
                                     // comes back as it was stored.
                                     if (!found && decoded && isCustomEndpointModel(*decoded))
                                         found = decoded;
                                 }
                             }
                             if (found) {
                                 // Set directly and not through selectModel, so a restored model
                                 // is neither checked for files or a key nor written back to the
                                 // database.
                                 selectedModel_ = found;
                                 Q_EMIT selectedModelChanged();
                                 syncCoordinatorState(*found);
                                 syncWhisperSelection(*found);
                                 return done();
                             }
                             // A choice may have been accepted while the database was being read.
                             // It is kept, and a default is picked only when there is still none.
                             return selectedModel_ ? done() : selectDefault();
                         })
        .unwrap();
}

// Local mode from the last run is honoured only when a local model is usable. The cloud default
// still passes the key check in selectModel, so the selection can stay empty.
QFuture<void> UnifiedModelManager::selectDefault() {
    if (defaults_.boolValue(QString::fromLatin1(LocalEngineSelection::localModeKey)))
        if (const auto local = defaultLocalModel())
            return selectModel(local);
    if (const auto cloud = defaultCloudModel())
        return selectModel(cloud);
    return done();
}

QFuture<void> UnifiedModelManager::selectModel(const std::optional<UnifiedModel>& model) {
    // Every call counts, refused and empty ones too. If cloud model A starts its check as 5 and
    // local model B is then chosen as 6, the answer for A finds 5 != 6 and is dropped.
    const quint64 generation = ++selectionGeneration_;
    if (!model) {
        selectedModel_.reset();
        Q_EMIT selectedModelChanged();
        // Empty texts record that nothing is selected. The remembered previous models stay, so
        // switchToLocalMode can still return to one.
        databaseWorker_.start(
            [this] { static_cast<void>(database_.saveSelectedModel(QString(), QString(), std::nullopt)); });
        return done();
    }

    if (model->type == UnifiedModelType::local) {
        // Tested before isAvailable, which is also false for an unsupported engine and would lead
        // to the message about a missing download.
        if (!model->isSupportedOnThisSystem()) {
            refuse(QString::fromLatin1(notSupportedMessage));
            return done();
        }
        if (!model->isAvailable(sources_)) {
            refuse(QString::fromLatin1(notDownloadedMessage));
            return done();
        }
        accept(*model);
        return done();
    }

    // A cloud model that needs no key is accepted at once, before this call returns.
    if (!needsVerifiedKey(*model)) {
        accept(*model);
        return done();
    }
    const QString refusal = QStringLiteral("API Key required for ") + model->name +
                            QStringLiteral(". Please configure in Settings > Providers.");
    return whenReadyThen(
        this,
        ProviderVerification::checkProviderVerified(model->cloudConnection->providerId, keychain_, defaults_),
        [this, generation, chosen = *model, refusal](bool verified) {
            if (generation != selectionGeneration_)
                return; // a newer choice was made meanwhile
            if (verified)
                accept(chosen);
            else
                refuse(refusal);
        });
}

// Only the error changes. The model selected before the refused choice stays selected.
void UnifiedModelManager::refuse(const QString& message) {
    qCDebug(lcTranscription) << "[UnifiedModelManager] Refused:" << message;
    setModelSelectionError(message);
}

void UnifiedModelManager::rememberSelection(const UnifiedModel& model) {
    // Local and cloud each have their own slot, so choosing a cloud model keeps the last local one
    // to go back to.
    const bool local = model.type == UnifiedModelType::local;
    (local ? previousLocalModel_ : previousCloudModel_) = model;
    const QString key = QString::fromLatin1(local ? ModelCatalogueStore::previousLocalModelKey
                                                  : ModelCatalogueStore::previousCloudModelKey);
    // The texts and the JSON are made here and captured by value, so the worker does not touch the
    // model or the members that may change meanwhile.
    const QString id = idText(model);
    const QString type = toRawValue(model.type);
    const QByteArray json = encoded(model);
    // The previous model is written before the selection, both in call order on the one worker.
    databaseWorker_.start([this, key, id, type, json] {
        // The results are dropped on purpose, so a failed write does not undo the selection in
        // memory.
        static_cast<void>(database_.savePreviousModel(key, id, type, json));
        static_cast<void>(database_.saveSelectedModel(id, type, json));
    });
}

// Listeners connected directly to selectedModelChanged run before the local mode setting and the
// engines are updated, though the remembered model is already in place.
void UnifiedModelManager::accept(const UnifiedModel& model) {
    rememberSelection(model);
    selectedModel_ = model;
    Q_EMIT selectedModelChanged();
    syncCoordinatorState(model);
    if (model.type == UnifiedModelType::local && engines_) {
        // A model without download details gives no record, and the engines are then not told of
        // the choice.
        if (const auto record = makeWhisperModel(model, sources_))
            engines_->localModelChosen(*record);
    }
    qCDebug(lcTranscription) << "[UnifiedModelManager] Selected" << model.name;
}

void UnifiedModelManager::syncCoordinatorState(const UnifiedModel& model) {
    const bool local = model.type == UnifiedModelType::local;
    // Stored even when there are no engines, since selectDefault reads this key on a later start.
    defaults_.setValue(QString::fromLatin1(LocalEngineSelection::localModeKey), local);
    if (engines_)
        engines_->setLocalModeEnabled(local);
}

// The restoring counterpart of the engine call in accept. It reports localModelRestored instead of
// localModelChosen, so the engines can tell a startup from a user's choice.
void UnifiedModelManager::syncWhisperSelection(const UnifiedModel& model) {
    if (model.type == UnifiedModelType::cloud || !engines_)
        return;
    if (const auto record = makeWhisperModel(model, sources_))
        engines_->localModelRestored(*record);
}

// Looks at the files again on each call, so it turns false when the selected model's files have
// been removed.
bool UnifiedModelManager::isLocalModelReady() const {
    return selectedModel_ && selectedModel_->type == UnifiedModelType::local &&
           selectedModel_->isAvailable(sources_);
}

// Goes back to the last local model if it is still usable, otherwise to a default one. selectModel
// settles local models before it returns, so its future can be ignored. False means that no local
// model is usable and the selection is unchanged.
bool UnifiedModelManager::switchToLocalMode() {
    if (previousLocalModel_ && previousLocalModel_->isAvailable(sources_)) {
        selectModel(previousLocalModel_);
        return true;
    }
    if (const auto local = defaultLocalModel()) {
        selectModel(local);
        return true;
    }
    return false;
}

// Takes the first flagged entry without checking for a key, which selectModel does afterwards.
std::optional<UnifiedModel> UnifiedModelManager::defaultCloudModel() const {
    for (const UnifiedModel& model : availableModels_) {
        if (model.type == UnifiedModelType::cloud && model.isDefault)
            return model;
    }
    return std::nullopt;
}

// Three tries in falling preference: the fixed identifier, the first usable local model flagged as
// default, then the first usable local model of any kind. Each try requires isAvailable, so a
// result can be selected straight away.
std::optional<UnifiedModel> UnifiedModelManager::defaultLocalModel() const {
    if (const auto medium = findById(QString::fromLatin1(defaultLocalModelId));
        medium && medium->isAvailable(sources_))
        return medium;
    for (const UnifiedModel& model : availableModels_) {
        if (model.type == UnifiedModelType::local && model.isDefault && model.isAvailable(sources_))
            return model;
    }
    for (const UnifiedModel& model : availableModels_) {
        if (model.type == UnifiedModelType::local && model.isAvailable(sources_))
            return model;
    }
    return std::nullopt;
}

QFuture<void> UnifiedModelManager::refreshSelection() {
    if (!selectedModel_ || !needsVerifiedKey(*selectedModel_))
        return done();
    // Read but not raised, because this is a check and not a choice. A selection made while it
    // runs raises the counter, and the late answer then leaves that selection alone.
    const quint64 generation = selectionGeneration_;
    return whenReadyThen(this,
                         ProviderVerification::checkProviderVerified(
                             selectedModel_->cloudConnection->providerId, keychain_, defaults_),
                         [this, generation](bool verified) {
                             // Without a usable local model switchToLocalMode changes nothing, and
                             // the unverified cloud model stays selected.
                             if (!verified && generation == selectionGeneration_)
                                 switchToLocalMode();
                         });
}

std::optional<WhisperModel> UnifiedModelManager::makeWhisperModel(const UnifiedModel& model,
                                                                  const ModelSources& sources,
                                                                  const QDateTime& now) {
    // The record needs a file name and an address, so a model without download details cannot be
    // converted.
    if (model.type == UnifiedModelType::cloud || !model.download)
        return std::nullopt;
    WhisperModel record;
    record.id = model.id;
    record.name = model.name;
    record.fileName = model.download->fileName;
    // An unknown size becomes 0, as an unknown memory use does below.
    record.size = model.performance.size.value_or(0);
    record.downloadURL = model.download->downloadURL;
    // isAvailable also asks for a supported engine, so files on disk alone do not make this true.
    record.isDownloaded = model.isAvailable(sources);
    record.downloadProgress = 0.0;
    record.language = model.languages.primaryLanguage == QLatin1String("all")
                          ? QStringLiteral("multilingual")
                          : model.languages.primaryLanguage;
    record.modelType = modelTypeFor(model.modelId);
    // Speed and accuracy are divided by 100, and speed is then stretched to a scale of 2.5. A
    // speed of 80 becomes 0.8 * 2.5 = 2.0, and an accuracy of 95 becomes 0.95. The conversion to
    // double comes first, so no integer division cuts off the fraction.
    record.performance = ModelPerformance{
        double(model.performance.speed) / 100.0 * 2.5, double(model.performance.accuracy) / 100.0,
        model.performance.memoryUsage.value_or(0), model.capabilities.supportsCoreML};
    record.isDefault = model.isDefault;
    record.lastUsed = now;
    record.isMultilingual = model.capabilities.supportsMultilingual;
    record.supportedLanguages = model.languages.supportedLanguages;
    record.architecture = model.architecture;
    return record;
}
