#pragma once

#include "models/UnifiedModel.h"
#include "models/views/ModelCardPresentation.h"

#include <QFrame>
#include <QList>
#include <QThreadPool>

#include <memory>

class AccentSwitch;
class BadgeView;
class Clock;
class ClockTimer;
class EasedValue;
class KeychainManager;
class ModelActionButton;
class ModelCatalogueStore;
class MenuPicker;
class ModelDownloads;
class ModelSources;
class ProgressTrack;
class QLabel;
class QStackedWidget;
class QVBoxLayout;
class RatingStars;
class SymbolButton;
class UserDefaults;

struct ModelCardServices {
    ModelDownloads& downloads;
    ModelCatalogueStore& languages; // the per-model language settings
    KeychainManager& keychain;
    UserDefaults& defaults;
    Clock& clock;
    const ModelSources& sources; // where the local model's files are
};

// One speech model on the Models page: what it is, how it performs, whether its provider is configured,
// its language settings and the one action that suits it (select, download or add a key), or the running
// download's progress. The page owns the choice and the downloads; the card asks through its signals.
class UnifiedModelCard : public QFrame {
    Q_OBJECT
public:
    using ModelMetric = ModelCardPresentation::ModelMetric;

    static constexpr int progressIntervalMs = 100;
    static constexpr int finishedProgressStopMs = 500;
    static constexpr int progressAnimationMs = 200; // the figure counting to a new progress
    static constexpr int barAnimationMs = 300;      // the bar's edge moving to it
    static constexpr const char* pendingSettingsTabKey = "pendingSettingsTab";
    static constexpr const char* pendingProviderSelectionKey = "pendingProviderSelection";

    UnifiedModelCard(const UnifiedModel& model, const ModelCardServices& services, QWidget* parent = nullptr);
    ~UnifiedModelCard() override;

    const UnifiedModel& model() const { return model_; }
    bool isSelected() const { return isSelected_; }
    void setSelected(bool selected);
    bool isDownloading() const { return isDownloading_; }
    void setDownloading(bool downloading);
    // Reads again whether the model's files are on disk.
    void refreshAvailability();
    bool isAvailable() const { return isAvailable_; }

    bool hasAPIKey() const { return hasAPIKey_; }
    double downloadProgress() const { return downloadProgress_; }
    bool isProcessing() const { return isProcessing_; }
    bool isProgressTimerRunning() const;
    QString inputLanguage() const { return inputLanguage_; }
    bool translateToEnglish() const { return translateToEnglish_; }
    bool isLoadingSettings() const { return isLoadingSettings_; }

    // What the language controls do when the user changes them.
    void setInputLanguage(const QString& code);
    void setTranslateToEnglish(bool on);

    QList<ModelMetric> metrics() const;
    ModelCardPresentation::Action action() const;

    // The card coming on screen: key status, progress polling while downloading, language settings.
    void handleAppear();
    void refreshAPIKeyStatus();
    void cancelDownload();
    void updateDownloadProgress(); // one tick of the progress timer
    void stopProgressTimer();

    ModelActionButton* actionButton() const { return actionButton_; }
    SymbolButton* deleteButton() const { return deleteButton_; }
    SymbolButton* cancelButton() const { return cancelButton_; }
    MenuPicker* languagePicker() const { return languagePicker_; }
    AccentSwitch* translateSwitch() const { return translateSwitch_; }
    QWidget* languagePanel() const { return languagePanel_; }
    ProgressTrack* progressBar() const { return progressBar_; }
    QLabel* percentLabel() const { return percentLabel_; }
    BadgeView* badge() const { return badge_; }
    RatingStars* stars() const { return stars_; }

Q_SIGNALS:
    void selectRequested();
    void downloadRequested();
    void deleteRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QWidget* buildTitleRow();
    QWidget* buildDescriptionRow();
    QWidget* buildLanguagePanel();
    QWidget* buildProgressPanel();
    void rebuildMetrics();
    void refreshBottom();
    void refreshColors();
    void runAction();
    void showProviderSettings();
    void startProgressTimer();
    void setDownloadProgress(double progress, bool animated = true);
    void setHasAPIKey(bool hasKey);
    void loadLanguageSettings();
    void storeLanguageSettings();
    void applyLanguageToControls();
    QString idText() const;

    UnifiedModel model_;
    ModelCardServices services_;
    bool isSelected_ = false;
    bool isDownloading_ = false;
    bool isAvailable_ = false;
    bool hasAPIKey_ = false;
    double downloadProgress_ = 0.0;
    bool isProcessing_ = false;
    QString inputLanguage_ = QStringLiteral("auto");
    bool translateToEnglish_ = false;
    bool isLoadingSettings_ = true;
    bool applyingLanguage_ = false;
    quint64 keyCheckGeneration_ = 0;
    std::shared_ptr<ClockTimer> progressTimer_;
    std::shared_ptr<ClockTimer> finishTimer_;
    std::unique_ptr<EasedValue> shownPercent_;
    QThreadPool languageWorker_; // last member: waits for a running read or write when the card goes

    QLabel* nameLabel_ = nullptr;
    BadgeView* badge_ = nullptr;
    RatingStars* stars_ = nullptr;
    SymbolButton* deleteButton_ = nullptr;
    QLabel* descriptionLabel_ = nullptr;
    QLabel* summaryLabel_ = nullptr;
    QWidget* metricsBox_ = nullptr;
    QVBoxLayout* metricsLayout_ = nullptr;
    QList<ModelMetric> shownMetrics_;
    QWidget* languagePanel_ = nullptr;
    AccentSwitch* translateSwitch_ = nullptr;
    MenuPicker* languagePicker_ = nullptr;
    QStackedWidget* bottom_ = nullptr;
    ModelActionButton* actionButton_ = nullptr;
    QLabel* statusLabel_ = nullptr;
    QLabel* percentLabel_ = nullptr;
    SymbolButton* cancelButton_ = nullptr;
    ProgressTrack* progressBar_ = nullptr;
};
