#pragma once

#include "models/LocalEngineSelection.h"
#include "models/UnifiedModel.h"
#include "models/WhisperModel.h"

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <optional>

class KeychainManager;
class LocalTranscriptionCoordinator;
class ModelCatalogueStore;
class ModelSources;
class UserDefaults;

// The user's choice of speech model, local or cloud, and per type the model chosen last, so switching
// between local and cloud brings back the earlier choice. A local model must be installed and runnable here
// before it is chosen, a cloud model needs a verified provider key. The choice and the two previous models
// are stored in the settings row and restored at start; the local-mode switch and the engine front follow
// every choice, and "transcriptionModelChanged" announces it.
//
// Lives on the main thread. Database reads and writes run on its own worker in call order, so the last
// choice is the one stored; keyring reads run on the vault's thread.
class UnifiedModelManager : public QObject {
    Q_OBJECT
public:
    static constexpr const char* notDownloadedMessage = "Please download this model before selecting it";
    static constexpr const char* notSupportedMessage = "This model is not available on this system.";

    // Starts the start-up sequence (list, previous models, stored choice) on the next turn of the event loop.
    // engines follow every choice; without them (until set) a choice concerns the catalogue only.
    UnifiedModelManager(ModelCatalogueStore& database, KeychainManager& keychain, UserDefaults& defaults,
                        const ModelSources& sources, LocalEngineSelection* engines,
                        QObject* parent = nullptr);
    ~UnifiedModelManager() override; // waits for pending database writes

    void setLocalEngines(LocalEngineSelection* engines) { engines_ = engines; }
    // Where the local models' files are.
    const ModelSources& sources() const { return sources_; }

    QList<UnifiedModel> availableModels() const { return availableModels_; }
    std::optional<UnifiedModel> selectedModel() const { return selectedModel_; }
    bool isLoadingModels() const { return isLoadingModels_; }
    std::optional<QString> modelSelectionError() const { return modelSelectionError_; }
    void setModelSelectionError(const std::optional<QString>& message);
    std::optional<UnifiedModel> previousLocalModel() const { return previousLocalModel_; }
    std::optional<UnifiedModel> previousCloudModel() const { return previousCloudModel_; }

    // Completes when the start-up sequence has run.
    QFuture<void> startup() const { return startup_; }

    void loadModels();
    QFuture<void> loadPreviousModels();
    QFuture<void> restoreSelectedModel();

    // Selects model, or clears the choice given none. A refused model leaves everything as it was and sets
    // modelSelectionError. The future completes when the choice is decided (a cloud key is checked on the
    // keyring's thread); a newer call supersedes an undecided one.
    QFuture<void> selectModel(const std::optional<UnifiedModel>& model);
    bool isLocalModelReady() const;
    // Selects the previous local model, else the default one; false when neither is available.
    bool switchToLocalMode();
    std::optional<UnifiedModel> defaultCloudModel() const;
    std::optional<UnifiedModel> defaultLocalModel() const;
    // Moves to a local model when the selected cloud model's provider key is no longer verified.
    QFuture<void> refreshSelection();
    void syncWhisperSelection(const UnifiedModel& model);

    // The engine front's record of a local model; none for a cloud model or one without a download.
    static std::optional<WhisperModel> makeWhisperModel(const UnifiedModel& model,
                                                        const ModelSources& sources,
                                                        const QDateTime& now = QDateTime::currentDateTime());

Q_SIGNALS:
    void availableModelsChanged();
    void selectedModelChanged();
    void isLoadingModelsChanged();
    void modelSelectionErrorChanged();

private:
    void setupObservers();
    void setLoadingModels(bool loading);
    void refuse(const QString& message);
    void accept(const UnifiedModel& model);
    void syncCoordinatorState(const UnifiedModel& model);
    void rememberSelection(const UnifiedModel& model);
    QFuture<void> selectDefault();
    std::optional<UnifiedModel> findById(const QString& idText) const;

    ModelCatalogueStore& database_;
    KeychainManager& keychain_;
    UserDefaults& defaults_;
    const ModelSources& sources_;
    LocalEngineSelection* engines_;
    QThreadPool databaseWorker_;
    QFuture<void> startup_;
    quint64 selectionGeneration_ = 0;

    QList<UnifiedModel> availableModels_;
    std::optional<UnifiedModel> selectedModel_;
    bool isLoadingModels_ = false;
    std::optional<QString> modelSelectionError_;
    std::optional<UnifiedModel> previousLocalModel_;
    std::optional<UnifiedModel> previousCloudModel_;
};
