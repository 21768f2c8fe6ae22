#pragma once

#include "models/LocalEngineSelection.h"
#include "models/UnifiedModel.h"
#include "models/WhisperModel.h"
#include "storage/DatabaseError.h"
#include "transcription/LocalTranscriptionView.h"

#include <QFuture>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QUrl>

#include <expected>
#include <functional>
#include <optional>

class LocalModelChoice;
class ModelCatalogueStore;
class UserDefaults;
class WhisperService;

// The state of on-device transcription that screens and the dictation share: whether local mode is on,
// whether a local model was ever installed and the local screen shown; the local model in use is
// LocalModelChoice's. It answers whether a recording goes to a local engine, and makes a local model the
// default one of the model table. Lives on the main thread; database and disk work runs on its own worker,
// one job at a time.
class LocalTranscriptionCoordinator : public QObject, public LocalEngineSelection {
    Q_OBJECT
public:
    using SaveResult = std::expected<void, DatabaseError>;
    // The speech model chosen in the unified catalogue, if any.
    using UnifiedSelection = std::function<std::optional<UnifiedModel>()>;

    static constexpr const char* enabledKey = localModeKey;
    static constexpr const char* setupCompletedKey = "LocalTranscriptionSetupCompleted";

    // Reads the two settings and starts the setup check (is any model of the table downloaded?).
    LocalTranscriptionCoordinator(ModelCatalogueStore& database, LocalModelChoice& choice,
                                  WhisperService& whisper, UserDefaults& defaults, QObject* parent = nullptr);
    ~LocalTranscriptionCoordinator() override;

    bool isLocalModeEnabled() const { return isLocalModeEnabled_; }
    void setLocalModeEnabled(bool enabled) override;
    bool showMiniRecorder() const { return showMiniRecorder_; }
    bool showModelManagement() const { return showModelManagement_; }
    bool hasCompletedLocalSetup() const { return hasCompletedLocalSetup_; }
    bool isRecording() const { return isRecording_; }
    bool isProcessing() const { return isProcessing_; }
    // The dictation marks the stages of a local recording.
    void setRecording(bool recording) { isRecording_ = recording; }
    void setProcessing(bool processing) { isProcessing_ = processing; }
    std::optional<QString> recordingError() const { return recordingError_; }
    LocalTranscriptionView selectedView() const { return selectedView_; }
    void setSelectedView(LocalTranscriptionView view);

    // Set by the program's wiring; none until then.
    void setUnifiedSelection(UnifiedSelection selection);

    // A choice in the catalogue: the engine front takes the model, and it becomes the table's default.
    void localModelChosen(const WhisperModel& model) override;
    // A restored choice is also loaded ahead of the first dictation, whether or not the table took it.
    void localModelRestored(const WhisperModel& model) override;

    void loadState();
    // Shows the view and posts "navigateToLocalTranscription" with its name under "view".
    void navigateTo(LocalTranscriptionView view);
    // Makes model the one default local model of the table (and so the model that names local history rows)
    // and hands it to the engine front. Fails with the database error of storing it, and then changes
    // nothing in memory.
    QFuture<SaveResult> selectLocalModel(const WhisperModel& model);
    // Whether the next recording is transcribed on the device.
    bool shouldUseLocalTranscription() const;

    // Completes when the start-up setup check has run.
    QFuture<void> setupCheck() const { return setupCheck_; }

Q_SIGNALS:
    void isLocalModeEnabledChanged();
    void hasCompletedLocalSetupChanged();
    void selectedViewChanged();

private:
    void markSetupCompleted();

    ModelCatalogueStore& database_;
    LocalModelChoice& choice_;
    WhisperService& whisper_;
    UserDefaults& defaults_;
    UnifiedSelection unifiedSelection_;
    QThreadPool worker_;
    QFuture<void> setupCheck_;

    bool isLocalModeEnabled_ = false;
    bool showMiniRecorder_ = false;
    bool showModelManagement_ = false;
    bool hasCompletedLocalSetup_ = false;
    bool isRecording_ = false;
    bool isProcessing_ = false;
    std::optional<QString> recordingError_;
    LocalTranscriptionView selectedView_ = LocalTranscriptionView::transcriptionHistory;
};
