#pragma once

#include "filetranscription/DiarizationService.h"
#include "filetranscription/FFmpegService.h"
#include "models/UnifiedModel.h"
#include "providers/ProviderType.h"
#include "storage/RecordingsCleanup.h"
#include "transcription/SpeechEngine.h"

#include <QFuture>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QUrl>
#include <QUuid>

#include <atomic>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

class Clock;
class ClockTimer;
class QMimeData;

// What the file transcription screen needs of the rest of the program. The blocking ones run on the
// screen's worker threads, the others on the main thread.
struct TranscribeFileServices {
    using ChatResult = std::expected<QString, QString>; // the reply, or the error's description

    QString recordingsFolder;
    QString temporaryFolder;
    // Blocking.
    std::function<std::optional<double>(const QString& input, const std::atomic<bool>* cancel)> probeDuration;
    std::function<FFmpegService::Result<FFmpegService::NormalizedFiles>(
        const QString& input, const QString& workingFolder, const QString& archiveFolder,
        const QString& baseName, double expectedSeconds, const std::atomic<bool>* cancel)>
        normalize;
    std::function<DiarizationService::Result(const QString& wavPath, const std::atomic<bool>* cancel)>
        diarize;
    std::function<bool(ProviderType)> isProviderUsable; // reads the keyring
    // Main thread.
    std::function<std::optional<UnifiedModel>()> selectedModel;
    std::function<QFuture<SpeechEngine::Outcome>(const QString& wavPath, const QString& language,
                                                 bool translate, bool qwen)>
        transcribe;
    std::function<QFuture<bool>(const QString& text, const QString& recording, double duration)>
        saveTranscription;
    std::function<QString()> preferredProvider; // raw value, may be empty
    std::function<QFuture<ChatResult>(const QString& prompt, ProviderType provider)> chat;
    std::function<bool(const QString& text)> createNote;
    std::function<void(const QString& text)> copyText;
    std::function<void()> openHistory;
    std::function<void()> openModelsPage;
};

// Speaker labels offered for naming before a tidy-up.
struct FormatSheetData {
    QUuid id;
    QStringList speakers;
};

// The state and the operations of the file transcription screen: one file at a time goes through
// conversion, recognition, optional speaker split and the history; the text can then be copied, tidied up
// by a language model or kept as a note. Lives on the main thread.
class TranscribeFileModel : public QObject {
    Q_OBJECT
public:
    static constexpr int progressTickMs = 100;
    static constexpr int feedbackMs = 1500;
    static constexpr const char* speakersFailedMessage =
        "Speakers could not be identified; the text is shown without speaker labels.";

    TranscribeFileModel(TranscribeFileServices services, Clock& clock, QObject* parent = nullptr);
    // Stops a run under way and removes its files.
    ~TranscribeFileModel() override;

    // State.
    bool isDragging() const { return isDragging_; }
    bool isTranscribing() const { return isTranscribing_; }
    double progress() const { return progress_; }
    bool isProgressTimerActive() const;
    const QString& transcribedText() const { return transcribedText_; }
    const std::optional<QString>& errorMessage() const { return errorMessage_; }
    const QString& selectedFileName() const { return selectedFileName_; }
    bool showCopiedFeedback() const { return showCopiedFeedback_; }
    bool showNoteCreatedFeedback() const { return showNoteCreatedFeedback_; }
    const QString& selectedSourceLanguage() const { return selectedSourceLanguage_; }
    bool translateToEnglish() const { return translateToEnglish_; }
    bool identifySpeakers() const { return identifySpeakers_; }
    std::optional<double> transcriptionTime() const { return transcriptionTime_; }
    // Seconds since the current or last run started; none after a reset.
    std::optional<double> elapsedSeconds() const;
    const std::optional<FormatSheetData>& formatSheetData() const { return formatSheetData_; }
    const QMap<QString, QString>& speakerNameMappings() const { return speakerNameMappings_; }
    bool isTidyingUp() const { return isTidyingUp_; }
    const std::optional<QString>& tidyUpError() const { return tidyUpError_; }
    bool showAPIKeyModal() const { return showAPIKeyModal_; }
    std::optional<UnifiedModel> selectedModel() const;
    bool selectedModelSupportsTranslation() const;

    void setDragging(bool dragging);
    void setSelectedSourceLanguage(const QString& code);
    void setTranslateToEnglish(bool on);
    void setIdentifySpeakers(bool on);
    void setSpeakerName(const QString& label, const QString& name);
    void setShowAPIKeyModal(bool shown);
    void clearTidyUpError();
    // Follows a change of the selected model: translation is dropped when the new model lacks it.
    void selectedModelChanged();

    // Input.
    static std::optional<QString> validateFile(const QUrl& url);
    // The first URL of a drop; ignored while a run goes on.
    void handleDrop(const QList<QUrl>& urls);
    // A file from the chooser or a drop, checked the same way.
    void chooseFile(const QUrl& url);
    void startTranscription(const QString& path);

    // Result.
    void resetResult();
    void copyTranscription();
    void requestFormatting();
    void prepareFormatting();
    void startTidyUp(const QStringList& speakers);
    void cancelFormatSheet();
    void createNote();
    void openHistory();
    void openModelsPage();

    // The progress timer's tick.
    void advanceProgress();

Q_SIGNALS:
    void changed();

private:
    struct Run {
        quint64 id = 0;
        QString input;
        QString wavPath;
        QString oggPath;
        std::shared_ptr<std::atomic<bool>> cancel;
        // Spares the temp folder from "Delete All Recordings" while any part of the run still works.
        std::shared_ptr<RecordingsCleanup::TempInUse> tempInUse;
    };
    struct Failure {
        QString message;
        bool plain = false; // shown as it stands, not as a failed transcription
    };

    void convert(const Run& run);
    void recognise(const Run& run);
    void labelSpeakers(const Run& run, const TranscriptionResult& result);
    void save(const Run& run, const QString& text, double duration, bool speakersFailed);
    void finishTranscription(const Run& run, const QString& text, bool speakersFailed);
    void failTranscription(const Run& run, const Failure& failure);
    bool isCurrent(const Run& run) const { return run_ && run_->id == run.id; }
    void removeRunFiles(const Run& run, bool keepArchive);
    void startProgressTimer();
    void stopProgressTimer();
    // Drops a tidy-up under way: its answer belongs to a transcript the user has left.
    void leaveTranscript();
    void sendChunk(quint64 generation, QStringList chunks, int index, QStringList replies, bool speakerForm,
                   QString nameLines, ProviderType provider);
    void flash(bool& flag);
    void update() { Q_EMIT changed(); }

    TranscribeFileServices services_;
    Clock& clock_;
    QThreadPool pool_;
    std::unique_ptr<ClockTimer> progressTimer_;
    int shownSecond_ = 0; // the whole seconds last announced
    std::optional<Run> run_;
    quint64 runCounter_ = 0;

    bool isDragging_ = false;
    bool isTranscribing_ = false;
    double progress_ = 0;
    QString transcribedText_;
    std::optional<QString> errorMessage_;
    QString selectedFileName_;
    bool showCopiedFeedback_ = false;
    bool showNoteCreatedFeedback_ = false;
    QString selectedSourceLanguage_ = QStringLiteral("en");
    bool translateToEnglish_ = false;
    bool identifySpeakers_ = false;
    std::optional<double> transcriptionTime_;
    std::optional<qint64> transcriptionStartMs_;
    std::optional<FormatSheetData> formatSheetData_;
    QMap<QString, QString> speakerNameMappings_;
    bool isTidyingUp_ = false;
    quint64 transcriptGeneration_ = 0; // bumped when the transcript is left; a tidy-up answers for its own
    std::optional<QString> tidyUpError_;
    bool showAPIKeyModal_ = false;
    std::optional<QUuid> lastModelId_;
    std::vector<std::unique_ptr<ClockTimer>> feedbackTimers_;
};
