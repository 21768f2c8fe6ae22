/*
 * Declares a page widget that turns the chosen category into a list of models and a set of cards,
 * and keeps track of what the user has started from them. The category, the model list, the cards
 * and the marks of running downloads live in this one view, so the card actions, the refreshes and
 * the event handlers all work on shared state. Optionals keep "no model", "no provider" and "no
 * count" apart from real values. Everything the page needs from the rest of the program comes in
 * through one struct at construction.
 */
#pragma once

#include "models/UnifiedModel.h"
#include "models/UnifiedModelType.h"
#include "providers/ProviderType.h"

#include <QHash>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class AdaptiveGridLayout;
class Clock;
class ClockTimer;
class KeychainManager;
class ModelCatalogueStore;
class ModelDownloads;
class NotificationCenter;
class QAbstractButton;
class QLabel;
class QScrollArea;
class UnifiedModelCard;
class UnifiedModelManager;
class UserDefaults;

// The objects behind the reference members must outlive each view built from this struct, because
// copying it copies the references and not the objects. downloads is shared instead, so a copy
// keeps it alive.
struct ModelPageServices {
    UnifiedModelManager& manager;
    std::shared_ptr<ModelDownloads> downloads;
    ModelCatalogueStore& languages;
    KeychainManager& keychain;
    UserDefaults& defaults;
    NotificationCenter& notifications;
    Clock& clock;
    // A function rather than a string, so the folder is asked for at the moment of the call.
    std::function<QString()> modelsFolder;
    std::function<QString()> qwen3CacheFolder; // empty when the recognizer keeps none
};

// The Models page of the settings window: the local or the cloud speech models as cards, the choice of the
// model dictation uses, downloads and deletions of local models and the disk space they take.
class ModelManagementView : public QWidget {
    Q_OBJECT
public:
    static constexpr int downloadPollMs = 500;

    // The struct is copied into services_, so the caller may pass a temporary one.
    explicit ModelManagementView(const ModelPageServices& services, QWidget* parent = nullptr);
    ~ModelManagementView() override;

    UnifiedModelType selectedCategory() const { return selectedCategory_; }
    void selectCategory(UnifiedModelType category);
    QList<UnifiedModel> listedModels() const;
    // The list is a copy, but the pointers lead to the page's live widgets.
    QList<UnifiedModelCard*> cards() const { return cards_; }
    UnifiedModelCard* card(const QString& name) const;

    QSet<QString> downloadingModels() const { return downloadingModels_; }
    bool isModelDownloading(const UnifiedModel& model) const;

    // The card actions.
    void selectModel(const UnifiedModel& model);
    void downloadModel(const UnifiedModel& model);
    void requestDelete(const UnifiedModel& model);
    void confirmDelete();
    void deleteModel(const UnifiedModel& model);

    void refreshModels();
    // Counts the models' disk space again on a worker.
    void recountStorage();
    // No value is not the same as 0: storageBytes_ starts without one, while folders that hold no
    // files count as 0 bytes.
    std::optional<qint64> storageBytes() const { return storageBytes_; }
    QString storageText() const;

    std::optional<UnifiedModel> modelToDelete() const { return modelToDelete_; }
    QMessageBox* deleteAlert() const { return deleteAlert_; }
    QMessageBox* missingKeyAlert() const { return missingKeyAlert_; }
    QMessageBox* unavailableAlert() const { return unavailableAlert_; }
    std::optional<ProviderType> missingKeyProvider() const { return missingKeyProvider_; }
    static QString missingKeyMessage(const std::optional<ProviderType>& provider);
    static QString deleteMessage(const UnifiedModel& model);

Q_SIGNALS:
    void storageCounted();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildCategoryPanel();
    QWidget* buildStorageRow();
    void setAvailableModels(const QList<UnifiedModel>& models);
    void rebuildGrid();
    void refreshCards();
    void refreshColors();
    void continueSelection(const UnifiedModel& model);
    void showMissingKey(ProviderType provider);
    void openProviderSettings();
    void pollDownload(const UnifiedModel& model);
    void finishDownload(const UnifiedModel& model);
    void unmark(const QString& idText);
    void afterChange();
    QMessageBox* makeAlert(const QString& title);

    ModelPageServices services_;
    UnifiedModelType selectedCategory_ = UnifiedModelType::local;
    QSet<QString> downloadingModels_;
    QSet<QString> qwen3Loads_; // Qwen3 fetches run outside the downloader, so a refresh keeps their mark
    QList<UnifiedModel> availableModels_;
    std::optional<UnifiedModel> modelToDelete_;
    std::optional<ProviderType> missingKeyProvider_;
    std::optional<qint64> storageBytes_;
    quint64 storageGeneration_ = 0;
    bool appeared_ = false;
    // A shared_ptr works with the mere forward declaration of ClockTimer, since its deleter is
    // fixed where the timer is made.
    QHash<QString, std::shared_ptr<ClockTimer>> polls_;

    QAbstractButton* localSegment_ = nullptr;
    QAbstractButton* cloudSegment_ = nullptr;
    QLabel* descriptionLabel_ = nullptr;
    QWidget* grid_ = nullptr;
    AdaptiveGridLayout* gridLayout_ = nullptr;
    QList<UnifiedModelCard*> cards_;
    QLabel* storageLabel_ = nullptr;
    QAbstractButton* refreshButton_ = nullptr;
    // QPointer turns null by itself when its box is destroyed, so the accessors return null and
    // not a dangling pointer.
    QPointer<QMessageBox> deleteAlert_;
    QPointer<QMessageBox> missingKeyAlert_;
    QPointer<QMessageBox> unavailableAlert_;
};
